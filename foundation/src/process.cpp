#include "foundation/process.h"

namespace {

// The sinks live inside their processes: the listener list only links them.
class CInputListenerList final : public CObjectList {
public:
    ~CInputListenerList() override { UnlinkAll(); }
    void DeleteAll() override { UnlinkAll(); }
};

// One object, so that at exit the modal and process lists go first (their processes unlink
// their sinks) and the listener list last.
struct CProcessState {
    CInputListenerList listeners;
    CObjectList processes;
    CObjectList modal;
    int lastId = 20; // automatic ids start at 21; lower ids are kept for fixed ones
};

CProcessState& State() {
    static CProcessState state;
    return state;
}

int NextProcessId() {
    CProcessState& state = State();
    do ++state.lastId;
    while (state.processes.FindById(state.lastId));
    return state.lastId;
}

} // namespace

CObjectList& GetInputListeners() {
    return State().listeners;
}
CObjectList& GetProcessList() {
    return State().processes;
}
CObjectList& GetModalList() {
    return State().modal;
}
void ResetProcessIds() {
    State().lastId = 20;
}

CInputSink::CInputSink(CProcess* owner, const char* name, int id, int key)
    : CNamedObject(name, id, key), m_pOwner(owner) {}

bool CInputSink::Accepts() const {
    if (!m_bEnabled) return false;
    if (!GetModalList().IsEmpty() && !m_pOwner->m_bKeepActive && !m_pOwner->m_bModal) return false;
    return m_pOwner->m_InputLock <= 0;
}

bool CInputSink::OnKey(int state, int keyIndex, int character, int modifiers) {
    if (!Accepts()) return false;
    if (state == kInputReleased) return m_pOwner->OnKeyUp(keyIndex, character, modifiers);
    return m_pOwner->OnKeyDown(keyIndex, character, modifiers);
}

bool CInputSink::OnMouse(int kind, int state, int x, int y, int flags) {
    if (!Accepts()) return false;
    const bool released = state == kInputReleased;
    switch (kind) {
    case kMouseLeft:
        return released ? m_pOwner->OnLButtonUp(x, y, flags) : m_pOwner->OnLButtonDown(x, y, flags);
    case kMouseRight:
        return released ? m_pOwner->OnRButtonUp(x, y, flags) : m_pOwner->OnRButtonDown(x, y, flags);
    case kMouseMiddle:
        return released ? m_pOwner->OnMButtonUp(x, y, flags) : m_pOwner->OnMButtonDown(x, y, flags);
    case kMouseMove:
        return m_pOwner->OnMouseMove(x, y, flags);
    default:
        return false;
    }
}

CProcess::CProcess(const char* name, int id, int runPriority, int drawLayer)
    : CNamedObject(name, id == -1 ? NextProcessId() : id, runPriority),
      m_Sink(this, name, id, runPriority), m_DrawLayer(drawLayer) {
    GetInputListeners().InsertByKey(&m_Sink);
}

// The sink leaves the listener list in its own destructor; a process still listed leaves its
// list in the base destructor, so nothing is left pointing at it.
CProcess::~CProcess() {
    if (m_pModalRun) {
        m_pModalRun->result = m_ModalResult;
        m_pModalRun->gone = true;
    }
}

bool CProcess::OnKeyUp(int, int, int) {
    return false;
}
bool CProcess::OnKeyDown(int, int, int) {
    return false;
}
bool CProcess::OnLButtonDown(int, int, int) {
    return false;
}
bool CProcess::OnMButtonDown(int, int, int) {
    return false;
}
bool CProcess::OnRButtonDown(int, int, int) {
    return false;
}
bool CProcess::OnLButtonUp(int, int, int) {
    return false;
}
bool CProcess::OnMButtonUp(int, int, int) {
    return false;
}
bool CProcess::OnRButtonUp(int, int, int) {
    return false;
}
bool CProcess::OnMouseMove(int, int, int) {
    return false;
}
bool CProcess::Activate(bool) {
    return false;
}

bool DispatchKey(int state, int keyIndex, int character, int modifiers) {
    for (CNamedObject* node = GetInputListeners().GetHead(); node;) {
        CNamedObject* next = node->GetNext(); // a handler may delete its own process
        if (static_cast<CInputSink*>(node)->OnKey(state, keyIndex, character, modifiers))
            return true;
        node = next;
    }
    return false;
}

bool DispatchMouse(int kind, int state, int x, int y, int flags) {
    for (CNamedObject* node = GetInputListeners().GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        if (static_cast<CInputSink*>(node)->OnMouse(kind, state, x, y, flags)) return true;
        node = next;
    }
    return false;
}
