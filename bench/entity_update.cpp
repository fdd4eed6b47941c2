// The entity update of 100 walking characters of 30 bones (automaton, walk, events, posing,
// bounds, collision shape) against applying their keyframe tracks alone.

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine3d/db_file.h"
#include "engine3d/key_tracks.h"
#include "entities/anim_cache.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "ratio_reporter.h"
#include "testing/db_writer.h"
#include "testing/entity_world_fake.h"

namespace {

constexpr int kBones = 30;
constexpr int kEntities = 100;
// Ties the animations to their users: the cache entries, the automaton, the entity and the lookup
// in BM_KeyTracksOnly must all carry the same id.
constexpr int kCacheId = 3001;

// A chain of 30 skeleton bones, each turning and moving over 20 frames.
std::unique_ptr<CAnimCacheEntry> WalkAnimation(const char* name) {
    CDbBuilder builder;
    for (int i = 0; i < kBones; ++i) {
        const std::string bone = "b" + std::to_string(100 + i);
        // Each later bone names the one before it: for i = 1 the parent is b100.
        const std::string parent = i ? "b" + std::to_string(99 + i) : "";
        builder.AddNode(bone.c_str(), parent.c_str()).skeletonFlag = 1;
        CDbAnimation& animation = builder.AddAnimation(bone.c_str(), 20);
        for (uint32_t t : {1u, 7u, 14u, 20u}) {
            // Serves as both the angle and the z offset. It differs per bone and key, from 0.05
            // for bone 0 at frame 1 to 2.45 for bone 29 at frame 20.
            const float a = 0.05f * static_cast<float>(t + static_cast<uint32_t>(i));
            animation.rotKeys.push_back(
                DbRotKey(t, CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), a)));
            animation.posKeys.push_back(DbPosKey(t, CVector3(0.0f, 0.1f, a)));
        }
    }
    // Load gets a view of these bytes, so they are kept in a local that outlives the call.
    const std::vector<uint8_t> bytes = builder.Write();
    CDbFile db;
    db.Load(std::span<const uint8_t>(bytes), name);
    return CAnimCache::Build(db, name, name, kCacheId, true);
}

struct Crowd {
    Crowd() {
        // The names must equal the state names given to the automaton below, since
        // BM_KeyTracksOnly and the entities refer to animations by them.
        resource.m_Animations.Insert(WalkAnimation("pause").release());
        resource.m_Animations.Insert(WalkAnimation("marche").release());
        // One goal shared by all paths, a million units away from the row of entities.
        target.SetPosition(RootFrame(), CVector3(0.0f, 0.0f, -1e6f));
        for (int n = 0; n < kEntities; ++n) {
            auto entity = std::make_unique<CEntite>(&decor, "perso", n, &model, nullptr, 1, 1, 100,
                                                    250, 90, 30, -1, -1);
            CSkeleton& skeleton = entity->m_Skeleton2;
            CFrame* parent = &skeleton.m_Root;
            // Each new bone becomes the parent of the next, giving the same chain of 30 as
            // WalkAnimation, so track i belongs to bone i.
            for (int i = 0; i < kBones; ++i)
                parent = &skeleton.AddBone(*parent, "bone", 1, nullptr).m_Frame;
            // All three frames are the skeleton's root, and they are set before the position below
            // is written through one of them. The entities stand one unit apart, from x = 0 to x =
            // 99.
            entity->m_pPositionFrame = &skeleton.m_Root;
            entity->m_pReferenceFrame = &skeleton.m_Root;
            entity->m_pAttachBoneFrame = &skeleton.m_Root;
            entity->m_pPositionFrame->SetPosition(RootFrame(), CVector3(float(n), 0.0f, 0.0f));
            auto* automaton = new CAutomate("perso", "", nullptr, kCacheId);
            automaton->m_pOwner = &resource;
            // This reference is used again after the second AddState, and its address goes into
            // m_pState, so the automaton must not move its states.
            CAutomateState& pause = automaton->AddState("pause");
            pause.m_LastFrame = 19;
            pause.m_Break = 1;
            pause.m_Standby = 1;
            pause.m_Transitions.emplace(1, "marche");
            CAutomateState& walk = automaton->AddState("marche");
            walk.m_LastFrame = 19;
            walk.m_Break = 1;
            // Both transitions lead back to the same state, so an entity that has started walking
            // keeps walking while it is measured.
            walk.m_Transitions.emplace(0, "marche");
            walk.m_Transitions.emplace(1, "marche");
            entity->m_pOwnAutomaton = automaton;
            entity->m_AnimCacheId = kCacheId;
            // The state, the animation name and the cache id are set by hand and must agree with
            // each other before the first Update.
            entity->m_pState = &pause;
            entity->m_AnimName = "pause";
            entity->m_AnimLoaded = 1;
            entity->Update(0.0);
            entity->PlanPath(target, 0.0f, false);
            entities.push_back(std::move(entity));
        }
    }

    // Members are destroyed in reverse order, so the entities go first, while the decor, resource
    // and model they were given still exist.
    CFakeDecor decor;
    CAutomateRes resource{"famille", 1, "", 1};
    GModelBase model{"modele", 1, 100, &resource, 0, 0, 1, 0, true, 0};
    CFrame target;
    std::vector<std::unique_ptr<CEntite>> entities;
};

// Built once, before the first timing loop, and shared. Entities keep the state left by earlier
// iterations instead of starting again.
Crowd& TheCrowd() {
    static Crowd crowd;
    return crowd;
}

void BM_EntityUpdate(benchmark::State& state) {
    Crowd& crowd = TheCrowd();
    for (auto _ : state)
        for (auto& entity : crowd.entities) entity->Update(1.0 / 30.0);
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_EntityUpdate);

void BM_KeyTracksOnly(benchmark::State& state) {
    Crowd& crowd = TheCrowd();
    const CAnimCacheEntry* walk = crowd.resource.FindAnimation("marche", kCacheId);
    float time = 1.0f;
    for (auto _ : state) {
        // Runs through whole frames from 1 to 19 and back to 1, which stays inside the keys at 1
        // to 20.
        time = time >= 19.0f ? 1.0f : time + 1.0f;
        for (auto& entity : crowd.entities) {
            CSkeleton& skeleton = entity->m_Skeleton2;
            for (int i = 0; i < kBones; ++i)
                ApplyKeyTracks(*walk->m_TrackOrder[static_cast<size_t>(i)], time,
                               skeleton.GetBone(i).m_Frame,
                               kTrackRotation | kTrackPosition | kTrackScale);
        }
        // The posed frames are not read here, so this keeps the compiler from discarding the
        // writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_KeyTracksOnly);

} // namespace

int main(int argc, char** argv) {
    CRatioReporter reporter;
    RunBenchmarks(argc, argv, reporter);
    // One iteration of either benchmark covers 100 entities of 30 bones, so the ratio shows how
    // much the rest of the update adds to posing.
    reporter.PrintRatio("BM_EntityUpdate", "BM_KeyTracksOnly");
    return 0;
}
