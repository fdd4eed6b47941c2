/*
 * Runs a screen of widgets as a process: it builds a widget tree from a template, updates it at
 * each run, draws it into its own surface, copies that to the screen image and passes keys and
 * mouse to the tree's root. The root's parent is a small listener that hands events to the
 * screen's OnEvent. Begin builds the tree the first time, and after a completed modal run it only
 * calls OnCreate again. A handler may destroy the screen while it is running, which is why the
 * destructor and RunModal share a flag. The rollover and bulle owners are state shared with other
 * screens, so they must be ended before their widgets go.
 */
#include "widgets/widget_interface.h"

#include "foundation/errors.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "shell/mouse.h"
#include "shell/process_layer.h"
#include "shell/shell_system.h"
#include "widgets/toolkit.h"

#include <algorithm>

namespace {

// Null when no process has that name or when it is not a CMouse, so callers test the result before
// using the pointer.
CMouse* PointerProcess() {
    return dynamic_cast<CMouse*>(FindProcess("Mouse"));
}

// Puts the widget resolution back when a screen built at a forced one is done, on every path
// out of Begin (an error thrown by the template included).
class CResolutionRestore {
public:
    explicit CResolutionRestore(bool forced) : m_bForced(forced) {}
    CResolutionRestore(const CResolutionRestore&) = delete;
    CResolutionRestore& operator=(const CResolutionRestore&) = delete;
    // Goes back to the display's width, not to whatever resolution was set before Begin.
    ~CResolutionRestore() {
        if (m_bForced) SetWidgetResolution(GetShellSystem().GetDisplayWidth());
    }

private:
    bool m_bForced;
};

} // namespace

bool CWidgetInterface::CListener::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    // Once the destructor has cleared m_pScreen, a late event is simply answered with true.
    return m_pScreen ? m_pScreen->OnEvent(sender, type, a, b) : true;
}

CWidgetInterface::CWidgetInterface(const char* templateName, int forcedResolution)
    : CProcess(templateName, -1, kRunPriority, kDrawLayer), m_Listener(this),
      m_TemplateName(templateName ? templateName : ""),
      m_SoundDir(GetWidgetToolkit().m_InterfaceDir + "Sounds\\"),
      m_ForcedResolution(forcedResolution) {
    // With sound off no bank is made and m_pSoundBank stays empty.
    if (IsSoundOn()) m_pSoundBank = std::make_unique<CSndBank>(m_SoundDir.c_str(), "");
    RegisterInterface(GetId());
}

CWidgetInterface::~CWidgetInterface() {
    // The derived screen is gone: nothing raised from here on reaches its listener.
    m_Listener.m_pScreen = nullptr;
    // The shared state may point at widgets of this tree. They are told to leave while they still
    // exist; owners in other screens are left alone.
    CWidgetState& state = GetWidgetState();
    CWidgetObjet* root = m_pRoot.get();
    if (root) {
        if (state.m_pBulleOwner && state.m_pBulleOwner->GetRoot() == root)
            state.m_pBulleOwner->EndBulle();
        if (state.m_pRollover && state.m_pRollover->GetRoot() == root)
            state.m_pRollover->RolloverLeave();
    }
    m_pSurface.reset();
    // Ownership passes to Dispose, and m_pRoot is already null when it runs, which the input and
    // accessor methods test for.
    CWidgetObjet::Dispose(m_pRoot.release());
    // The widgets free their voices into the bank: it goes after them.
    CWidgetObjet::AfterHandlers([bank = m_pSoundBank.release()] { delete bank; });
    // A modal screen destroyed before it was ended counts as finished with result 1. The busy
    // cursor it may have set is taken back too.
    if (m_bModalScreen) {
        if (PointerProcess()) SetBusyCursor(false);
        m_ModalResult = 1;
        m_bModalDone = true;
    }
    UnregisterInterface(GetId());
    // Tells the RunModal frame further up the stack that the object it was running no longer
    // exists.
    if (m_pDestroyedDuringRun) *m_pDestroyedDuringRun = true;
}

