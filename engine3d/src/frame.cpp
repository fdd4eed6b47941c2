/*
 * Keeps a tree of coordinate frames under one root, each with a local rotation, position and scale
 * relative to its parent and a cached world transform. Changing a frame or its place in the tree
 * drops the cached worlds below it, and Recompute rebuilds a world on demand, parents first.
 * Getters and setters take a reference frame r and convert through world space unless r is the
 * frame itself or its parent. Code that reads the m_World fields must call UpdateWorld on that
 * frame first.
 */
#include "engine3d/frame.h"

#include <new>

#include "space_helpers.h"

namespace {

// A parent whose world scale is 0 is taken as scale 1 instead of dividing by zero.
float Reciprocal(float scale) {
    return 1.0f / ZeroToOne(scale);
}

} // namespace

CFrame& RootFrame() {
    // Never destroyed, so that frames in static objects can still unlink at exit.
    alignas(CFrame) static unsigned char storage[sizeof(CFrame)];
    // Built on first use, so a frame constructed during static initialisation in another source
    // file already finds its root.
    static CFrame* root = new (storage) CFrame(CFrame::RootTag{});
    return *root;
}

// The root starts valid because Recompute reads through m_pParent, which the root does not have.
CFrame::CFrame(RootTag) : m_Valid(1) {}

CFrame::CFrame() {
    Link(RootFrame());
}

CFrame::CFrame(CFrame& parent, const CVector3& position, const CQuat& orientation, float scale)
    : m_LocalRotation(orientation), m_LocalPosition(position), m_LocalScale(scale) {
    Link(parent);
}

// Linked before Assign runs, since Assign does nothing on a root and begins by unlinking. The copy
// becomes a sibling of the source and takes none of its children.
CFrame::CFrame(const CFrame& source) {
    if (source.IsRoot())
        Link(RootFrame());
    else
        Link(*source.m_pParent);
    Assign(source);
}

CFrame& CFrame::operator=(const CFrame& source) {
    Assign(source);
    return *this;
}

// Children move up to this frame's parent with their world transforms kept, so none is left
// pointing at a destroyed parent.
CFrame::~CFrame() {
    if (!m_pParent) return;
    ReparentChildren(*m_pParent);
    Unlink();
}

// Strict: a frame is not its own ancestor, so callers compare for equality separately.
bool CFrame::IsAncestorOf(const CFrame& frame) const {
    for (const CFrame* f = frame.m_pParent; f; f = f->m_pParent)
        if (f == this) return true;
    return false;
}

// Takes the source's parent and local transform, while this frame's own children stay attached and
// move with it. A source below this frame is refused, because linking under its parent would close
// a loop and the parent walks would not end. Copying the root gives an identity child of the root,
// as there can be no sibling of the root.
void CFrame::Assign(const CFrame& source) {
    if (IsRoot() || &source == this || IsAncestorOf(source)) return;
    Unlink();
    if (source.IsRoot()) {
        Link(RootFrame());
        m_LocalRotation.SetIdentity();
        m_LocalPosition.Clear();
        m_LocalScale = 1.0f;
    } else {
        Link(*source.m_pParent);
        m_LocalRotation = source.m_LocalRotation;
        m_LocalPosition = source.m_LocalPosition;
        m_LocalScale = source.m_LocalScale;
    }
    Invalidate();
}

void CFrame::SetParent(CFrame& parent, bool keepWorld) {
    if (IsRoot() || &parent == this || &parent == m_pParent || IsAncestorOf(parent)) return;
    // Must come before Unlink and Link, because RebaseTo reads the old parent through m_pParent.
    // Without keepWorld the local values stay and the world transform changes with the new parent.
    if (keepWorld) RebaseTo(parent);
    Unlink();
    Link(parent);
    Invalidate();
}

// Pushes the frame at the head of the parent's child list in constant time. An already linked
// frame has to be unlinked first, or its old neighbours would still point to it.
void CFrame::Link(CFrame& parent) {
    m_pParent = &parent;
    m_pPrevSibling = nullptr;
    m_pNextSibling = parent.m_pFirstChild;
    if (m_pNextSibling) m_pNextSibling->m_pPrevSibling = this;
    parent.m_pFirstChild = this;
}

