#include "shell/process_layer.h"

#include "foundation/process.h"
#include "foundation/task.h"
#include "shell/install.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int kFirstModalLayer = 1000;

struct CLayerState {
    CObjectList drawList;
    CTask mainTask;
    bool windowWasActive = false;
    bool inputInactive = false;
    bool gameStarted = false;
};

// Never destroyed: the program may end from inside a scheduler pass, with the main task still
// listed, and the scheduler's own list may already be gone by then.
CLayerState& Layer() {
    static CLayerState& state = *new CLayerState;
    return state;
}

CProcess* AsProcess(CNamedObject* node) {
    return static_cast<CProcess*>(node);
}

CNamedObject* FindDrawEntry(int id) {
    return Layer().drawList.FindById(id);
}

void DeleteDrawEntry(int id) {
    if (CNamedObject* entry = FindDrawEntry(id)) {
        Layer().drawList.Remove(entry);
        delete entry;
    }
}

// Calls Activate on the processes of the process list, from the head; keptActive selects which
// (true: kept-active ones, false: the others, absent: all).
enum class CWhich { All, KeptActive, NotKeptActive };
void ActivateProcesses(bool active, CWhich which) {
    std::vector<int> ids;
    for (CNamedObject* node : GetProcessList()) {
        const bool kept = AsProcess(node)->m_bKeepActive;
        if (which == CWhich::All || (which == CWhich::KeptActive) == kept)
            ids.push_back(node->GetId());
    }
    // An Activate may add or remove processes: look each one up again.
    for (int id : ids)
        if (CProcess* process = FindProcessById(id)) process->Activate(active);
}

[[noreturn]] void EndOnRunFailure() {
    ShellExit(1);
}

bool Contains(const std::vector<int>& ids, int id) {
    for (int value : ids)
        if (value == id) return true;
    return false;
}

// Steps the listed processes from the head. A Run may add or remove any process (itself
// included): the walk never touches a process it did not just find listed, and never steps one
// twice in a frame. Under a modal only kept-active processes are stepped and nothing is removed.
void StepProcesses(bool underModal) {
    std::vector<int> stepped;
    CNamedObject* node = GetProcessList().GetHead();
    while (node) {
        CProcess* process = AsProcess(node);
        const int id = process->GetId();
        if (process->m_bSuspended || (underModal && !process->m_bKeepActive) ||
            Contains(stepped, id)) {
            node = node->GetNext();
            continue;
        }
        const CNamedObject* before = node->GetPrev();
        const int beforeId = before ? before->GetId() : -1;
        const bool hadBefore = before != nullptr;
        stepped.push_back(id);
        const int result = process->Run();
        if (result == 0) return;
        if (result == -1) EndOnRunFailure();
        const bool listed = FindProcessById(id) == process;
        if (result == 2 && !underModal) {
            if (listed) RemoveProcess(process);
            delete process;
        } else if (listed) {
            node = process->GetNext();
            continue;
        }
        // The process is gone from the list: go on after the one that came before it.
        CProcess* previous = hadBefore ? FindProcessById(beforeId) : nullptr;
        node = previous ? previous->GetNext() : GetProcessList().GetHead();
    }
}

// Draws from the lowest layer to the highest. The entries are taken first, so that a Draw that
// adds or removes a process cannot leave the walk on a deleted entry; an entry whose process is
// gone is passed over.
void DrawProcesses(bool underModal) {
    std::vector<int> ids;
    for (CNamedObject* entry = Layer().drawList.GetTail(); entry; entry = entry->GetPrev())
        ids.push_back(entry->GetId());
    CProcess* top = underModal ? AsProcess(GetModalList().GetTail()) : nullptr;
    for (int id : ids) {
        CProcess* process = top && top->GetId() == id ? top : nullptr;
        if (!process && underModal) process = FindModalProcessById(id);
        if (!process) process = FindProcessById(id);
        if (!process || process->m_bHidden) continue;
        if (!process->Draw()) return;
    }
}

void BecomeActive(bool underModal) {
    if (underModal) {
        ActivateProcesses(true, CWhich::KeptActive);
        if (CNamedObject* top = GetModalList().GetTail()) AsProcess(top)->Activate(true);
    } else {
        ActivateProcesses(true, CWhich::All);
    }
    Layer().windowWasActive = true;
    Layer().inputInactive = false;
    if (IsGameDiscPresent(nullptr)) OnGameDiscReady();
}

void BecomeInactive(bool underModal) {
    Layer().inputInactive = true;
    if (underModal) {
        ActivateProcesses(false, CWhich::KeptActive);
        if (CNamedObject* top = GetModalList().GetTail()) AsProcess(top)->Activate(false);
    } else {
        ActivateProcesses(false, CWhich::All);
    }
    if (IsGameDiscPresent(nullptr)) GetShellSystem().HideCursor();
    Layer().windowWasActive = false;
}

// Runs the modal loop of the run's process; a process deleted during its run ends the run with the
// result it left.
unsigned char RunModal(const CModalRun& run) {
    CShellSystem& system = GetShellSystem();
    for (;;) {
        if (run.gone) return run.result;
        CProcess* top = AsProcess(GetModalList().GetTail());
        if (!top || top->m_bModalDone) return top ? top->m_ModalResult : 0;
        if (system.IsWindowReady()) {
            if (!Layer().windowWasActive) BecomeActive(true);
            StepProcesses(true);
            top = AsProcess(GetModalList().GetTail());
            if (top && top->Run() == -1) EndOnRunFailure();
            DrawProcesses(true);
            system.Flip();
        } else if (Layer().windowWasActive) {
            BecomeInactive(true);
        }
        system.PumpInput();
    }
}

} // namespace

