/*
 * Feeds arbitrary bytes to ReadWaveHeader through an in-memory source and traps when an accepted
 * header claims more data than the source has left after the parse.
 */
#include "media/wave_header.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class CMemoryWaveSource : public CWaveSource {
public:
    CMemoryWaveSource(const uint8_t* data, size_t size) : m_pData(data), m_Size(size) {}
    bool Read(void* buffer, uint32_t count) override {
        // Read and Skip keep m_Position at or below m_Size, so the subtraction cannot wrap; a
        // refused read leaves the position unchanged.
        if (count > m_Size - m_Position) return false;
        std::memcpy(buffer, m_pData + m_Position, count);
        m_Position += count;
        return true;
    }
    bool Skip(int64_t distance) override {
        const int64_t position = static_cast<int64_t>(m_Position) + distance;
        // The end itself is allowed: at 12 of 44, 32 is accepted and 33 refused.
        if (position < 0 || position > static_cast<int64_t>(m_Size)) return false;
        m_Position = static_cast<size_t>(position);
        return true;
    }
    int64_t Remaining() override { return static_cast<int64_t>(m_Size - m_Position); }

private:
    const uint8_t* m_pData;
    size_t m_Size;
    size_t m_Position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemoryWaveSource source(data, size);
    CWaveInfo info;
    if (!ReadWaveHeader(source, info)) return 0;
    // What the header gives is read next, as the banks read it: never past the file.
    if (static_cast<int64_t>(info.bytes) > source.Remaining()) __builtin_trap();
    return 0;
}
