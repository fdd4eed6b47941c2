/*
 * Keeps a tree of widgets and carries input, ticks and drawing through it. Input walks from a
 * widget down to its children until one reports the event as handled, while events and dirty marks
 * travel up. Drawing has an image pass and a text pass, each with its own dirty flag: Redraw
 * erases and repaints what changed. The widgets share one state holding focus, rollover and
 * tooltip owner, and a dying widget must be cleared from it. Deletions asked for while a handler
 * runs wait until the outermost handler returns, so a widget can remove itself from inside its own
 * callback.
 */
#include "widgets/widget.h"

#include "foundation/errors.h"
#include "foundation/task.h"
#include "gfx2d/image.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_list.h"
#include "gfx2d/text_draw.h"
#include "widgets/toolkit.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

// Counts the CHandlerScope objects now alive. Above zero, some widget method is still on the
// stack, so freeing a widget could pull the object out from under it.
int g_HandlerDepth = 0;
// Widgets deleted under a running handler, freed when the outermost one returns.
std::vector<CWidgetObjet*> g_Graveyard;
// Actions queued by AfterHandlers, run in the order they were added, after the graveyard has been
// emptied.
std::vector<std::function<void()>> g_AfterHandlers;

CWidgetObjet* AsWidget(CNamedObject* node) {
    return static_cast<CWidgetObjet*>(node);
}

// Climbs from widget towards the root, so top counts as part of its own subtree and a null widget
// gives false.
bool InSubtree(const CWidgetObjet* widget, const CWidgetObjet* top) {
    for (const CWidgetObjet* w = widget; w; w = w->GetParentWidget()) {
        if (w == top) return true;
        if (w->IsRoot()) break;
    }
    return false;
}

void Widen(CRect& bounds, const CRect& other) {
    bounds.left = std::min(bounds.left, other.left);
    bounds.top = std::min(bounds.top, other.top);
    bounds.right = std::max(bounds.right, other.right);
    bounds.bottom = std::max(bounds.bottom, other.bottom);
}

// Both far edges belong to the rectangle, as in HitTest: 0..9 covers ten pixels.
bool InRect(const CRect& rect, CPoint point) {
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y &&
           point.y <= rect.bottom;
}

// Each widget starts as its own root, so joining a tree means rewriting the root pointer through
// the entire subtree.
void SetRootOfTree(CWidgetObjet* widget, CWidgetObjet* root) {
    widget->SetRoot(root);
    for (CNamedObject* node : widget->GetChildren()) SetRootOfTree(AsWidget(node), root);
}

} // namespace

CEventHandler::~CEventHandler() = default;

// Passes the event up the chain of parent handlers. When nobody overrides it, the end of the chain
// answers true.
bool CEventHandler::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    return m_pParentHandler ? m_pParentHandler->OnEvent(sender, type, a, b) : true;
}

// Packs an opaque ARGB value. Components above 255 are capped, and negative ones become huge when
// made unsigned, so they end at 255 too: (300, -1, 16) gives 0xFFFFFF10.
uint32_t WidgetColour(int red, int green, int blue) {
    auto component = [](int value) {
        const auto v = static_cast<uint32_t>(value);
        return v > 255 ? 255u : v;
    };
    return 0xFF000000u | component(red) << 16 | component(green) << 8 | component(blue);
}

CWidgetObjet::CHandlerScope::CHandlerScope() {
    ++g_HandlerDepth;
}

// Only the outermost scope with work waiting goes on to flush; a nested one just lowers the count.
CWidgetObjet::CHandlerScope::~CHandlerScope() {
    if (g_HandlerDepth > 1 || (g_Graveyard.empty() && g_AfterHandlers.empty())) {
        --g_HandlerDepth;
        return;
    }
    // The queues are swapped into locals first, because destructors and actions may open scopes of
    // their own or queue more work, which would change the vectors during the loops.
    std::vector<CWidgetObjet*> dead;
    dead.swap(g_Graveyard);
    std::vector<std::function<void()>> actions;
    actions.swap(g_AfterHandlers);
    // The count must reach zero before the deletes, since the widget destructor asserts that no
    // handler is running.
    --g_HandlerDepth;
    for (CWidgetObjet* widget : dead) delete widget;
    // Actions run after the deletes, so an action must not use a widget disposed of in the same
    // handler.
    for (auto& action : actions) action();
}

