#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine3d/frame.h"
#include "foundation/string.h"

class CMesh;

// One bone of a skeleton: its frame (under its parent bone or the skeleton's root), its name,
// the scene node's skeleton-flag word and the mesh part placed at it (its box bounds the bone).
struct CBoneNode {
    CBoneNode(CFrame& parent, const char* name, int32_t skeletonFlag, CMesh* mesh)
        : m_Name(name ? name : ""), m_SkeletonFlag(skeletonFlag), m_pMesh(mesh) {
        m_Frame.SetParent(parent, false);
    }

    CFrame m_Frame;
    CString m_Name;
    int32_t m_Zero = 0;
    int32_t m_SkeletonFlag = 0;
    CMesh* m_pMesh = nullptr;
};

// A root frame and its bones in file order. Bones are held by pointer so their frames never
// move while children hang below them.
class CSkeleton {
public:
    CSkeleton() = default;
    CSkeleton(const CSkeleton&) = delete;
    CSkeleton& operator=(const CSkeleton&) = delete;

    // Appends a bone under the given frame (the root or an earlier bone).
    CBoneNode& AddBone(CFrame& parent, const char* name, int32_t skeletonFlag, CMesh* mesh);
    // Replaces this skeleton by a copy of the source: the root frame copied, each bone copied in
    // order and linked under the copy of its parent (found by position), keeping world
    // transforms.
    void CopyFrom(CSkeleton& source);
    void Clear() { m_Bones.clear(); }

    int GetBoneCount() const { return static_cast<int>(m_Bones.size()); }
    CBoneNode& GetBone(int index) { return *m_Bones[static_cast<size_t>(index)]; }
    // The bone whose name equals the text exactly, or null.
    CBoneNode* FindBone(const char* name);

    CFrame m_Root;

private:
    std::vector<std::unique_ptr<CBoneNode>> m_Bones;
};
