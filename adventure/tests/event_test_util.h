#pragma once

#include "adventure/dial_event.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "adventure/srv_evt.h"
#include "adventure_test_util.h"

#include <vector>

// No object, in the tests' tables of ids.
inline constexpr uint32_t N = kAdvNone;

// The messages posted, each as its words.
using Msgs = std::vector<std::vector<uint32_t>>;

// The event server over the fake world and audio: the player (entity 1) in area 10 of quest 5,
// chapter 1, with a character record holding inventories 0, 1 and 2.
class EventTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWarningBoxHook([](const char* text) { AdvWarnings().push_back(text); });
        AdvWarnings().clear();
        m_World.m_Player = 1;
        m_World.AddEntity(1, 0, 10);
        m_World.SetArea(10);
        m_pServer = std::make_unique<SrvEvt>(m_World, &m_Audio, "S\\");
        m_pServer->SetQuest(5);
        m_pServer->SetChapter(1);
        m_pServer->SetArea(10);
        m_pPlayer =
            std::make_unique<Perso>(1, 1, 10, 1, kAdvNone, kAdvNone, true, true, true, m_World);
        for (unsigned kind = 0; kind < 3; ++kind)
            m_pPlayer->Inventories().Insert(new Inventaire(kind));
    }
    void TearDown() override {
        m_pServer.reset();
        SetWarningBoxHook(nullptr);
    }
    static EventDef Def(unsigned id, unsigned area = 10) {
        EventDef def;
        def.m_ID = id;
        def.m_Area = area;
        return def;
    }
    static TriggerDef Box(unsigned box) {
        TriggerDef trigger;
        trigger.m_Trigger = box;
        return trigger;
    }
    int Run(bool action = false, CItemRef offered = {}, bool confirm = false, float dt = 0.1f) {
        return m_pServer->Update(m_pPlayer.get(), m_pLines, dt, action, confirm, offered.m_Id,
                                 offered.m_Kind);
    }
    // The messages posted so far, {kind, A, B, C} each; the list is emptied.
    std::vector<std::vector<uint32_t>> Take() {
        std::vector<std::vector<uint32_t>> out;
        for (CNamedObject* node : m_pServer->GetMessages()) {
            auto* message = static_cast<CSrvEvtMsg*>(node);
            out.push_back({static_cast<uint32_t>(message->GetKind()), message->m_Arg[0],
                           message->m_Arg[1], message->m_Arg[2]});
        }
        m_pServer->GetMessages().DeleteAll();
        return out;
    }
    // The kinds of the messages posted so far; the list is emptied.
    std::vector<int> Kinds() {
        std::vector<int> kinds;
        for (const auto& message : Take()) kinds.push_back(static_cast<int>(message[0]));
        return kinds;
    }
    void Give(unsigned kind, unsigned item) { m_pPlayer->FindInventory(kind)->Add(item); }
    Event* Find(unsigned id) { return m_pServer->FindEvent(id); }

    CFakeWorld m_World;
    CFakeAudio m_Audio;
    std::unique_ptr<SrvEvt> m_pServer;
    std::unique_ptr<Perso> m_pPlayer;
    CDialLinesReader* m_pLines = nullptr;
};