// Runs the action at once when no handler is active, otherwise when the outermost scope closes.
// Callers can't rely on it having run by the time this returns.
void CWidgetObjet::AfterHandlers(std::function<void()> action) {
    if (g_HandlerDepth > 0) {
        g_AfterHandlers.push_back(std::move(action));
    } else {
        action();
    }
}

bool CWidgetObjet::IsHandlerRunning() {
    return g_HandlerDepth > 0;
}

// Takes over ownership. Under a handler the widget stays readable until the outermost scope ends,
// and it must be handed over just once, as a second entry in the graveyard would be deleted again.
void CWidgetObjet::Dispose(CWidgetObjet* widget) {
    if (!widget) return;
    if (g_HandlerDepth > 0) {
        g_Graveyard.push_back(widget);
    } else {
        delete widget;
    }
}

// A new widget is its own root until AddChild places it in a tree, and it takes an id from the
// shared counter, which Place can replace later.
CWidgetObjet::CWidgetObjet(CSndBank* soundBank)
    : CNamedObject(nullptr, GetWidgetState().m_NextId++, 0), m_pRoot(this), m_pSoundBank(soundBank),
      m_bRightToLeft(GetWidgetToolkit().m_bRightToLeft) {
    m_pSprites = std::make_unique<CSpriteList>(GetWidgetToolkit().m_SpriteDir.c_str(),
                                               GetScreenPixelFormat());
}

CWidgetObjet::~CWidgetObjet() {
    assert(g_HandlerDepth == 0 && "a widget freed under a running handler");
    CWidgetState& state = GetWidgetState();
    if (state.m_pBulleOwner == this) EndBulle();
    m_pTextDraw.reset();
    // KillFocus does nothing while the focus is locked; ReleaseFocus then lifts the lock and
    // clears the focus, so both cases are covered.
    if (HasFocus()) {
        KillFocus();
        ReleaseFocus();
    }
    // Whatever way the widget goes, no toolkit global may keep pointing at it.
    ForgetGlobals();
    m_pSprites.reset();
    // The children list deletes the children after this body.
}

// Clears the shared pointers without sending events or calling handlers, unlike RolloverLeave, so
// it can be used on a widget that has already left the tree.
void CWidgetObjet::ForgetGlobals() {
    CWidgetState& state = GetWidgetState();
    if (state.m_pRollover == this) state.m_pRollover = nullptr;
    if (state.m_pBulleOwner == this) {
        state.m_pBulleOwner = nullptr;
        state.m_bBulleArmed = false;
        HideBulleBox();
    }
    if (state.m_pFocus == this) {
        state.m_pFocus = nullptr;
        state.m_bFocusLock = false;
    }
}

// The scope keeps the sender alive while handlers further up run, even if one of them disposes of
// it.
bool CWidgetObjet::OnEvent(CWidgetObjet* sender, int type, int a, int b) {
    CHandlerScope scope;
    return CEventHandler::OnEvent(sender, type, a, b);
}

CWidgetObjet* CWidgetObjet::GetParentWidget() const {
    if (IsRoot() || !GetParent()) return nullptr;
    return dynamic_cast<CWidgetObjet*>(GetParent());
}

// Tree.

void CWidgetObjet::AddChild(CWidgetObjet* child) {
    if (!child) return;
    // Leaving the old parent first keeps a widget from being in two children lists at once.
    if (CWidgetObjet* parent = child->GetParentWidget()) parent->RemoveChild(child);
    child->SetParent(this);
    SetRootOfTree(child, m_pRoot);
    m_Children.Insert(child);
    RecomputeBounds();
}

void CWidgetObjet::RemoveChild(CWidgetObjet* child) {
    // A widget that isn't a direct child is ignored. On success the child is only detached: the
    // caller owns it from here.
    if (!child || !m_Children.Contains(child)) return;
    m_Children.Remove(child);
    RecomputeBounds();
    child->SetParent(nullptr);
}

