/*
 * Gives the engine tests a complete engine on fakes: world, audio, event server and clock are
 * replaced, and warning boxes are collected in a list. The fixture builds a new engine for a test,
 * and StartGame() brings it into an open chapter. Tests then change the fakes, call the engine and
 * read back the recorded calls, warnings and messages.
 */
#pragma once

#include "adventure/engine.h"
#include "adventure/message.h"
#include "adventure/perso.h"
#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "testing/adventure_fakes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// One list for the whole process: the warning hook is a lambda without captures, so it cannot
// reach a member of the fixture.
inline std::vector<std::string>& AdvWarnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

// A temporary data root with "Profiles\\USER01\\" for saves written through the real writer;
// the only data root while it lives.
class CTempSaveRoot {
public:
    // The process id keeps test processes that run side by side apart: tag "save" in process 1234
    // gives a folder name ending in "save_1234".
    explicit CTempSaveRoot(const char* tag)
        : m_Root(std::filesystem::temp_directory_path() /
                 (std::string("oathvale_") + tag + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_Root / "Profiles" / "USER01");
        ClearDataRoots();
        GetDataRoots().Add((m_Root.string() + "/").c_str());
    }
    ~CTempSaveRoot() {
        // The writer and the reader are let go before the folder is deleted, so that no open save
        // still points into it.
        CArchiveWriter::CloseIfOpen();
        ReleaseSaveReader();
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
    }
    std::filesystem::path m_Root;
};

class CAdvClock : public CClockSource {
public:
    double Now() override { return m_Now; }
    double m_Now = 50.0;
};

// An engine over the fake world, audio and event server, with quest 5 chapter 1 open and the
// player (entity 1) standing in area 10.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockSource(&m_Clock);
        SetWarningBoxHook([](const char* text) { AdvWarnings().push_back(text); });
        AdvWarnings().clear();
        m_World.m_KnownAreas = {10, 20, 30, 112};
        MakeEngine(&m_Audio);
    }
    void TearDown() override {
        // The engine goes first, while the clock, the hook and the fakes it refers to are still in
        // place.
        m_pEngine.reset();
        SetWarningBoxHook(nullptr);
        SetClockSource(nullptr);
    }
    // The old engine is destroyed first, so that two do not work on one world. The engine owns the
    // server; m_pServer is a plain view of it, valid until the engine is reset. A null audio means
    // sound off.
    void MakeEngine(CAudioServices* audio) {
        m_pEngine.reset();
        auto server = std::make_unique<CFakeEventServer>();
        m_pServer = server.get();
        m_pEngine = std::make_unique<CAEngine>(m_World, audio, std::move(server), "D\\", "C\\",
                                               "V\\", "S\\", false, 80);
        m_pEngine->SetInventoryKinds(0, 1, 2);
    }
    // Opens quest 5 (without the test area) and chapter 1, enters area 10 and puts the player
    // (character 1, quest scope) there.
    void StartGame() {
        // A failed ASSERT_ leaves this helper but not the calling test, which goes on with a
        // half-opened game.
        ASSERT_TRUE(m_pEngine->OpenQuest(5, false, false));
        m_pEngine->OpenChapter(1);
        ASSERT_TRUE(m_pEngine->AddPerso(1, 1, 1, 10, kAdvNone, kAdvNone, true, true, true));
        ASSERT_TRUE(m_pEngine->EnterArea(10));
        ASSERT_TRUE(m_pEngine->TakeControl(1));
        m_pEngine->AddInventory(1, 0);
        m_pEngine->AddInventory(1, 1);
        m_pEngine->AddInventory(1, 2);
        ClearOutgoing();
        m_World.ClearCalls();
    }
    void ClearOutgoing() {
        m_pEngine->m_ItemsGiven.DeleteAll();
        m_pEngine->m_ItemsTaken.DeleteAll();
        m_pEngine->m_ItemStates.DeleteAll();
        m_pEngine->m_InterfaceCommands.DeleteAll();
        m_pEngine->m_DocUnlocks.DeleteAll();
        m_pEngine->m_GameBaseEntries.DeleteAll();
    }
    void Post(int kind, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
        m_pServer->m_Messages.Insert(new CSrvEvtMsg(kind, a, b, c));
    }
    // Turns the messages into {kind, arg 0, arg 1, arg 2} rows and leaves the list as it is. The
    // cast is unchecked, so the list must hold CSrvEvtMsg nodes.
    static std::vector<std::vector<uint32_t>> Messages(const CObjectList& list) {
        std::vector<std::vector<uint32_t>> out;
        for (CNamedObject* node : list) {
            auto* message = static_cast<CSrvEvtMsg*>(node);
            out.push_back({static_cast<uint32_t>(message->GetKind()), message->m_Arg[0],
                           message->m_Arg[1], message->m_Arg[2]});
        }
        return out;
    }

    CAdvClock m_Clock;
    CFakeWorld m_World;
    CFakeAudio m_Audio;
    CFakeEventServer* m_pServer = nullptr;
    std::unique_ptr<CAEngine> m_pEngine;
};
