/*
 * Encodes 16-bit samples as 4-bit ADPCM codes behind a 32-byte header. Each channel applies the
 * decoder's update after choosing a code, so the reconstructed list holds the samples that
 * decoding should give, not the input. The header stores the starting predictors, so it is built
 * before the first Encode call moves them.
 */
#include "testing/qms_writer.h"

#include "media/adpcm.h"

#include <algorithm>
#include <cstring>

namespace {

struct CChannel {
    int32_t predictor = 0;
    int index = 0;

    // The code nearest the sample, then the decoder's own update.
    int Encode(int sample) {
        const int step = kAdpcmStepTable[index];
        // Only the low 16 bits of the predictor count as the current sample, matching the value
        // stored as reconstructed.
        int diff = sample - static_cast<int16_t>(predictor);
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        // Takes off the step, its half and its quarter in turn. With a step of 16 and a difference
        // of 25, bits 4 and 2 are set and 1 is left over: code 6, and a delta of 2 + 16 + 8 = 26.
        int threshold = step;
        for (int bit = 4; bit; bit >>= 1) {
            if (diff >= threshold) {
                code |= bit;
                diff -= threshold;
            }
            threshold >>= 1;
        }
        int delta = step >> 3;
        if (code & 4) delta += step;
        if (code & 2) delta += step >> 1;
        if (code & 1) delta += step >> 2;
        if (code & 8) delta = -delta;
        // The sum is made in unsigned arithmetic so that overflow wraps instead of being
        // undefined.
        predictor =
            static_cast<int32_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(delta));
        // The clamp keeps the next step lookup between 0 and 88.
        index = std::clamp(index + kAdpcmIndexTable[code & 7], 0, 88);
        return code;
    }
};

void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

} // namespace

std::string BuildQmsHeader(const char* magic, const char* version, uint32_t frames, uint32_t rate,
                           int32_t left, int32_t right, uint32_t flags) {
    // Exactly 8 and 4 bytes are read, so magic and version must be at least that long.
    std::string out(magic, 8);
    out.append(version, 4);
    PutU32(out, frames);
    PutU32(out, rate);
    PutU32(out, static_cast<uint32_t>(left));
    PutU32(out, static_cast<uint32_t>(right));
    PutU32(out, flags);
    return out;
}

CQmsEncoded EncodeQms(const std::vector<int16_t>& pcm, int rate, bool stereo) {
    const size_t channels = stereo ? 2 : 1;
    const size_t frames = pcm.size() / channels;
    CChannel left;
    CChannel right;
    // Starting at the first sample makes the first difference zero; empty input starts at 0.
    left.predictor = frames ? pcm[0] : 0;
    right.predictor = stereo && frames ? pcm[1] : 0;
    CQmsEncoded result;
    result.file = BuildQmsHeader("DRAL_QMS", "1.20", static_cast<uint32_t>(frames),
                                 static_cast<uint32_t>(rate), left.predictor, right.predictor,
                                 stereo ? 1 : 0);
    if (stereo) {
        for (size_t i = 0; i < frames; ++i) {
            const int high = left.Encode(pcm[2 * i]);
            result.reconstructed.push_back(static_cast<int16_t>(left.predictor));
            const int low = right.Encode(pcm[2 * i + 1]);
            result.reconstructed.push_back(static_cast<int16_t>(right.predictor));
            result.file += static_cast<char>(high << 4 | low);
        }
    } else {
        for (size_t i = 0; i < frames; i += 2) {
            const int high = left.Encode(pcm[i]);
            result.reconstructed.push_back(static_cast<int16_t>(left.predictor));
            int low = 0;
            // An odd mono count leaves the last low half at 0 and adds no reconstructed sample for
            // it.
            if (i + 1 < frames) {
                low = left.Encode(pcm[i + 1]);
                result.reconstructed.push_back(static_cast<int16_t>(left.predictor));
            }
            result.file += static_cast<char>(high << 4 | low);
        }
    }
    return result;
}