// Ends the rollover, detaches the child, clears shared pointers across its subtree, then frees it
// or queues it. The order matters because the leave event needs the parent chain, and a queued
// widget must not keep the focus or tooltip in the meantime.
void CWidgetObjet::DeleteChild(CWidgetObjet* child) {
    if (!child || !m_Children.Contains(child)) return;
    CWidgetState& state = GetWidgetState();
    if (state.m_pRollover == child) child->RolloverLeave();
    // A rollover widget deeper in the subtree leaves too, while its chain still reaches the
    // screen.
    if (state.m_pRollover && InSubtree(state.m_pRollover, child))
        state.m_pRollover->RolloverLeave();
    RemoveChild(child);
    // The subtree is out of the tree from now on, even when it is freed later.
    struct Forget {
        static void Tree(CWidgetObjet* widget) {
            widget->ForgetGlobals();
            for (CNamedObject* node : widget->GetChildren()) Tree(AsWidget(node));
        }
    };
    Forget::Tree(child);
    Dispose(child);
    InvalidateAll();
}

// Marks the widget instead of removing it. Its parent's partial Redraw takes it out of the list
// after erasing its area, and until then the parent's Update skips it.
void CWidgetObjet::DeleteLater() {
    if (GetWidgetState().m_pRollover == this) RolloverLeave();
    if (GetParentWidget()) Hide();
    m_bPendingDeletion = true;
}

// Searches depth first with the widget itself before its children, so with duplicate ids the first
// one in tree order wins.
CWidgetObjet* CWidgetObjet::FindById(int id) {
    if (GetId() == id) return this;
    for (CNamedObject* node : m_Children) {
        if (CWidgetObjet* found = AsWidget(node)->FindById(id)) return found;
    }
    return nullptr;
}

CWidgetObjet* CWidgetObjet::FindByName(const char* name) {
    // A widget without a name is treated as named "", while a null search name matches nothing.
    const char* own = GetName() ? GetName() : "";
    if (name && std::string_view(own) == name) return this;
    for (CNamedObject* node : m_Children) {
        if (CWidgetObjet* found = AsWidget(node)->FindByName(name)) return found;
    }
    return nullptr;
}

// Geometry.

void CWidgetObjet::Place(const char* name, int id, int x, int y, int width, int height) {
    SetName(name);
    SetId(id);
    m_Rect = CRect(0, 0, width - 1, height - 1);
    CPoint point{x, y};
    if (const CWidgetObjet* parent = GetParentWidget()) {
        point.x += parent->m_Rect.left;
        point.y += parent->m_Rect.top;
    }
    SetPosition(point);
}

// Right and bottom are inclusive, hence the minus one.
void CWidgetObjet::SetPosition(CPoint point) {
    const int width = GetWidth();
    const int height = GetHeight();
    m_Rect = CRect(point.x, point.y, point.x + width - 1, point.y + height - 1);
}

CPoint CWidgetObjet::GetCentre() const {
    return {(m_Rect.left + m_Rect.right) / 2, (m_Rect.top + m_Rect.bottom) / 2};
}

CRect CWidgetObjet::GetRectOffset(int dl, int dt, int dr, int db) const {
    return CRect(m_Rect.left + dl, m_Rect.top + dt, m_Rect.right + dr, m_Rect.bottom + db);
}

bool CWidgetObjet::HitTest(CPoint point) const {
    return m_Rect.left <= point.x && point.x <= m_Rect.right && m_Rect.top <= point.y &&
           point.y <= m_Rect.bottom;
}

CPoint CWidgetObjet::GetMousePosInParent() const {
    const CWidgetObjet* parent = GetParentWidget();
    return ToLocal(parent, m_LastPointer);
}

// Without a widget the point comes back unchanged, which lets GetMousePosInParent work on a root.
CPoint CWidgetObjet::ToLocal(const CWidgetObjet* widget, CPoint point) {
    if (!widget) return point;
    return {point.x - widget->m_Rect.left, point.y - widget->m_Rect.top};
}

CPoint CWidgetObjet::ToParent(const CWidgetObjet* widget, CPoint point) {
    if (!widget) return point;
    return {point.x + widget->m_Rect.left, point.y + widget->m_Rect.top};
}

void CWidgetObjet::MoveBy(CPoint delta) {
    // A root is marked for a full redraw here, as it has no parent that could erase the place it
    // left.
    if (IsRoot()) InvalidateAll();
    // Tells the parent's Redraw to erase m_OldBounds, the area where the widget was last drawn.
    m_bMoved = true;
    // The rectangle moves before the sprites, because MoveSprites takes its clip from m_Rect.
    SetPosition({m_Rect.left + delta.x, m_Rect.top + delta.y});
    MoveSprites(delta);
    MoveText(delta);
}

