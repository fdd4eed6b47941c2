/*
 * Turns an entity with a model into one ready to run. Setup copies the skeletons, picks the frames
 * that position, reference, attachment and anchors refer to, creates material instances, chooses
 * an animation source, then places and measures the figure. The order matters: frames must be
 * chosen before scaling and posing, the rest pose is taken before the entity is placed, and the
 * size is measured last, from the posed meshes. m_Valid stays 0 on each early return and becomes 1
 * only at the end.
 */
#include <cstdint>
#include <cstring>
#include <limits>

#include "entities/anim_cache.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "foundation/errors.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// The comparison is case-sensitive, which is why callers list several spellings of one name.
bool BeginsWithAny(const CString& name, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (std::strncmp(name.c_str(), prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

bool IsReferenceBone(const CString& name) {
    return BeginsWithAny(name, {"_REPERE", "_repere", "_Repere"});
}

bool IsPelvisBone(const CString& name) {
    return BeginsWithAny(name, {"BASSIN", "bassin", "_Bassin", "Bassin"});
}

// The body frame on a bone: its world pose, turned a quarter turn back about its own X axis,
// linked under the frame keeping that pose.
void PlaceBody(CFrame& body, CFrame& bone, CFrame& parent) {
    // The world pose is set first and the parent after it; linking with the pose kept then works
    // out the local pose that follows the parent.
    body.SetPosition(RootFrame(), bone.GetPosition(RootFrame()));
    body.SetOrientation(RootFrame(),
                        bone.GetOrientation(RootFrame())
                            .Mul(CQuat::FromAxisAngle(CVector3(1.0f, 0.0f, 0.0f), -kQuarterTurn)));
    body.SetParent(parent, true);
}

} // namespace

bool CEntite::Setup(const CObjectList* const* soundDefs, const char* automatonName,
                    const char* automatonFolder, const CObjectList* eventTable,
                    const char* sceneFile) {
    m_Valid = 0;
    if (!m_pModel) return false;
    GModelBase& model = *m_pModel;
    m_Skeleton1.CopyFrom(model.m_PartsSkeleton);

    if (model.m_AnimatedSkeleton.GetBoneCount() > 0) {
        m_Skeleton2.CopyFrom(model.m_AnimatedSkeleton);
        CFrame& root = m_Skeleton2.m_Root;
        m_pPositionFrame = m_pReferenceFrame = &root;
        // Every anchor starts at the root, so a skeleton lacking a hand, torso or head bone still
        // leaves a usable frame.
        for (CFrame*& anchor : m_pAnchors) anchor = &root;
        // Bone 0 is the fallback place for the body; a pelvis bone found in the loop replaces it.
        // When several bones match the same role, the last one wins.
        PlaceBody(m_BodyFrame, m_Skeleton2.GetBone(0).m_Frame, root);
        for (int i = 0; i < m_Skeleton2.GetBoneCount(); ++i) {
            CBoneNode& bone = m_Skeleton2.GetBone(i);
            if (IsReferenceBone(bone.m_Name))
                m_pReferenceFrame = &bone.m_Frame;
            else if (IsPelvisBone(bone.m_Name))
                PlaceBody(m_BodyFrame, bone.m_Frame, bone.m_Frame);
            else if (BeginsWithAny(bone.m_Name, {"mainD", "maind", "Maind", "MAIND"}))
                m_pAnchors[kRightHand] = &bone.m_Frame;
            else if (BeginsWithAny(bone.m_Name, {"mainG", "maing", "Maing", "MAING"}))
                m_pAnchors[kLeftHand] = &bone.m_Frame;
            else if (BeginsWithAny(bone.m_Name, {"torse"}))
                m_pAnchors[kTorso] = &bone.m_Frame;
            else if (BeginsWithAny(bone.m_Name, {"tete"}))
                m_pAnchors[kHead] = &bone.m_Frame;
        }
        m_pAttachBoneFrame = &m_BodyFrame;
    } else {
        CFrame& root = m_Skeleton1.m_Root;
        m_pPositionFrame = m_pReferenceFrame = m_pAttachBoneFrame = &root;
        for (CFrame*& anchor : m_pAnchors) anchor = &root;
        if (m_Skeleton1.GetBoneCount() > 0)
            PlaceBody(m_BodyFrame, m_Skeleton1.GetBone(0).m_Frame, root);
        else
            m_BodyFrame.SetParent(root, true);
        for (int i = 0; i < m_Skeleton1.GetBoneCount(); ++i) {
            CBoneNode& bone = m_Skeleton1.GetBone(i);
            if (IsReferenceBone(bone.m_Name)) {
                m_pReferenceFrame = &bone.m_Frame;
            } else if (IsPelvisBone(bone.m_Name) || bone.m_Name == "lhMbassin" ||
                       bone.m_Name == "Paction") {
                PlaceBody(m_BodyFrame, bone.m_Frame, bone.m_Frame);
                // A pelvis bone becomes the attachment only if it has a mesh. Otherwise the last
                // mesh bone with no other role takes it, or the root if there is none.
                if (bone.m_pMesh) m_pAttachBoneFrame = &bone.m_Frame;
            } else if (bone.m_Name == "lhDmain") {
                m_pAnchors[kRightHand] = &bone.m_Frame;
            } else if (bone.m_Name == "lhGmain") {
                m_pAnchors[kLeftHand] = &bone.m_Frame;
            } else if (bone.m_Name == "lhMtorse") {
                m_pAnchors[kTorso] = &bone.m_Frame;
            } else if (bone.m_Name == "lhMtete") {
                m_pAnchors[kHead] = &bone.m_Frame;
            } else if (bone.m_pMesh) {
                m_pAttachBoneFrame = &bone.m_Frame;
            }
        }
    }

    m_MatInstances.clear();
    m_MeshOffsets.clear();
    // Part flags, colour and transparency can be asked only of a GModel; parts of other models
    // keep the defaults set in the loop.
    auto* built = dynamic_cast<GModel*>(&model);
    for (uint32_t part = 0; part < model.m_PartCount; ++part) {
        uint32_t flags = 0;
        CModelColour colour;
        float transparency = 0.0f;
        if (built) {
            built->GetPartFlags(part, flags);
            built->GetPartColor(part, colour);
            built->GetPartTransparency(part, transparency);
        }
        m_MatInstances.push_back(std::make_unique<CMatInstance>(
            model.m_PartBones[part]->m_Name.c_str(), flags, colour, transparency));
        // Two offsets per part, so those of part 3 sit at indices 6 and 7.
        m_MeshOffsets.push_back(0.0f);
        m_MeshOffsets.push_back(0.0f);
    }

    // The scale is a percentage: 150 gives a factor of 1.5, and values below 1 are taken as 100.
    if (m_Scale < 1) m_Scale = 100;
    float factor = float(m_Scale) * 0.01f;
    if (factor == 0.0f) factor = 1.0f;
    m_pPositionFrame->SetScale(RootFrame(), factor);

    // A negative m_Shade leaves the choice to the model; otherwise only 1 turns the shadow on.
    m_ProjShadowOn = m_Shade < 0 ? model.m_FrameFlag : (m_Shade == 1 ? 1 : 0);

    const uint8_t skeletonFlag = model.m_AnimatedSkeleton.GetBoneCount() > 0 ? 1 : 0;
    int32_t sceneFrames = 0;
    if (automatonName) {
        // The two id offsets keep cache keys apart for one entity: id 12 uses 3012 for its own
        // automaton and 2012 for a scene animation.
        m_AnimCacheId = GetId() + 3000;
        m_pOwnAutomaton = new CAutomate(automatonName, automatonFolder ? automatonFolder : "",
                                        eventTable, m_AnimCacheId);
        if (!m_pOwnAutomaton->Load(model.m_pAutomateRes, skeletonFlag)) {
            // The failed automaton is deleted and its pointer cleared, so nothing later finds a
            // half-loaded one.
            delete m_pOwnAutomaton;
            m_pOwnAutomaton = nullptr;
            return false;
        }
    } else if (sceneFile) {
        m_AnimCacheId = GetId() + 2000;
        if (model.m_pAutomateRes)
            CAnimCache::Get(*model.m_pAutomateRes, "pause", sceneFile, m_AnimCacheId, sceneFrames,
                            skeletonFlag != 0);
        m_SceneAnim = 1;
        m_AnimName = "pause";
    }

    if (CAutomate* automaton = GetAutomaton()) {
        // An automaton without "pause" would leave the entity without a state.
        CAutomateState* pause = automaton->FindState("pause");
        if (!pause) {
            WarningMessage("CEntite::Setup():\nautomate \"%s\" sans etat \"pause\" (entite #%d)",
                           automaton->m_Name.c_str(), GetId());
            if (m_pOwnAutomaton) m_pOwnAutomaton->Clear();
            delete m_pOwnAutomaton;
            m_pOwnAutomaton = nullptr;
            return false;
        }
        m_pState = pause;
        m_AnimName = pause->m_Name;
        m_RndAni = 1;
        m_CollisionRefresh = 1;
    } else if (!sceneFile && !model.HasNoOwnAnimation()) {
        m_AnimCacheId = model.GetAnimKey();
        m_AnimName = "pause";
    }

    m_FrameEvent = 0;
    if (CAnimCacheEntry* animation = FindCurrentAnimation()) {
        // The root is measured against the reference frame while the first pose is applied, which
        // gives the rest offset between the two.
        ApplyAnimationAtKey(1.0f);
        CFrame& root = GetSkeletonInUse().m_Root;
        m_RestOrientation = root.GetOrientation(*m_pReferenceFrame);
        m_RestPosition = root.GetPosition(*m_pReferenceFrame);
        m_AnimLoaded = 1;
        m_PrevAnimName = m_AnimName;
        const uint32_t frames =
            animation->m_Tracks.empty() ? 0 : animation->m_Tracks.begin()->second->length;
        // The first track sets the length: 30 frames make 29 the last index, and no tracks give
        // -1.
        m_SceneLastFrame = int32_t(frames) - 1;
    } else {
        m_AnimLoaded = 0;
    }

    m_AnimTime = -1.0;
    m_WorldBoxValid = 0;
    m_CollisionBoxValid = 0;

    // The placement asked for is held in m_Frame and is copied to the position frame only now,
    // after posing.
    m_pPositionFrame->SetPosition(RootFrame(), m_Frame.GetPosition(RootFrame()));
    m_pPositionFrame->SetOrientation(RootFrame(), m_Frame.GetOrientation(RootFrame()));

    RecomputeCollisionCentre();
    InvalidateBounds();
    m_Settled = 0;

    // Model flags of -1 count as unset and defer to the frame marker; otherwise bit 1 decides.
    // Either way one of m_ColBox and m_ColDec is cleared, so an entity never keeps both.
    const bool boxOff = model.m_Flags != -1 ? (model.m_Flags & 2) != 0 : model.m_HasFrameMarker;
    if (boxOff)
        m_ColBox = 0;
    else
        m_ColDec = 0;

    // A radius given to Setup is in thousandths: 350 becomes 0.35. Zero is left alone so that
    // GetRadiusInUse falls back to the model's.
    if (m_Radius > 0.0f) m_Radius *= 0.001f;

    // Each id gets a block of 2000 numbers, its upper half for the alter ego: id 12 starts at
    // 24000 or 25000. The product is formed in 64 bits because an id of 1100000 would give
    // 2200000000, beyond 32 bits; m_SoundBaseId is then left unchanged.
    const int64_t base = int64_t(GetId()) * 2000 + (m_AlterEgo ? 1000 : 0);
    if (base >= std::numeric_limits<int32_t>::min() && base <= std::numeric_limits<int32_t>::max())
        m_SoundBaseId = int32_t(base);
    if (m_pSoundBank && soundDefs) {
        // The caller's array must hold at least 15 pointers.
        for (int i = 0; i < 15; ++i) m_pSoundDefs[i] = soundDefs[i];
        LoadSounds();
    }

    // Measured facing the world's axes, whichever way the box turned the figure: the patch under
    // its feet is as wide as the figure itself, and a figure made anew on another box (a saved
    // game brought back in another place) keeps the patch it had.
    m_pPositionFrame->SetOrientation(RootFrame(), CQuat());
    // The cached box has to be dropped after each change of orientation, here to measure the
    // unturned figure and below so that the turned one is not given this box.
    InvalidateBounds();
    const CBox& box = GetWorldBox();
    m_Width = 2.0f * box.half[0];
    m_Height = 2.0f * box.half[1];
    m_pPositionFrame->SetOrientation(RootFrame(), m_Frame.GetOrientation(RootFrame()));
    InvalidateBounds();

    // The footprint needs a reference bone distinct from the position frame, and a request for a
    // shadow from either the entity or the model.
    if (m_pReferenceFrame == m_pPositionFrame || (m_Shadow < 1 && !model.m_ShadowFlag))
        m_FootprintEnabled = 0;

    // The shadow test reads the reference frame's position, so it waits until the entity stands in
    // its final place.
    TestShadowMap();
    m_Settled = 0;
    Update(0.0);
    m_Valid = 1;
    return true;
}
