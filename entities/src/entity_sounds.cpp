#include <cstdint>
#include <limits>

#include "entities/entity.h"
#include "media/snd_bank.h"

namespace {

// Sounds are loaded at set-up only when a bank and definitions were given.
bool HasSounds(const CEntite& entity) {
    if (!entity.m_pSoundBank) return false;
    for (const CObjectList* list : entity.m_pSoundDefs)
        if (list) return true;
    return false;
}

} // namespace

void CEntite::StopSounds() {
    if (!HasSounds(*this)) return;
    CSndBank& bank = *m_pSoundBank;
    const int64_t base = m_SoundBaseId;
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    auto stopBlock = [&](int64_t first) {
        // A block that would pass the largest id is not scanned.
        if (first + 99 > kLargest) return;
        for (int64_t id = first; id < first + 100; ++id)
            if (!bank.StopGroup(static_cast<int>(id))) break;
    };
    if (base <= kLargest) bank.StopGroup(static_cast<int>(base));
    if (base + 1 <= kLargest) bank.StopGroup(static_cast<int>(base + 1));
    stopBlock(base + 100);
    for (CNamedObject* group : m_AnimSoundGroups) bank.StopGroup(group->GetId());
    if (base + 301 <= kLargest) {
        bank.StopGroup(static_cast<int>(base + 300));
        bank.StopGroup(static_cast<int>(base + 301));
    }
}

void CEntite::RefreshSoundDistances() {
    // Nothing to re-target while the entity has no sounds.
    if (!HasSounds(*this)) return;
}