bool CWidgetInterface::Begin() {
    const bool forced = m_ForcedResolution != -1;
    if (forced) SetWidgetResolution(m_ForcedResolution);
    CResolutionRestore restore(forced);
    if (m_bBegun) {
        // The tree from the earlier run is kept, so the template is not parsed again and only the
        // derived screen's set-up is repeated.
        OnCreate();
    } else {
        // The root must exist before Parse, which fills it.
        m_pRoot = std::make_unique<CWidgetObjet>(GetSoundBank());
        Parse(m_TemplateName.c_str());
        const CWidgetToolkit& toolkit = GetWidgetToolkit();
        // Without a surface Render returns at once, so a virtual screen, or a toolkit with no size
        // yet, draws nothing here.
        if (!m_bVirtual && toolkit.m_Width > 0 && toolkit.m_Height > 0) {
            m_pSurface = std::make_unique<CMemoryImage>();
            if (!m_pSurface->Create(static_cast<uint32_t>(toolkit.m_Width),
                                    static_cast<uint32_t>(toolkit.m_Height), GetScreenPixelFormat(),
                                    0, 1))
                ThrowError("CWidgetInterface::Begin : surface non créée (%dx%d) !", toolkit.m_Width,
                           toolkit.m_Height);
            ClearImage(*m_pSurface, 0);
        }
        // The listener is attached after parsing and before OnCreate, so the derived screen starts
        // to receive events once its whole tree is there.
        m_pRoot->SetParent(&m_Listener);
        OnCreate();
        if (!m_bVirtual && m_bModalScreen && PointerProcess()) {
            CPoint pointer;
            GetMousePosition(pointer);
            // Outside a modal screen's root the pointer shows busy. This sets the first state;
            // OnMouseMove keeps it up to date.
            SetBusyCursor(!m_pRoot->HitTest(pointer));
        }
    }
    // Ends the rollover of whichever screen held it, then replays the pointer's present position,
    // so a widget under a resting mouse is noticed without waiting for a move.
    EndRollover();
    RefreshMouse();
    return true;
}

void CWidgetInterface::StepWidgets() {
    if (!m_pRoot) return;
    // A disabled screen still updates its widgets, but with hover turned off.
    CWidgetObjet::SetHoverEnabled(!m_bDisabled, !m_bDisabled);
    m_pRoot->Update();
}

int CWidgetInterface::Run() {
    StepWidgets();
    return OnStep();
}

bool CWidgetInterface::Draw() {
    Render(GetShellSystem().GetScreenImage());
    return true;
}

bool CWidgetInterface::Render(CImage* target) {
    // A virtual screen has no surface: its class draws itself.
    if (!m_pSurface || !m_pRoot) return true;
    CWidgetObjet::CHandlerScope scope;
    {
        // The lock lasts for this inner block only, so it is released before the surface is read
        // by the blit below.
        CImageLock lock(*m_pSurface, kImageLockWrite);
        if (!lock.IsReady()) return true;
        // Two passes over the tree: the first gets an image and no device context, the second a
        // device context and no image. Text therefore lands on top of the pictures, and is skipped
        // if no context can be made.
        m_pRoot->Redraw(m_pSurface.get(), nullptr, CWidgetObjet::kImagePass);
        if (HDC dc = CreateWidgetDC(m_pSurface.get())) {
            m_pRoot->Redraw(nullptr, dc, CWidgetObjet::kTextPass);
            DeleteWidgetDC(dc);
        }
    }
    if (!target) return true;
    const CRect r = m_pRoot->GetRect();
    const CWidgetToolkit& toolkit = GetWidgetToolkit();
    const int px = m_Position.x, py = m_Position.y;
    // The edges are inclusive: the last column is the width minus 1, and a rectangle whose left
    // equals its right is still one pixel wide.
    const CRect destination(std::max(0, r.left + px), std::max(0, r.top + py),
                            std::min(r.right + px, toolkit.m_Width - 1),
                            std::min(r.bottom + py, toolkit.m_Height - 1));
    if (destination.left > destination.right || destination.top > destination.bottom) return true;
    // The source moves with the cut, whichever side it is made on.
    const CRect source(destination.left - px, destination.top - py, destination.right - px,
                       destination.bottom - py);
    BlitImageTransparent(*target, destination, *m_pSurface, source, kKeyColour);
    return true;
}

void CWidgetInterface::BorrowSoundBank(CSndBank* bank) {
    // The screen's own bank is freed at once, so this belongs before Begin: widgets already built
    // on it would be left with a dead bank. The borrowed one is not deleted by the destructor.
    m_pSoundBank.reset();
    m_bBorrowsBank = true;
    m_pBorrowedBank = bank;
}

