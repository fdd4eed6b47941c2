#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/named_object.h"
#include "foundation/object_list.h"

class CEntite;
class CObjectOperations;

// The instruction kinds of an automaton program, numbered as in the program files' table.
enum : int {
    kProgPulse = 0,
    kProgSyncPulse = 1,
    kProgSyncState = 2,
    kProgSyncTime = 3,
    kProgSyncGoto = 4,
    kProgSyncTarget = 5,
    kProgEvent = 6,
    kProgGotoObj = 7,
    kProgGotoBox = 8,
    kProgMoveToBox = 9,
    kProgTargetBox = 10,
    kProgTargetObj = 11,
    kProgLabel = 12,
    kProgLoop = 13,
    kProgTrace = 14,
    kProgEnd = 15,
};

// One instruction: its kind as id, its text argument as name. Step answers true when done (go
// on) and false to wait here.
class CAutoInstr : public CNamedObject {
public:
    CAutoInstr(int kind, const char* name, int32_t argument, int32_t argument2);
    ~CAutoInstr() override;
    virtual bool Step(CObjectOperations& objects, CEntite& entity, double seconds);

    int32_t m_Argument;
    int32_t m_Argument2;
    uint8_t m_FirstStep = 1;
    // SYNCSTATE: set by its watcher, which may outlive the instruction or its entity.
    std::shared_ptr<uint8_t> m_pDone;
    double m_Elapsed = 0.0; // SYNCTIME, seconds
    int32_t m_Repeats = 0;  // LOOP
    uint8_t m_Rearm = 0;    // LOOP
};

// An automaton program: instructions run in order against one entity, waiting where they ask.
class AutoProg : public CNamedObject {
public:
    enum : int32_t { kEmpty = 0, kLoaded = 1, kRunning = 2, kFinished = 4 };

    AutoProg(CObjectOperations* objects, CEntite* entity, const char* fileName = "");

    // Appends an instruction of the kind; kinds above 13 add nothing. A LOOP whose LABEL was not
    // added before throws "AutoProg: label '%s' pas défini...".
    bool Add(int kind, const char* text, int32_t first, int32_t second);
    // One frame of the program: true when it finished during this step. A loaded program starts
    // running at its first step.
    bool Step(double seconds);

    int32_t m_State = kEmpty;
    CObjectOperations* m_pObjects;
    CEntite* m_pEntity;
    CNamedObject* m_pCurrent = nullptr;
    CObjectList m_Instructions;
};

// Reads programs (first line "SCRIPT_PROG_AUTO", one instruction a line, "END" required).
class CAutoProgScript {
public:
    // False when the file cannot be opened or its first line is wrong; a bad line throws
    // "Prog automate '<file>'" with its line number. The program read is kept here.
    bool Load(CObjectOperations* objects, CEntite* entity, const char* fileName);
    // The same over a text already read.
    bool LoadContent(CObjectOperations* objects, CEntite* entity, const char* fileName,
                     std::string_view text);

    std::unique_ptr<AutoProg> m_pProgram;

private:
    bool Read(class CTextReader& reader, CObjectOperations* objects, CEntite* entity,
              const char* fileName);
};