void CWidgetObjet::MoveTreeBy(CPoint delta) {
    MoveBy(delta);
    for (CNamedObject* node : m_Children) AsWidget(node)->MoveTreeBy(delta);
    // Comes after the children have moved, because bounds are built from the children's stored
    // bounds.
    UpdateBounds();
}

void CWidgetObjet::MoveTo(CPoint point, bool centred) {
    CPoint delta{point.x - m_Rect.left, point.y - m_Rect.top};
    if (centred) {
        // Shifts by half the size so the point becomes the middle: a widget 40 wide sent to x 100
        // gets its left edge at 80.
        delta.x -= GetWidth() / 2;
        delta.y -= GetHeight() / 2;
    }
    if (delta.x != 0 || delta.y != 0) MoveTreeBy(delta);
}

void CWidgetObjet::MoveInRoot(CPoint point, bool centred) {
    MoveTo({point.x + m_pRoot->m_Rect.left, point.y + m_pRoot->m_Rect.top}, centred);
}

// Rebuilds the bounds here and then up through the ancestors, stopping at the root or at a widget
// its parent doesn't count. With a rectangle of 0..99 and a counted child reaching 120, the right
// bound becomes 120. It trusts the children's m_Bounds, so changes below must be settled first.
void CWidgetObjet::RecomputeBounds() {
    for (CWidgetObjet* widget = this; widget;) {
        widget->m_Bounds = widget->m_Rect;
        for (CNamedObject* node : widget->m_Children) {
            const CWidgetObjet* child = AsWidget(node);
            if (child->m_bInParentBounds) Widen(widget->m_Bounds, child->m_Bounds);
        }
        if (widget->IsRoot() || !widget->m_bInParentBounds) break;
        widget = widget->GetParentWidget();
    }
}

void CWidgetObjet::UpdateBounds() {
    RecomputeBounds();
    Invalidate();
}

// Visibility, enabling, focus.

void CWidgetObjet::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    // Children go first, so hidden children are handled before their parent. Because of the test
    // above, a widget already in the wanted state doesn't pass the call on.
    for (CNamedObject* node : m_Children) AsWidget(node)->SetVisible(visible);
    if (!visible && GetWidgetState().m_pRollover == this) RolloverLeave();
    // The pointer may rest where the widget was: no move would end its tooltip.
    if (!visible && GetWidgetState().m_pBulleOwner == this) EndBulle();
    // Invalidate ignores hidden widgets. Showing this one for the length of the call lets a widget
    // being hidden mark its parents, so its area gets repainted.
    m_bVisible = true;
    Invalidate();
    m_bVisible = visible;
}

void CWidgetObjet::SetEnabled(bool on) {
    m_bEnabled = on;
    // A widget that may show its tooltip while disabled keeps it open.
    if (!on && !m_bBulleWhenDisabled && GetWidgetState().m_pBulleOwner == this) EndBulle();
    for (CNamedObject* node : m_Children) AsWidget(node)->SetEnabled(on);
    Invalidate();
}

void CWidgetObjet::SetFocus() {
    CWidgetState& state = GetWidgetState();
    // While ForceFocus holds the lock, requests from other widgets are dropped.
    if (state.m_bFocusLock) return;
    if (state.m_pFocus) state.m_pFocus->KillFocus();
    state.m_pFocus = this;
}

void CWidgetObjet::KillFocus() {
    CWidgetState& state = GetWidgetState();
    if (!state.m_bFocusLock) state.m_pFocus = nullptr;
}

bool CWidgetObjet::HasFocus() const {
    return GetWidgetState().m_pFocus == this;
}

void CWidgetObjet::ForceFocus() {
    // The lock is lifted just long enough for SetFocus to work, so this can take over even a
    // locked focus. ReleaseFocus undoes it.
    GetWidgetState().m_bFocusLock = false;
    SetFocus();
    GetWidgetState().m_bFocusLock = true;
}

void CWidgetObjet::ReleaseFocus() {
    CWidgetState& state = GetWidgetState();
    if (!state.m_bFocusLock) return;
    state.m_bFocusLock = false;
    KillFocus();
}