// Leaves m_pParent as it was; callers that go on using the frame link it again straight away.
void CFrame::Unlink() {
    if (m_pParent && m_pParent->m_pFirstChild == this) m_pParent->m_pFirstChild = m_pNextSibling;
    if (m_pPrevSibling) m_pPrevSibling->m_pNextSibling = m_pNextSibling;
    if (m_pNextSibling) m_pNextSibling->m_pPrevSibling = m_pPrevSibling;
    m_pPrevSibling = nullptr;
    m_pNextSibling = nullptr;
}

void CFrame::ReparentChildren(CFrame& parent) {
    for (CFrame* child = m_pFirstChild; child;) {
        // Saved first, since SetParent relinks the child into the new parent's list and overwrites
        // its sibling pointer.
        CFrame* next = child->m_pNextSibling;
        child->SetParent(parent, true);
        child = next;
    }
}

// Rewrites the local transform so that the same world transform results under the new parent. With
// old parent scale 2, local scale 3 and new parent scale 4, the local scale becomes 6 / 4 = 1.5.
void CFrame::RebaseTo(CFrame& parent) {
    CFrame& p = *m_pParent;
    parent.UpdateWorld();
    p.UpdateWorld();
    m_LocalScale =
        ZeroToOne(ZeroToOne(p.m_WorldScale * m_LocalScale) / ZeroToOne(parent.m_WorldScale));
    m_LocalPosition =
        parent.m_WorldRotation.InvRotate(p.WorldPoint(m_LocalPosition).Sub(parent.m_WorldPosition))
            .Scale(Reciprocal(parent.m_WorldScale));
    m_LocalRotation = parent.m_WorldRotation.ConjugateMul(p.m_WorldRotation.Mul(m_LocalRotation));
}

void CFrame::Recompute() {
    CFrame& p = *m_pParent;
    // The root counts as identity, so local values are copied as they are; a scale of 0 survives
    // here, which is why later divisions go through Reciprocal or ZeroToOne.
    if (p.IsRoot()) {
        m_WorldRotation = m_LocalRotation;
        m_WorldPosition = m_LocalPosition;
        m_WorldScale = m_LocalScale;
    } else {
        p.UpdateWorld();
        m_WorldRotation = p.m_WorldRotation.Mul(m_LocalRotation);
        m_WorldPosition = p.WorldPoint(m_LocalPosition);
        m_WorldScale = ZeroToOne(m_LocalScale * p.m_WorldScale);
    }
    m_Valid = 1;
}

// The parent's world must be up to date; this does not refresh it.
CVector3 CFrame::ParentPoint(const CVector3& p) const {
    return m_pParent->WorldPoint(p);
}

void CFrame::InvalidateChildren(CFrame* first) {
    for (CFrame* f = first; f; f = f->m_pNextSibling) {
        // A frame becomes valid only after its parent has, so below an invalid frame nothing is
        // valid and the whole branch can be skipped.
        if (!f->m_Valid) continue;
        InvalidateChildren(f->m_pFirstChild);
        f->m_Valid = 0;
    }
}

CVector3 CFrame::GetPosition(CFrame& r) {
    if (IsRoot()) {
        if (r.IsRoot()) return m_LocalPosition;
        r.UpdateWorld();
        // The root's origin seen from r: the inverse of r's transform applied to the zero point.
        return r.m_WorldRotation.InvRotate(CVector3().Sub(r.m_WorldPosition))
            .Scale(Reciprocal(r.m_WorldScale));
    }
    if (&r == this) return {};
    if (&r == m_pParent) return m_LocalPosition;
    if (r.IsRoot()) {
        UpdateWorld();
        return m_WorldPosition;
    }
    r.UpdateWorld();
    m_pParent->UpdateWorld();
    return r.m_WorldRotation.InvRotate(ParentPoint(m_LocalPosition).Sub(r.m_WorldPosition))
        .Scale(Reciprocal(r.m_WorldScale));
}

CQuat CFrame::GetOrientation(CFrame& r) {
    if (IsRoot()) {
        if (r.IsRoot()) return {};
        r.UpdateWorld();
        return r.m_WorldRotation.Conjugate();
    }
    if (&r == this) return {};
    if (&r == m_pParent) return m_LocalRotation;
    if (r.IsRoot()) {
        UpdateWorld();
        return m_WorldRotation;
    }
    r.UpdateWorld();
    m_pParent->UpdateWorld();
    return r.m_WorldRotation.ConjugateMul(m_pParent->m_WorldRotation.Mul(m_LocalRotation));
}