bool CWidgetInterface::OnEvent(CWidgetObjet*, int, int, int) {
    return true;
}

// The whole body of an input method: it returns on both paths, so nothing may follow it. A
// disabled screen, or one without a tree, answers false.
#define OATHVALE_ROUTE(call)                                                                       \
    if (m_bDisabled || !m_pRoot) return false;                                                     \
    return m_pRoot->call;

bool CWidgetInterface::OnKeyUp(int key, int character, int modifiers) {
    OATHVALE_ROUTE(OnKeyUp(key, character, modifiers))
}
bool CWidgetInterface::OnKeyDown(int key, int character, int modifiers) {
    OATHVALE_ROUTE(OnKeyDown(key, character, modifiers))
}
bool CWidgetInterface::OnLButtonDown(int x, int y, int modifiers) {
    OATHVALE_ROUTE(OnLButtonDown(x, y, modifiers))
}
bool CWidgetInterface::OnMButtonDown(int x, int y, int modifiers) {
    OATHVALE_ROUTE(OnMButtonDown(x, y, modifiers))
}
bool CWidgetInterface::OnRButtonDown(int x, int y, int modifiers) {
    OATHVALE_ROUTE(OnRButtonDown(x, y, modifiers))
}
bool CWidgetInterface::OnLButtonUp(int x, int y, int modifiers) {
    OATHVALE_ROUTE(OnLButtonUp(x, y, modifiers))
}
bool CWidgetInterface::OnMButtonUp(int x, int y, int modifiers) {
    OATHVALE_ROUTE(OnMButtonUp(x, y, modifiers))
}
bool CWidgetInterface::OnRButtonUp(int x, int y, int modifiers) {
    OATHVALE_ROUTE(OnRButtonUp(x, y, modifiers))
}
#undef OATHVALE_ROUTE

bool CWidgetInterface::OnMouseMove(int x, int y, int modifiers) {
    if (m_bDisabled || !m_pRoot) return false;
    CMouse* mouse = m_bModalScreen ? PointerProcess() : nullptr;
    if (!mouse) return m_pRoot->OnMouseMove(x, y, modifiers);
    // Read before the move is passed on, because handlers run during it may change the cursor.
    const bool wasBusy = mouse->m_bBusy;
    const bool result = m_pRoot->OnMouseMove(x, y, modifiers);
    // The root may be gone if a handler ended the screen.
    if (m_pRoot && wasBusy == m_pRoot->IsHovered()) SetBusyCursor(!m_pRoot->IsHovered());
    return result;
}

void CWidgetInterface::Show() {
    m_bModalScreen = false;
    AddProcess(this, false, false, true);
}

void CWidgetInterface::Hide() {
    RemoveProcess(this);
}

unsigned char CWidgetInterface::RunModal() {
    m_bModalScreen = true;
    HideBulle();
    // The screen may be destroyed during its own run: its destructor says so here, and nothing
    // of it is touched afterwards.
    bool destroyed = false;
    // A run may start inside another run of the same screen, so the outer frame's flag is kept and
    // put back at the end.
    bool* outer = m_pDestroyedDuringRun;
    m_pDestroyedDuringRun = &destroyed;
    // An error thrown out of the run (a template missing a widget) leaves the screen to its
    // owner: it must not keep the address of this frame's flag for its destructor to write.
    struct CRunEnd {
        CWidgetInterface* screen;
        const bool& destroyed;
        bool* outer;
        ~CRunEnd() {
            if (!destroyed) screen->m_pDestroyedDuringRun = outer;
        }
    } end{this, destroyed, outer};
    const unsigned char result = AddProcess(this, false, true, true);
    EndRollover();
    if (destroyed) return result;
    // Makes the next Begin reuse the tree. A run that throws does not get here, so the one after
    // it builds the tree afresh.
    m_bBegun = true;
    return result;
}

// Only records the outcome; it does not stop the caller, whose code goes on after this call.
void CWidgetInterface::EndModal(unsigned char result) {
    m_ModalResult = result;
    m_bModalDone = true;
}

CWidgetObjet* CWidgetInterface::FindWidget(int id) const {
    return m_pRoot ? m_pRoot->FindById(id) : nullptr;
}

CWidgetObjet* CWidgetInterface::FindWidgetByName(const char* name) const {
    return m_pRoot ? m_pRoot->FindByName(name) : nullptr;
}