void CWidgetObjet::SetHoverEnabled(bool tooltips, bool rollover) {
    GetWidgetState().m_bTooltipsProcessed = tooltips;
    GetWidgetState().m_bRolloverProcessed = rollover;
}

// Input.

template <typename Call> bool CWidgetObjet::RouteToChildren(Call call, bool leftRelease) {
    CHandlerScope scope;
    if (!m_bEnabled || !m_bVisible) return false;
    // Focus is taken on the way down, so a deeper hovered widget that the release reaches takes it
    // over from its parent.
    if (leftRelease && m_bHovered) SetFocus();
    for (CNamedObject* node = m_Children.GetHead(); node;) {
        // Fetched before the call, as the handler may take this child out of the list.
        CNamedObject* next = node->GetNext();
        CWidgetObjet* child = AsWidget(node);
        // A left release also reaches a child whose own children lie under the pointer outside
        // its rectangle (a slider's step buttons, a list's scroll bar, a tab row): they could
        // never be clicked otherwise. Only hovered widgets take the focus.
        const bool reaches =
            !leftRelease || child->m_bHovered ||
            (child->m_Bounds != child->m_Rect && InRect(child->m_Bounds, child->m_LastPointer));
        if (child->m_bEnabled && child->m_bVisible && reaches) {
            if (leftRelease && child->m_bHovered) child->SetFocus();
            if (call(child)) return true;
        }
        // A handler may have taken the next child out of this list.
        if (next && !m_Children.Contains(next)) break;
        node = next;
    }
    return false;
}

bool CWidgetObjet::OnKeyUp(int key, int character, int modifiers) {
    return RouteToChildren([&](CWidgetObjet* c) { return c->OnKeyUp(key, character, modifiers); },
                           false);
}

bool CWidgetObjet::OnKeyDown(int key, int character, int modifiers) {
    return RouteToChildren([&](CWidgetObjet* c) { return c->OnKeyDown(key, character, modifiers); },
                           false);
}

bool CWidgetObjet::OnLButtonDown(int x, int y, int modifiers) {
    return RouteToChildren([&](CWidgetObjet* c) { return c->OnLButtonDown(x, y, modifiers); },
                           false);
}

bool CWidgetObjet::OnMButtonDown(int x, int y, int modifiers) {
    return RouteToChildren([&](CWidgetObjet* c) { return c->OnMButtonDown(x, y, modifiers); },
                           false);
}

bool CWidgetObjet::OnRButtonDown(int x, int y, int modifiers) {
    return RouteToChildren([&](CWidgetObjet* c) { return c->OnRButtonDown(x, y, modifiers); },
                           false);
}

bool CWidgetObjet::OnLButtonUp(int x, int y, int modifiers) {
    // The one event routed with leftRelease set: it goes to hovered children and can move the
    // focus, whereas the others reach any visible, enabled child.
    return RouteToChildren([&](CWidgetObjet* c) { return c->OnLButtonUp(x, y, modifiers); }, true);
}

bool CWidgetObjet::OnMButtonUp(int x, int y, int modifiers) {
    return RouteToChildren([&](CWidgetObjet* c) { return c->OnMButtonUp(x, y, modifiers); }, false);
}

bool CWidgetObjet::OnRButtonUp(int x, int y, int modifiers) {
    return RouteToChildren([&](CWidgetObjet* c) { return c->OnRButtonUp(x, y, modifiers); }, false);
}

// Refreshes hover and pointer position even in hidden or disabled widgets, so those are up to date
// when the widget comes back. A child returning true ends the walk, and later siblings keep their
// previous hover state.
bool CWidgetObjet::OnMouseMove(int x, int y, int modifiers) {
    CHandlerScope scope;
    m_bHovered = HitTest({x, y});
    m_LastPointer = {x, y};
    if (m_bBulle) {
        CWidgetState& state = GetWidgetState();
        const bool may = m_bEnabled || m_bBulleWhenDisabled;
        if (state.m_pBulleOwner == this) {
            if (!m_bHovered || !m_bVisible || !may) EndBulle();
        } else if (m_bHovered && m_bVisible && may) {
            // Each move over the widget restarts the wait, so the tooltip opens once the pointer
            // rests: moves at 10.0 and 10.3 with a delay of 0.5 open it from 10.8 on.
            state.m_BulleStart = GetClockTime();
            state.m_bBulleArmed = true;
        }
    }
    for (CNamedObject* node = m_Children.GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        if (AsWidget(node)->OnMouseMove(x, y, modifiers)) return true;
        if (next && !m_Children.Contains(next)) break;
        node = next;
    }
    return false;
}

