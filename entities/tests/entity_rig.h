#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "engine3d/db_file.h"
#include "entities/anim_cache.h"
#include "entities/automaton.h"
#include "entities/entity.h"
#include "entities/model.h"
#include "foundation/anim_marker_callback.h"
#include "testing/entity_world_fake.h"

// A character without files: its animations cached from scene files built in memory, an
// automaton written in code, and an entity left as its set-up would leave it in "pause".
struct EntityRig {
    static constexpr int kCacheId = 3001;

    EntityRig() {
        entity = std::make_unique<CEntite>(&decor, "perso", 1, &model, nullptr, decor.m_Area, 1,
                                           100, 0, 90, 30, -1, -1);
        CSkeleton& skeleton = entity->m_Skeleton2;
        CBoneNode& pelvis = skeleton.AddBone(skeleton.m_Root, "bassin", 1, nullptr);
        skeleton.AddBone(pelvis.m_Frame, "tete", 1, nullptr);
        entity->m_pPositionFrame = &skeleton.m_Root;
        entity->m_pReferenceFrame = &skeleton.m_Root;
        entity->m_Radius = 0.25f;
        automaton = new CAutomate("perso", "", nullptr, kCacheId);
        automaton->m_pOwner = &resource;
        entity->m_pOwnAutomaton = automaton;
        entity->m_AnimCacheId = kCacheId;
        entity->m_RndAni = 1;
    }

    // A state whose animation has the frame count; its transitions as (event, target).
    CAutomateState& State(const char* name, uint32_t frames,
                          std::vector<std::pair<int, const char*>> transitions = {}) {
        const std::vector<uint8_t> bytes = Bytes(frames);
        CDbFile db;
        db.Load(std::span<const uint8_t>(bytes), name);
        if (!resource.FindAnimation(name, kCacheId))
            resource.m_Animations.Insert(
                CAnimCache::Build(db, name, name, kCacheId, true).release());
        CAutomateState& state = automaton->AddState(name);
        state.m_LastFrame = static_cast<int32_t>(frames) - 1;
        for (auto [event, target] : transitions) state.m_Transitions.emplace(event, target);
        return state;
    }

    // Starts in the state, fresh, as set-up and RunAnimation leave an entity.
    void Start(const char* name = "pause") {
        entity->m_pState = automaton->FindState(name);
        entity->m_AnimName = name;
        entity->m_AnimLoaded = 1;
        entity->m_AnimTime = -1.0;
    }

    static std::vector<uint8_t> Bytes(uint32_t frames) {
        const std::string text = TwoBoneAnimation(frames);
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    std::vector<int> Events() const {
        std::vector<int> events;
        for (CNamedObject* node : entity->m_Events) events.push_back(node->GetId());
        return events;
    }

    CFakeDecor decor;
    CAutomateRes resource{"famille", 1, "", 1};
    GModelBase model{"modele", 1, 100, &resource, 0, 0, 1, 0, true, 0};
    std::unique_ptr<CEntite> entity;
    CAutomate* automaton;
};

// A watcher that counts its calls; bytes: keep, prefix, on-enter.
class CountingWatcher : public CAnimMarkerCallback {
public:
    CountingWatcher(int id, const char* name, int* calls, bool keep = false, bool prefix = false,
                    bool onEnter = false)
        : CAnimMarkerCallback(id, name, id * 10, nullptr, keep, prefix, onEnter), m_pCalls(calls) {}
    void Call(int, const char*, int argument) override {
        ++*m_pCalls;
        m_LastArgument = argument;
    }
    int* m_pCalls;
    int m_LastArgument = 0;
};
