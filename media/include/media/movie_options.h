/*
 * Holds playback settings as four-byte fields with defaults, so a caller changes just the ones it
 * needs.
 */
#pragma once

#include <cstdint>

namespace Tarrok {

// The movie player's options, 19 words; the defaults are the record's own.
struct CMovieOptions {
    // With the next field this sizes the read-ahead ring: 64 chunks of 8 KB, 512 KB in all.
    int32_t readerChunks = 64;
    int32_t readerChunkKB = 8;
    int32_t readerPriority = 0;
    float framesPerSecond = 15.0f;
    float soundFramesPerSecond = 0.0f;
    int32_t reserved5 = 0;
    int32_t waitVerticalBlank = 0;
    int32_t reserved7 = 0;
    int32_t skipLateFrames = 1;
    int32_t pause = 0;
    int32_t waitBlit = 0;
    int32_t fullScreen = 0;
    int32_t sound = 1;
    int32_t soundBlocks = 8;
    int32_t soundBufferChunks = 2;
    int32_t soundRingSlots = 64;
    int32_t videoRingSlots = 64;
    int32_t surfaceCount = 2;
    int32_t reserved18 = 0;
};

} // namespace Tarrok
