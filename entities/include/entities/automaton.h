#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "foundation/string.h"

class CAutomateRes;
class CObjectList;
class CRandom;

// One state of an animation automaton: the animation it plays (named like the state), how its
// animation may be interrupted, and the state that follows each event (0 = "default").
struct CAutomateState {
    CString m_Name;
    int32_t m_LastFrame = 0; // frame count less one
    uint8_t m_Defined = 1;
    uint8_t m_Break = 0;
    uint8_t m_Direct = 1; // stored inverted: 0 when the state line says "direct"
    uint8_t m_Static = 0;
    uint8_t m_NoColli = 0;
    int32_t m_Rotation = 0; // 0 none, 1 or 2: the turn rate used on the turning events
    uint8_t m_Volatile = 0;
    uint8_t m_Standby = 0;
    // Several lines for one event keep all their targets in file order.
    std::multimap<int32_t, CString> m_Transitions;
};

// The automaton of a character family or of one entity: its states by exact name, the "pause"
// state as default, and the resource whose animation cache holds the state animations.
class CAutomate {
public:
    CAutomate(const char* name, const char* folder, const CObjectList* eventTable, int cacheId);
    CAutomate(const CAutomate&) = delete;
    CAutomate& operator=(const CAutomate&) = delete;
    ~CAutomate();

    // Reads folder + name + ".aut" and asks the owner's animation cache for every state's
    // animation. A missing file, an animation that cannot be loaded or broken syntax shows its
    // warning and fails; an unknown event name only warns.
    bool Load(CAutomateRes* owner, uint8_t skeletonFlag);
    // The same over text already read (path only names it in the warnings); the loader gives
    // the frame count of a state's animation or fails.
    using AnimationLoader =
        std::function<bool(const char* state, const char* file, int32_t& frameCount)>;
    bool Parse(std::string_view text, const char* path, const AnimationLoader& loader);
    // Lowers the use count of every state's cached animation, then forgets the states.
    void Clear();

    CAutomateState* FindState(const char* name);
    // The state the event leads to, or null. With random set, equal events pick one of their
    // targets with the entities' generator.
    CAutomateState* FindTransition(const CAutomateState* state, int event, bool random);
    // Inserts a state (a name seen twice keeps the first record); "pause" becomes the default.
    CAutomateState& AddState(const char* name);

    CString m_Name;
    CString m_Folder;
    std::map<std::string, CAutomateState> m_States;
    CAutomateState* m_pDefault = nullptr;
    CAutomateRes* m_pOwner = nullptr;
    uint8_t m_SkeletonFlag = 0;
    const CObjectList* m_pEventTable;
    int32_t m_CacheId;
};

// Index k of n equal choices for a roll r of 0 to 32767: trunc(r x 0.000030518509 x n) in single
// precision. At r = 32767 that product rounds to exactly n, so k is kept at n - 1.
int RandomPick(int r, int n);

// The generator behind the automata's random transitions and the entities' sound rolls
// (values 0 to 32767). The game seeds it at its start.
CRandom& EntityRandom();
