#pragma once

#include <cstdint>
#include <string>
#include <vector>

// QMS files of our own: 16-bit PCM (interleaved when stereo) coded as IMA ADPCM so that the
// game's decoder gives back the encoder's own reconstruction, frame for frame.
struct CQmsEncoded {
    std::string file;                   // header and data
    std::vector<int16_t> reconstructed; // what the decoder yields
};

// The initial predictors are the first frame's samples; an odd mono frame count leaves the last
// byte's low nibble 0.
CQmsEncoded EncodeQms(const std::vector<int16_t>& pcm, int rate, bool stereo);
// A bare header (for error cases): magic, version, frames, rate, predictors, flags.
std::string BuildQmsHeader(const char* magic, const char* version, uint32_t frames, uint32_t rate,
                           int32_t left, int32_t right, uint32_t flags);
