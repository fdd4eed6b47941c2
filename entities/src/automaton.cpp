#include "entities/automaton.h"

#include <iterator>

#include "foundation/random.h"

CRandom& EntityRandom() {
    static CRandom generator;
    return generator;
}

int RandomPick(int r, int n) {
    const float scaled = static_cast<float>(r) * 0.000030518509f * static_cast<float>(n);
    const int k = static_cast<int>(scaled);
    return k >= n ? n - 1 : (k < 0 ? 0 : k);
}

CAutomate::CAutomate(const char* name, const char* folder, const CObjectList* eventTable,
                     int cacheId)
    : m_Name(name ? name : ""), m_Folder(folder ? folder : ""), m_pEventTable(eventTable),
      m_CacheId(cacheId) {}

CAutomate::~CAutomate() = default;

CAutomateState* CAutomate::FindState(const char* name) {
    if (!name) return nullptr;
    auto it = m_States.find(name);
    return it == m_States.end() ? nullptr : &it->second;
}

CAutomateState& CAutomate::AddState(const char* name) {
    auto [it, added] = m_States.try_emplace(name);
    if (added) {
        it->second.m_Name = name;
        if (it->first == "pause") m_pDefault = &it->second;
    }
    return it->second;
}

CAutomateState* CAutomate::FindTransition(const CAutomateState* state, int event, bool random) {
    if (!state) return nullptr;
    auto [first, last] = state->m_Transitions.equal_range(event);
    if (first == last) return nullptr;
    auto chosen = first;
    if (random) {
        const auto n = std::distance(first, last);
        if (n > 1) std::advance(chosen, RandomPick(EntityRandom().Next(), static_cast<int>(n)));
    }
    return FindState(chosen->second.GetText());
}