void CWidgetInterface::AddWidget(CWidgetObjet* widget) {
    if (m_pRoot) m_pRoot->AddChild(widget);
}

// There is no root before Begin. The queries below then give empty values, and the setters do
// nothing.
CRect CWidgetInterface::GetRect() const {
    return m_pRoot ? m_pRoot->GetRect() : CRect();
}
int CWidgetInterface::GetWidth() const {
    return m_pRoot ? m_pRoot->GetWidth() : 0;
}
int CWidgetInterface::GetHeight() const {
    return m_pRoot ? m_pRoot->GetHeight() : 0;
}
CPoint CWidgetInterface::GetPosition() const {
    return m_pRoot ? m_pRoot->GetPosition() : CPoint();
}
void CWidgetInterface::SetSize(int width, int height) {
    if (m_pRoot) m_pRoot->SetSize(width, height);
}
void CWidgetInterface::MoveTo(CPoint point, bool centred) {
    if (m_pRoot) m_pRoot->MoveTo(point, centred);
}
void CWidgetInterface::SetBitmap(const char* name) {
    if (m_pRoot) m_pRoot->SetBitmap(name);
}
int CWidgetInterface::GetTileSize() const {
    return m_pRoot ? m_pRoot->GetTileSize() : 0;
}
CObjectList* CWidgetInterface::GetWidgets() const {
    return m_pRoot ? &m_pRoot->GetChildren() : nullptr;
}

void CWidgetInterface::Invalidate() {
    // The surface is cleared first and every widget marked after, so nothing drawn earlier shows
    // through where no widget paints now.
    if (m_pSurface) ClearImage(*m_pSurface, 0);
    if (m_pRoot) m_pRoot->InvalidateAll();
}

void CWidgetInterface::SetDisabled(bool on) {
    if (PointerProcess()) SetBusyCursor(on);
    m_bDisabled = on;
}

void CWidgetInterface::SetActive(bool active) {
    // m_bHidden is the opposite of active, so unequal values mean the screen is already in the
    // state asked for. Returning here keeps the steps of m_InputLock in pairs.
    if (m_bHidden != active) return;
    if (!active) {
        LeaveMouse();
        // Neither run nor drawn from here on, the screen would never see the pointer leave its
        // rollover widget, and the pointer would keep that widget's shape over nothing (a display
        // slid down under a resting pointer): the rollover ends as the screen goes.
        CWidgetObjet* rollover = GetWidgetState().m_pRollover;
        if (m_pRoot && rollover && rollover->GetRoot() == m_pRoot.get()) rollover->RolloverLeave();
        m_bSuspended = m_bHidden = true;
        ++m_InputLock;
    } else {
        m_bSuspended = m_bHidden = false;
        --m_InputLock;
        RefreshMouse();
        HideBulle();
    }
}

void CWidgetInterface::ReplayMouse() {
    // Sends the last known position again, so hover is worked out anew for widgets that may have
    // moved under a still pointer.
    if (m_pRoot) OnMouseMove(m_pRoot->GetMousePos().x, m_pRoot->GetMousePos().y, 0);
}

void CWidgetInterface::LeaveMouse() {
    if (!m_pRoot) return;
    const CPoint p = m_pRoot->GetMousePos();
    // Fakes a move away from the current spot: each coordinate loses 100 but does not go below
    // 100, so (300, 40) becomes (200, 100).
    OnMouseMove(p.x > 100 ? p.x - 100 : 100, p.y > 100 ? p.y - 100 : 100, 0);
}

void CWidgetInterface::RefreshMouse() {
    // Uses the pointer's own position, where ReplayMouse uses the last one the root was given.
    if (CMouse* mouse = PointerProcess()) OnMouseMove(mouse->m_X, mouse->m_Y, 0);
}

void CWidgetInterface::EndRollover() {
    if (CWidgetObjet* rollover = GetWidgetState().m_pRollover) rollover->RolloverLeave();
}

void CWidgetInterface::HideBulle() {
    if (CWidgetObjet* owner = GetWidgetState().m_pBulleOwner) owner->EndBulle();
}

void CWidgetInterface::SetRightToLeft(bool on) {
    if (on == m_bRightToLeft) return;
    m_bRightToLeft = on;
    if (m_pRoot) m_pRoot->SetRightToLeft(on);
}
