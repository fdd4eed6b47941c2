#pragma once

#include "foundation/object_list.h"

class CProcess;

// The shell's record of one modal run: a process deleted while it runs modally leaves its modal
// result here, so that the run ends with it and nothing touches the deleted process.
struct CModalRun {
    unsigned char result = 0;
    bool gone = false;
};

// Input states and mouse kinds of CInputSink::OnKey and CInputSink::OnMouse.
enum : int { kInputReleased = 1, kInputPressed = 2 };
enum : int { kMouseLeft = 2, kMouseRight = 3, kMouseMiddle = 4, kMouseMove = 5 };

// The input side of a process: one node of the program-wide listener list.
class CInputSink : public CNamedObject {
public:
    CInputSink(CProcess* owner, const char* name, int id, int key);

    virtual bool OnKey(int state, int keyIndex, int character, int modifiers);
    virtual bool OnMouse(int kind, int state, int x, int y, int flags);

    CProcess* m_pOwner;
    bool m_bEnabled = false;

private:
    bool Accepts() const;
};

// Base of every cooperative process: stepped by run priority (the key; higher first) and drawn
// by draw layer once a frame.
class CProcess : public CNamedObject {
public:
    // An id of -1 takes the next free automatic id (21 and up).
    CProcess(const char* name, int id, int runPriority, int drawLayer);
    ~CProcess() override;

    virtual bool Begin() = 0;
    // 0 stops stepping this frame, 1 goes on, -1 ends the program, 2 removes and deletes this.
    virtual int Run() = 0;
    // False stops drawing the processes after this one.
    virtual bool Draw() = 0;
    virtual bool OnKeyUp(int keyIndex, int character, int modifiers);
    virtual bool OnKeyDown(int keyIndex, int character, int modifiers);
    virtual bool OnLButtonDown(int x, int y, int flags);
    virtual bool OnMButtonDown(int x, int y, int flags);
    virtual bool OnRButtonDown(int x, int y, int flags);
    virtual bool OnLButtonUp(int x, int y, int flags);
    virtual bool OnMButtonUp(int x, int y, int flags);
    virtual bool OnRButtonUp(int x, int y, int flags);
    virtual bool OnMouseMove(int x, int y, int flags);
    virtual bool Activate(bool active);

    bool m_bSuspended = false;
    bool m_bHidden = false;
    bool m_bKeepActive = false;
    bool m_bModalDone = false;
    unsigned char m_ModalResult = 0;
    bool m_bModal = false;
    CInputSink m_Sink;
    int m_DrawLayer;
    int m_InputLock = 0;
    bool m_bModalLoop = false;
    CModalRun* m_pModalRun = nullptr; // set by the shell while the process runs modally
};

// Program-wide lists. The listener list holds the sinks of all living processes by run priority
// and never deletes them (they live inside their processes); the process list and the modal
// list (the processes running modally, the current one last) are kept by the shell.
CObjectList& GetInputListeners();
CObjectList& GetProcessList();
CObjectList& GetModalList();
// Offers an event to the listeners from the head; true when one consumed it.
bool DispatchKey(int state, int keyIndex, int character, int modifiers);
bool DispatchMouse(int kind, int state, int x, int y, int flags);
// The automatic process ids start again after 20 (tests only).
void ResetProcessIds();