CObjectList& GetDrawList() {
    return Layer().drawList;
}

CTask& GetMainTask() {
    return Layer().mainTask;
}

void ShellExit(int exitCode) {
    Layer().mainTask.Stop();
    GetShellSystem().FatalExit(exitCode);
    std::abort(); // an exit that came back
}

unsigned char AddProcess(CProcess* process, bool keepActive, bool modal, bool fatal) {
    if (!process) return 0;
    GetProcessList().InsertByKey(process);
    if (!process->Begin()) {
        if (fatal) ShellExit(1);
        RemoveProcess(process);
        return 0;
    }
    process->m_bKeepActive = keepActive;
    auto* entry = new CNamedObject(process->GetName(), process->GetId(), process->m_DrawLayer);
    if (!modal) {
        Layer().drawList.InsertByKey(entry);
        process->m_Sink.m_bEnabled = true;
        return 1;
    }

    RemoveProcess(process);
    CObjectList& modals = GetModalList();
    CProcess* outer = AsProcess(modals.GetTail());
    if (!outer) {
        ActivateProcesses(false, CWhich::NotKeptActive);
        entry->SetKey(kFirstModalLayer);
    } else {
        outer->Activate(false);
        outer->m_bModal = false;
        const CNamedObject* outerEntry = FindDrawEntry(outer->GetId());
        entry->SetKey((outerEntry ? outerEntry->GetKey() : kFirstModalLayer - 1) + 1);
    }
    Layer().drawList.InsertByKey(entry);
    process->m_bModal = true;
    process->m_bModalDone = false;
    modals.Insert(process);
    process->m_bModalLoop = true;
    process->m_Sink.m_bEnabled = true;
    CModalRun run;
    process->m_pModalRun = &run;
    const int id = process->GetId();

    const unsigned char result = RunModal(run);

    if (!run.gone) {
        process->m_pModalRun = nullptr;
        process->m_bModalLoop = false;
        process->m_Sink.m_bEnabled = false;
        modals.Remove(process);
        process->m_bModal = false;
    }
    DeleteDrawEntry(id);
    if (CProcess* top = AsProcess(modals.GetTail())) {
        top->Activate(true);
        top->m_bModal = true;
    } else {
        ActivateProcesses(true, CWhich::NotKeptActive);
    }
    return result;
}

void RemoveProcess(CProcess* process) {
    if (!process) return;
    if (GetProcessList().Contains(process)) GetProcessList().Remove(process);
    DeleteDrawEntry(process->GetId());
}

CProcess* FindProcess(const char* name, const CProcess* after) {
    return AsProcess(GetProcessList().FindByName(name, after, true, true));
}

CProcess* FindProcessById(int id, const CProcess* after) {
    return AsProcess(GetProcessList().FindById(id, after));
}

CProcess* FindModalProcessById(int id, const CProcess* after) {
    return AsProcess(GetModalList().FindById(id, after));
}

void DeleteKeptProcess(CProcess* process, int id) {
    if (!process || FindProcessById(id) != process) return;
    RemoveProcess(process);
    delete process;
}

void SetProcessDrawLayer(CProcess* process, int layer) {
    if (!process) return;
    process->m_DrawLayer = layer;
    if (CNamedObject* entry = FindDrawEntry(process->GetId()))
        Layer().drawList.SetKey(entry, layer);
}

void AppMainStep(CTask*) {
    CShellSystem& system = GetShellSystem();
    if (system.IsWindowReady()) {
        if (!FindProcess("Game")) {
            const CShellServices& services = GetShellServices();
            if (services.RunHomeScreen && !services.RunHomeScreen()) ShellExit(0);
        }
        if (!Layer().windowWasActive) BecomeActive(false);
        StepProcesses(false);
        DrawProcesses(false);
        system.Flip();
    } else if (Layer().windowWasActive) {
        BecomeInactive(false);
    }
}

void GetMousePosition(CPoint& point) {
    int x = 0;
    int y = 0;
    GetShellSystem().GetMousePosition(x, y);
    point.x = x;
    point.y = y;
}

// Without a cursor process there is no pointer shape to change.
void SetMouseCursor(int shape) {
    CProcess* mouse = FindProcess("Mouse");
    if (mouse && GetShellServices().SetMouseCursor) GetShellServices().SetMouseCursor(mouse, shape);
}

void SetBusyCursor(bool on) {
    CProcess* mouse = FindProcess("Mouse");
    if (mouse && GetShellServices().SetMouseBusy) GetShellServices().SetMouseBusy(mouse, on);
}

bool GetWindowWasActive() {
    return Layer().windowWasActive;
}
void SetWindowWasActive(bool on) {
    Layer().windowWasActive = on;
}
bool IsInputInactive() {
    return Layer().inputInactive;
}
void SetInputInactive(bool on) {
    Layer().inputInactive = on;
}
bool IsGameStarted() {
    return Layer().gameStarted;
}
void SetGameStarted(bool on) {
    Layer().gameStarted = on;
}

void ClearProcessLayer() {
    GetProcessList().DeleteAll();
    GetModalList().DeleteAll();
    Layer().drawList.DeleteAll();
}
