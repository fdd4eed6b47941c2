#pragma once

#include <cstdint>

#include "engine3d/quat.h"
#include "engine3d/vector3.h"

// A node of the one tree of transforms whose top, the root frame, stands for world space. The
// frame keeps its transform relative to its parent and caches the one relative to the root,
// recomputed lazily on the first read after a change. Every query and change names the reference
// frame its value is expressed in.
class CFrame {
public:
    CFrame();
    CFrame(CFrame& parent, const CVector3& position, const CQuat& orientation, float scale);
    // Not valid afterwards; linked beside the source (see Assign).
    CFrame(const CFrame& source);
    CFrame& operator=(const CFrame& source);
    // Gives the children to the parent, keeping their world transforms.
    ~CFrame();

    // Becomes the source's sibling with its local transform (the identity under the root when
    // the source is the root); keeps its own children.
    void Assign(const CFrame& source);

    // Moving under the frame itself or one of its descendants is refused: it would close a loop.
    void SetParent(CFrame& parent, bool keepWorld);
    void Link(CFrame& parent);
    void Unlink();
    void ReparentChildren(CFrame& parent);
    void RebaseTo(CFrame& parent);

    CVector3 GetPosition(CFrame& reference);
    CQuat GetOrientation(CFrame& reference);
    float GetScale(CFrame& reference);

    void SetPosition(CFrame& reference, const CVector3& position);
    void Translate(CFrame& reference, const CVector3& displacement);
    void SetOrientation(CFrame& reference, const CQuat& rotation);
    void Rotate(CFrame& reference, const CQuat& rotation);
    void SetScale(CFrame& reference, float scale);

    void UpdateWorld() {
        if (!m_Valid) Recompute();
    }
    static void InvalidateChildren(CFrame* first);

    bool IsRoot() const { return m_pParent == nullptr; }
    bool IsValid() const { return m_Valid != 0; }
    bool IsAncestorOf(const CFrame& frame) const;
    CFrame* GetParent() const { return m_pParent; }
    CFrame* GetFirstChild() const { return m_pFirstChild; }
    CFrame* GetNextSibling() const { return m_pNextSibling; }
    CFrame* GetPrevSibling() const { return m_pPrevSibling; }

    const CQuat& GetLocalRotation() const { return m_LocalRotation; }
    const CVector3& GetLocalPosition() const { return m_LocalPosition; }
    float GetLocalScale() const { return m_LocalScale; }
    // Current only after UpdateWorld.
    const CQuat& GetWorldRotation() const { return m_WorldRotation; }
    const CVector3& GetWorldPosition() const { return m_WorldPosition; }
    float GetWorldScale() const { return m_WorldScale; }

    // The point p of this frame in root coordinates; the world transform must be current.
    CVector3 WorldPoint(const CVector3& p) const {
        return m_WorldPosition.Add(m_WorldRotation.Rotate(p.Scale(m_WorldScale)));
    }

private:
    struct RootTag {};
    explicit CFrame(RootTag);
    friend CFrame& RootFrame();

    void Invalidate() {
        if (m_Valid) {
            InvalidateChildren(m_pFirstChild);
            m_Valid = 0;
        }
    }
    void Recompute();
    // Root coordinates of the local position (the parent must be current).
    CVector3 ParentPoint(const CVector3& p) const;

    CQuat m_LocalRotation;
    CVector3 m_LocalPosition;
    float m_LocalScale = 1.0f;
    CQuat m_WorldRotation;
    CVector3 m_WorldPosition;
    float m_WorldScale = 1.0f;
    CFrame* m_pParent = nullptr;
    uint8_t m_Valid = 0;
    CFrame* m_pFirstChild = nullptr;
    CFrame* m_pPrevSibling = nullptr;
    CFrame* m_pNextSibling = nullptr;
};

// The root frame: world space. It exists from first use to the end of the program.
CFrame& RootFrame();
