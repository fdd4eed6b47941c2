#pragma once

#include "platform/cpu_info.h"

#include <cstdint>

// Puts the processor word the kept pictures were drawn with in place for an object's life, so
// that a frame compared with them does not depend on the machine the test runs on.
class CPinnedCpuWord {
public:
    explicit CPinnedCpuWord(uint32_t word = kX86_64Features) : m_Saved(CCpuInfo::Features) {
        CCpuInfo::Override(word);
    }
    ~CPinnedCpuWord() { CCpuInfo::Override(m_Saved); }
    CPinnedCpuWord(const CPinnedCpuWord&) = delete;
    CPinnedCpuWord& operator=(const CPinnedCpuWord&) = delete;

private:
    uint32_t m_Saved;
};
