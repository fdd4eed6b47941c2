/*
 * Decodes 4-bit ADPCM sound, held behind a QMS header, into 16-bit samples. Adpcm_Init has to
 * accept the caller's version first, since the calls that touch sound data check the switch it
 * sets. Adpcm_OpenStream then checks the header and puts the start state into an AdpcmStream, and
 * Adpcm_Decode can be called again and again, carrying predictors, indices and a half-used byte
 * from call to call in that stream. Failures come back as codes, which Adpcm_GetErrorText turns
 * into text.
 */
#include "media/adpcm.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace {

// The code itself is the array index, so the order here must follow the numbering of the kAdpcm
// constants.
constexpr const char* kErrorTexts[17] = {
    "The request completed successfully.",
    "Wrong Adpcm library version.",
    "You must call Adpcm_Init() first.",
    "PcmSize parameter must be even (Pcm samples are 16 bits).",
    "PcmSize parameter must not be 0.",
    "PcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "Frequency parameter must not be NULL.",
    "AdpcmSize parameter must not be 0.",
    "AdpcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "fStereo parameter must not be NULL.",
    "StreamDatas parameter must not be NULL.",
    "File is not a valid QMS file.",
    "Invalid QMS file version.",
    "Unknown ErrorCode parameter",
    "szOutStr parameter must not be NULL.",
};

// The codec is one switch for the whole program; streams decode on their own threads.
std::atomic<bool> g_bEnabled = false;

// Compares fixed lengths, so neither header field needs a terminating zero. Success has to stay 0,
// because callers write if (const int code = CheckHeader(...)) and return whatever is not zero.
int CheckHeader(const QmsHeader* header) {
    if (std::memcmp(header->magic, "DRAL_QMS", 8) != 0) return kAdpcmNotQms;
    if (std::memcmp(header->version, Adpcm_GetVersionText(), 4) != 0) return kAdpcmBadQmsVersion;
    return kAdpcmOk;
}

// One code of one channel. The predictor is not clamped: it wraps as a 32-bit sum and the
// sample is its low 16 bits.
inline int16_t DecodeNibble(int code, int32_t& predictor, int32_t& index) {
    // Bits 4, 2 and 1 add the step, its half and its quarter to a base of an eighth; bit 8 is the
    // sign. Code 5 at index 0 has step 7, so diff is 0 + 7 + 1 = 8 and the index moves up by 4;
    // code 13 gives -8 and the same index.
    const int32_t step = kAdpcmStepTable[index];
    int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    if (code & 8) diff = -diff;
    // Adding as unsigned gives the wrap a defined result, where a signed overflow would be
    // undefined.
    predictor =
        static_cast<int32_t>(static_cast<uint32_t>(predictor) + static_cast<uint32_t>(diff));
    // The clamp keeps the next lookup inside the 89 entries of the step table.
    index = std::clamp(index + kAdpcmIndexTable[code & 7], 0, 88);
    return static_cast<int16_t>(predictor);
}

} // namespace

const int16_t kAdpcmStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int kAdpcmIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// A wrong version also switches off a codec that an earlier call had enabled.
int Adpcm_Init(int version) {
    if (version != kAdpcmLibraryVersion) {
        g_bEnabled = false;
        return kAdpcmWrongVersion;
    }
    g_bEnabled = true;
    return kAdpcmOk;
}

const char* Adpcm_GetVersionText() {
    static const char text[] = "1.20"; // "%1d.%02d" of 1 and 20
    return text;
}

const char* Adpcm_GetErrorText(int code) {
    if (code < 0 || code > kAdpcmOutStrNull) code = kAdpcmUnknownCode;
    return kErrorTexts[code];
}

// The three results are written after all checks have passed, so on an error they keep their old
// values.
int Adpcm_GetInfo(const QmsHeader* AdpcmBuf, int* PcmSize, int* Frequency, int* fStereo) {
    if (!g_bEnabled) return kAdpcmNotInitialised;
    if (!AdpcmBuf) return kAdpcmInBufNull;
    if (!PcmSize) return kAdpcmPcmSizeNull;
    if (!Frequency) return kAdpcmFrequencyNull;
    if (!fStereo) return kAdpcmStereoNull;
    if (const int code = CheckHeader(AdpcmBuf)) return code;
    const bool stereo = AdpcmBuf->flags & 1;
    // The 64-bit type makes the product below 64-bit too, so a large frame count does not wrap.
    // The cap for stereo is 2147483644 bytes, the largest multiple of 4 that fits an int.
    const int64_t perFrame = stereo ? 4 : 2;
    // A size that an int cannot hold is cut to the whole frames it can.
    const int64_t size =
        std::min<int64_t>(AdpcmBuf->frames * perFrame, INT_MAX / perFrame * perFrame);
    *fStereo = stereo ? 1 : 0;
    *PcmSize = static_cast<int>(size);
    *Frequency = static_cast<int>(std::min<uint32_t>(AdpcmBuf->rate, INT_MAX));
    return kAdpcmOk;
}

