#pragma once

#include <cstdint>

#include "foundation/named_object.h"
#include "foundation/string.h"

struct CEntitySoundValues;

// One sound line of an entity's definitions (family, type or object level): named after its
// sample file, its id the sample id. `m_Third` is the delay in seconds, or the weight of a
// weighted set.
class CEntitySoundDef : public CNamedObject {
public:
    // The line's fields for a sound kind (kSoundGlob ... kSoundSync).
    CEntitySoundDef(const CEntitySoundValues& values, int kind);

    CString m_File;
    uint8_t m_Enabled = 1;
    int32_t m_Volume = 100;
    int32_t m_Probability = 100;
    int32_t m_Third = 0;
    CString m_State;
    uint8_t m_AtStart = 0;
    uint8_t m_Loop = 0;
};

// What a voice of an entity plays by, carried as the voice's attachment.
class CSoundCue : public CNamedObject {
public:
    CSoundCue() : CNamedObject(0, 0) {}

    uint8_t m_Enabled = 1;
    uint8_t m_Started = 0;
    int32_t m_Probability = 100;
    // The delay in seconds; for synchronised sounds the loop byte.
    int32_t m_Value = 0;
    int32_t m_Volume = 100;
    double m_Timer = 0.0;
    CString m_State;
    // The voice's share [start, end) of its weighted set's running total.
    int32_t m_RangeStart = 0;
    int32_t m_RangeEnd = 0;
};

// Picks one voice at a time from a weighted set: the entity's GlobSoundEx voices, or the
// StatSoundEx voices of one state.
class CSyncSoundSelector : public CNamedObject {
public:
    CSyncSoundSelector(const char* name, int id) : CNamedObject(name, id, 0) {}

    int32_t m_CurrentVoice = -1;
    double m_Timer = 0.0;
    int32_t m_Delay = 0;
    int32_t m_Total = 0;
    CString m_State;
};

// The sample file of a ground kind: the name, "_" and the kind's letter in "HTPNCM"; a kind
// outside 0 to 5 keeps the plain name.
CString SoundVariantName(const char* name, int ground);
