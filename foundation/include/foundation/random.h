#pragma once

#include <cstdint>

// A seedable generator with the runtime rand() range of the original platform (0..32767) and its
// sequence; every owner of randomness keeps its own.
class CRandom {
public:
    static constexpr int kMax = 32767;
    explicit CRandom(uint32_t seed = 1) : m_State(seed) {}
    void Seed(uint32_t seed) { m_State = seed; }
    int Next() {
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int>((m_State >> 16) & 0x7fff);
    }

private:
    uint32_t m_State;
};