float CFrame::GetScale(CFrame& r) {
    if (IsRoot()) {
        if (r.IsRoot()) return m_LocalScale;
        r.UpdateWorld();
        // With r at world scale 4, the root measures 0.25.
        return Reciprocal(r.m_WorldScale);
    }
    if (&r == this) return 1.0f;
    if (&r == m_pParent) return m_LocalScale;
    if (r.IsRoot()) {
        UpdateWorld();
        return m_WorldScale;
    }
    r.UpdateWorld();
    m_pParent->UpdateWorld();
    return ZeroToOne(ZeroToOne(m_pParent->m_WorldScale * m_LocalScale) / ZeroToOne(r.m_WorldScale));
}

// v is a point in r's space, taken to world and then into the parent's space. When r is this
// frame, v is measured from its present position along its own axes.
void CFrame::SetPosition(CFrame& r, const CVector3& v) {
    if (IsRoot()) return;
    CFrame& p = *m_pParent;
    if (&r == &p) {
        m_LocalPosition = v;
    } else {
        r.UpdateWorld();
        p.UpdateWorld();
        const CVector3 world = r.IsRoot() ? v : r.WorldPoint(v);
        m_LocalPosition = p.m_WorldRotation.InvRotate(world.Sub(p.m_WorldPosition))
                              .Scale(Reciprocal(p.m_WorldScale));
    }
    Invalidate();
}

void CFrame::Translate(CFrame& r, const CVector3& v) {
    if (IsRoot()) return;
    CFrame& p = *m_pParent;
    if (&r == &p) {
        m_LocalPosition = m_LocalPosition.Add(v);
        Invalidate();
        return;
    }
    if (&r == this) {
        UpdateWorld();
        // Subtracting the transformed origin cancels the translation and leaves v turned and
        // scaled into a world displacement. The call below cannot come back to this branch, as
        // this frame is not the root.
        const CVector3 d = WorldPoint(v).Sub(WorldPoint(CVector3()));
        Translate(RootFrame(), d);
        return;
    }
    r.UpdateWorld();
    p.UpdateWorld();
    const float inverse = Reciprocal(r.m_WorldScale);
    const CVector3 current =
        r.m_WorldRotation.InvRotate(ParentPoint(m_LocalPosition).Sub(r.m_WorldPosition))
            .Scale(inverse);
    const CVector3 world = r.WorldPoint(current.Add(v));
    m_LocalPosition =
        p.m_WorldRotation.InvRotate(world.Sub(p.m_WorldPosition)).Scale(Reciprocal(p.m_WorldScale));
    Invalidate();
}

void CFrame::SetOrientation(CFrame& r, const CQuat& rotation) {
    if (IsRoot()) return;
    CFrame& p = *m_pParent;
    if (&r == &p) {
        m_LocalRotation = rotation;
    } else {
        r.UpdateWorld();
        p.UpdateWorld();
        m_LocalRotation =
            p.m_WorldRotation.ConjugateMul(r.IsRoot() ? rotation : r.m_WorldRotation.Mul(rotation));
    }
    Invalidate();
}

// Turns the frame in place about r's axes; the local position is untouched. Multiplying on the
// left turns about the parent's axes, on the right about the frame's own.
void CFrame::Rotate(CFrame& r, const CQuat& rotation) {
    if (IsRoot()) return;
    CFrame& p = *m_pParent;
    if (&r == &p) {
        m_LocalRotation = rotation.Mul(m_LocalRotation);
    } else if (&r == this) {
        m_LocalRotation = m_LocalRotation.Mul(rotation);
    } else {
        r.UpdateWorld();
        p.UpdateWorld();
        const CQuat world = p.m_WorldRotation.Mul(m_LocalRotation);
        // Expresses the world rotation in r's space, applies the turn there and returns to world.
        const CQuat turned =
            r.m_WorldRotation.Mul(rotation.Mul(r.m_WorldRotation.ConjugateMul(world)));
        m_LocalRotation = p.m_WorldRotation.ConjugateMul(turned);
    }
    Invalidate();
}

void CFrame::SetScale(CFrame& r, float k) {
    if (IsRoot()) return;
    CFrame& p = *m_pParent;
    if (&r == &p) {
        m_LocalScale = k;
    } else {
        r.UpdateWorld();
        p.UpdateWorld();
        // With r at world scale 2 and k = 5 the world scale is 10; under a parent of scale 4 the
        // local scale becomes 2.5.
        const float world = r.IsRoot() ? k : ZeroToOne(r.m_WorldScale * k);
        m_LocalScale = ZeroToOne(world / ZeroToOne(p.m_WorldScale));
    }
    Invalidate();
}
