/*
 * Builds RIFF WAVE files in memory from a description. BuildWave assembles the format chunk, any
 * chunks placed before the data and the data chunk into one body, then adds the outer header once
 * the body's size is known.
 */
#include "testing/wave_writer.h"

namespace {

void PutU16(std::string& out, uint32_t value) {
    out += static_cast<char>(value);
    out += static_cast<char>(value >> 8);
}

void PutU32(std::string& out, uint32_t value) {
    PutU16(out, value);
    PutU16(out, value >> 16);
}

} // namespace

std::string BuildRiffChunk(const char* id, const std::string& bytes) {
    std::string out(id, 4);
    PutU32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
    // Chunks are padded to an even length, but the size word counts only the payload.
    if (bytes.size() % 2) out += '\0';
    return out;
}

std::string PcmBytes(const int16_t* samples, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) PutU16(out, static_cast<uint16_t>(samples[i]));
    return out;
}

std::string BuildWave(const CWaveWriterFile& file) {
    std::string format;
    // Bytes per sample frame: 2 channels of 16 bits give 4, hence 88200 bytes a second at 22050
    // Hz.
    const uint32_t align = file.channels * (file.bits / 8u);
    PutU16(format, file.formatTag);
    PutU16(format, file.channels);
    PutU32(format, file.rate);
    PutU32(format, file.rate * align);
    PutU16(format, align);
    PutU16(format, file.bits);
    if (file.formatChunkSize >= 18) PutU16(format, 0);
    // Cuts or zero-fills the chunk to the requested size; 14 drops the bits field.
    format.resize(file.formatChunkSize, '\0');
    std::string body = "WAVE" + BuildRiffChunk("fmt ", format) + file.chunksBeforeData;
    if (file.withData) {
        body.append(file.dataId, 4);
        // A non-negative dataSizeField replaces the real size, so the header may disagree with the
        // data.
        PutU32(body, file.dataSizeField >= 0 ? static_cast<uint32_t>(file.dataSizeField)
                                             : static_cast<uint32_t>(file.data.size()));
        body += file.data;
    }
    std::string out = "RIFF";
    PutU32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}
