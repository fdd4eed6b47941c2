/*
 * Keeps a list of bones, each with a frame that hangs under the skeleton's root or another bone,
 * and copies whole hierarchies from one skeleton to another.
 */
#include "entities/skeleton.h"

#include <cstring>

// Bones are held by pointer, so the returned reference survives later additions; CopyFrom destroys
// them.
CBoneNode& CSkeleton::AddBone(CFrame& parent, const char* name, int32_t skeletonFlag, CMesh* mesh) {
    m_Bones.push_back(std::make_unique<CBoneNode>(parent, name, skeletonFlag, mesh));
    return *m_Bones.back();
}

void CSkeleton::CopyFrom(CSkeleton& source) {
    // Clearing the list below would otherwise destroy the source itself.
    if (&source == this) return;
    m_Bones.clear();
    m_Root = source.m_Root;
    const size_t count = source.m_Bones.size();
    m_Bones.reserve(count);
    // Every copy first takes its source's world transform under the new root, then moves under
    // its parent's copy, so a parent listed after its child is still found.
    for (size_t i = 0; i < count; ++i) {
        CBoneNode& bone = *source.m_Bones[i];
        auto copy = std::make_unique<CBoneNode>(m_Root, bone.m_Name.GetText(), bone.m_SkeletonFlag,
                                                bone.m_pMesh);
        copy->m_Zero = bone.m_Zero;
        copy->m_Frame.SetPosition(RootFrame(), bone.m_Frame.GetPosition(RootFrame()));
        copy->m_Frame.SetOrientation(RootFrame(), bone.m_Frame.GetOrientation(RootFrame()));
        copy->m_Frame.SetScale(RootFrame(), bone.m_Frame.GetScale(RootFrame()));
        m_Bones.push_back(std::move(copy));
    }
    for (size_t i = 0; i < count; ++i) {
        const CFrame* parent = source.m_Bones[i]->m_Frame.GetParent();
        for (size_t j = 0; j < count; ++j) {
            // Copies stand at the same index as their sources, so j names the parent's copy too. A
            // parent that is not among the source's bones matches nothing, and the copy stays
            // under m_Root.
            if (j != i && parent == &source.m_Bones[j]->m_Frame) {
                m_Bones[i]->m_Frame.SetParent(m_Bones[j]->m_Frame, true);
                break;
            }
        }
    }
}

// Gives the first bone with exactly this name, case included, or null.
CBoneNode* CSkeleton::FindBone(const char* name) {
    if (!name) return nullptr;
    for (auto& bone : m_Bones)
        if (std::strcmp(bone->m_Name.GetText(), name) == 0) return bone.get();
    return nullptr;
}