// Runs the tooltip and rollover checks from hover flags set by OnMouseMove, then the children.
// Animated widgets are marked dirty on each tick so their next frame gets drawn.
void CWidgetObjet::Update() {
    CHandlerScope scope;
    const CWidgetState& state = GetWidgetState();
    if (state.m_bTooltipsProcessed) BulleTick();
    if (state.m_bRolloverProcessed) RolloverTick();
    if (m_bAnimating) Invalidate();
    for (CNamedObject* node = m_Children.GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        CWidgetObjet* child = AsWidget(node);
        if (!child->m_bPendingDeletion) child->Update();
        if (next && !m_Children.Contains(next)) break;
        node = next;
    }
}

void CWidgetObjet::Layout() {
    // A text widget without a size takes that of its text. This has to come before PlaceText,
    // which centres the text within the width and height.
    if (m_bHasText) {
        if (GetWidth() <= 0) SetWidth(m_TextWidth);
        if (GetHeight() <= 0) SetHeight(m_TextHeight);
    }
    PlaceText();
    for (CNamedObject* node : m_Children) AsWidget(node)->Layout();
    RecomputeBounds();
}

void CWidgetObjet::DrawContent(CImage*, HDC, int) {}

// Drawing.

void CWidgetObjet::Invalidate() {
    if (!m_bVisible) return;
    for (CWidgetObjet* widget = this;;) {
        if (widget->m_bDirtyImage && widget->m_bDirtyText) return;
        widget->m_bDirtyImage = widget->m_bDirtyText = true;
        CWidgetObjet* parent = widget->GetParentWidget();
        if (!parent) return;
        if (parent->m_bDirtyImage && parent->m_bDirtyText) return;
        if (!parent->m_bVisible) return;
        widget = parent;
    }
}

// Makes the next Redraw repaint the background and the whole subtree instead of just the dirty
// children.
void CWidgetObjet::InvalidateAll() {
    m_bFullRedrawImage = m_bFullRedrawText = true;
    Invalidate();
}

// Repaints one pass. A full redraw paints background and tree together; a partial one first erases
// under the changed children, then draws them, so erasing one child can't wipe out a neighbour
// drawn just before. Children awaiting deletion leave in the partial path.
void CWidgetObjet::Redraw(CImage* image, HDC dc, int pass) {
    if (m_bFullRedrawImage && pass == kImagePass) {
        RedrawBackground(image, dc, pass, m_Rect);
        DrawTree(image, dc, pass);
        m_bFullRedrawImage = false;
        SetDirty(pass, false);
        return;
    }
    if (m_bFullRedrawText && pass == kTextPass) {
        RedrawBackground(image, dc, pass, m_Rect);
        DrawTree(image, dc, pass);
        m_bFullRedrawText = false;
        SetDirty(pass, false);
        return;
    }
    if (!IsDirty(pass)) return;
    for (CNamedObject* node = m_Children.GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        CWidgetObjet* child = AsWidget(node);
        // A child erased where it was is drawn again where it is, words and all, though nothing
        // else of it changed: a screen moved whole leaves every child moved, and the next
        // partial redraw would erase them for good.
        if (child->m_bMoved) {
            child->SetDirty(kImagePass, true);
            child->SetDirty(kTextPass, true);
        }
        if (child->IsDirty(pass)) RedrawBackground(image, dc, pass, child->m_Bounds);
        if (child->m_bMoved) {
            // The flag is cleared by the first pass that sees it; the dirty marks set above still
            // make the other pass redraw the child.
            child->m_bMoved = false;
            RedrawBackground(image, dc, pass, child->m_OldBounds);
        }
        // Comes after the erasing, which still needs the child's bounds.
        if (child->m_bPendingDeletion) {
            m_Children.Remove(child);
            child->SetParent(nullptr);
            child->ForgetGlobals();
            Dispose(child);
        }
        node = next;
    }
    for (CNamedObject* node = m_Children.GetHead(); node;) {
        CNamedObject* next = node->GetNext();
        CWidgetObjet* child = AsWidget(node);
        if (child->IsDirty(pass)) child->DrawTree(image, dc, pass);
        node = next;
    }
    SetDirty(pass, false);
}