// The sound data is not copied: the stream points into the caller's buffer just past the header,
// so that buffer must outlive the stream.
int Adpcm_OpenStream(const QmsHeader* AdpcmBuf, AdpcmStream* StreamDatas) {
    if (!g_bEnabled) return kAdpcmNotInitialised;
    if (!AdpcmBuf) return kAdpcmInBufNull;
    if (!StreamDatas) return kAdpcmStreamNull;
    if (const int code = CheckHeader(AdpcmBuf)) return code;
    AdpcmStream& stream = *StreamDatas;
    stream.stereo = AdpcmBuf->flags & 1;
    stream.data = reinterpret_cast<const uint8_t*>(AdpcmBuf) + kQmsHeaderSize;
    stream.phase = 0;
    stream.rate = AdpcmBuf->rate;
    stream.totalFrames = AdpcmBuf->frames;
    stream.remainingFrames = AdpcmBuf->frames;
    stream.leftPredictor = AdpcmBuf->leftPredictor;
    stream.rightPredictor = AdpcmBuf->rightPredictor;
    stream.leftIndex = 0;
    stream.rightIndex = 0;
    stream.leftStep = kAdpcmStepTable[0];
    stream.rightStep = kAdpcmStepTable[0];
    stream.saved = 0;
    return kAdpcmOk;
}

// Moves *output past the samples written, so calls can fill one buffer piece by piece. The buffer
// needs room for the frames asked for, two samples each in stereo.
int Adpcm_Decode(int16_t** output, AdpcmStream* StreamDatas, int frames, int* shortBy) {
    if (!g_bEnabled) return kAdpcmNotInitialised;
    if (!output || !*output) return kAdpcmPcmSizeZero;
    if (!StreamDatas) return kAdpcmInBufNull;
    AdpcmStream& stream = *StreamDatas;
    // A negative request counts as zero frames and succeeds without writing.
    const uint32_t asked = frames > 0 ? static_cast<uint32_t>(frames) : 0;
    const uint32_t count = std::min(asked, stream.remainingFrames);
    if (shortBy) *shortBy = static_cast<int>(asked - count);
    if (count == 0) return kAdpcmOk;
    if (!stream.data) return kAdpcmInBufNull;

    int16_t* out = *output;
    const uint8_t* data = stream.data;
    // Phase 0 means that the next code starts a new byte; phase 1 means that the low half of saved
    // is still to be used.
    uint32_t phase = stream.phase;
    uint8_t saved = stream.saved;
    int32_t leftPredictor = stream.leftPredictor;
    int32_t rightPredictor = stream.rightPredictor;
    // The indices come from the caller's struct and address the step table, so they are brought
    // into range before use.
    int32_t leftIndex = std::clamp(stream.leftIndex, 0, 88);
    int32_t rightIndex = std::clamp(stream.rightIndex, 0, 88);
    // One stereo frame uses one byte, high half left and low half right, so phase ends each frame
    // as it began.
    if (stream.stereo) {
        for (uint32_t i = 0; i < count; ++i) {
            phase ^= 1;
            if (phase) saved = *data++;
            *out++ = DecodeNibble(phase ? saved >> 4 : saved & 15, leftPredictor, leftIndex);
            phase ^= 1;
            if (phase) saved = *data++;
            *out++ = DecodeNibble(phase ? saved >> 4 : saved & 15, rightPredictor, rightIndex);
        }
    } else {
        // Mono takes two frames from a byte. Three frames from phase 0 read two bytes and leave
        // phase at 1, and the next call starts with the low half in saved.
        for (uint32_t i = 0; i < count; ++i) {
            phase ^= 1;
            if (phase) saved = *data++;
            *out++ = DecodeNibble(phase ? saved >> 4 : saved & 15, leftPredictor, leftIndex);
        }
    }
    *output = out;
    stream.data = data;
    stream.phase = phase;
    stream.saved = saved;
    stream.leftPredictor = leftPredictor;
    stream.rightPredictor = rightPredictor;
    stream.leftIndex = leftIndex;
    stream.rightIndex = rightIndex;
    stream.leftStep = kAdpcmStepTable[leftIndex];
    stream.rightStep = kAdpcmStepTable[rightIndex];
    stream.remainingFrames -= count;
    return kAdpcmOk;
}
