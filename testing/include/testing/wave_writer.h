#pragma once

#include <cstdint>
#include <string>

// A WAVE file of our own: "RIFF", "WAVE", a "fmt " chunk of 16 or 18 bytes, optional chunks
// before the data, and "data" whose size field may claim more than the bytes that follow.
struct CWaveWriterFile {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t formatChunkSize = 16;
    std::string chunksBeforeData; // whole chunks (id, size, bytes)
    std::string data;             // the sample bytes as stored
    int64_t dataSizeField = -1;   // -1: the data's own size
    bool withData = true;         // false: no data chunk at all
    const char* dataId = "data";
};

std::string BuildWave(const CWaveWriterFile& file);
// One chunk: id, size, bytes (padded to an even size as RIFF wants).
std::string BuildRiffChunk(const char* id, const std::string& bytes);
// 16-bit samples as little-endian bytes.
std::string PcmBytes(const int16_t* samples, size_t count);