// Paints the widget and then its children in list order, so children lie on top and later siblings
// cover earlier ones. A hidden widget draws nothing but still loses its dirty mark.
void CWidgetObjet::DrawTree(CImage* image, HDC dc, int pass) {
    if (m_bVisible) {
        if (pass == kImagePass && image) {
            DrawSprites(*image);
            if (m_bBorder) DrawBorder(*image);
            // Remembers where the pixels went, for erasing after a later move.
            m_OldBounds = m_Bounds;
        } else if (pass == kTextPass && m_pTextDraw && dc) {
            m_pTextDraw->Draw(dc);
        }
        DrawContent(image, dc, pass);
        for (CNamedObject* node : m_Children) AsWidget(node)->DrawTree(image, dc, pass);
    }
    SetDirty(pass, false);
}

void CWidgetObjet::DrawBorder(CImage& image) {
    // Each turn draws a ring one pixel further out, starting on the edge itself: width 2 around
    // 10..19 draws 10..19 and then 9..20. Anything beyond the first ring lies outside m_Rect.
    for (int i = 0; i < m_BorderWidth; ++i) {
        const int left = m_Rect.left - i, right = m_Rect.right + i;
        const int top = m_Rect.top - i, bottom = m_Rect.bottom + i;
        if (top != bottom) {
            VLine16(image, m_BorderColour, top, bottom, right);
            VLine16(image, m_BorderColour, top, bottom, left);
        }
        if (left != right) {
            HLine16(image, m_BorderColour, left, right, top);
            HLine16(image, m_BorderColour, left, right, bottom);
        }
    }
}

// Restores the background inside rect by drawing this widget's own pictures clipped to it. The
// text pass has nothing to restore.
void CWidgetObjet::RedrawBackground(CImage* image, HDC, int pass, const CRect& rect) {
    if (pass != kImagePass || !image) return;
    // Sprite clips exclude their right and bottom edges, while widget rectangles include them.
    const CRect clip(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    if (!m_bPatterns) {
        if (!m_pBitmap) return;
        m_pBitmap->m_Clip = clip;
        DrawSprites(*image);
        return;
    }
    for (CSprite* sprite : m_pPatterns) {
        if (sprite) sprite->m_Clip = clip;
    }
    DrawPatternFrame(*image, clip);
}

// Lays out nine tiles: 0 to 3 are the corners clockwise from top left, 4 left, 5 top, 6 right, 7
// bottom, 8 the middle. With tile 16, three columns and left 100, the right edge tiles start at
// 100 + 4 * 16 = 164. A missing tile leaves a gap.
void CWidgetObjet::DrawPatternFrame(CImage& image, const CRect&) {
    // Without a top-left picture of some height there are no tiles to lay out.
    if (m_TileSize <= 0) return;
    const int t = m_TileSize;
    const int x0 = m_Rect.left, y0 = m_Rect.top;
    const int xr = x0 + (m_PatternColumns + 1) * t;
    const int yb = y0 + (m_PatternRows + 1) * t;
    auto put = [&](int index, int x, int y) {
        CSprite* sprite = m_pPatterns[index];
        if (!sprite) return;
        sprite->m_X = x;
        sprite->m_Y = y;
        sprite->m_Unplaced = false;
        sprite->Draw(image);
    };
    put(0, x0, y0);
    put(1, xr, y0);
    put(2, xr, yb);
    put(3, x0, yb);
    for (int i = 1; i <= m_PatternRows; ++i) {
        put(4, x0, y0 + i * t);
        put(6, xr, y0 + i * t);
    }
    for (int i = 1; i <= m_PatternColumns; ++i) {
        put(5, x0 + i * t, y0);
        put(7, x0 + i * t, yb);
    }
    for (int i = 1; i <= m_PatternColumns; ++i) {
        for (int j = 1; j <= m_PatternRows; ++j) put(8, x0 + i * t, y0 + j * t);
    }
}
