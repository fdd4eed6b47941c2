#pragma once

#include "adventure/dial_event.h"
#include "adventure/engine.h"
#include "adventure/srv_evt.h"
#include "no_object.h"
#include "script_game/game_host.h"
#include "script_headers.h"
#include "script_test_util.h"
#include "testing/adventure_fakes.h"

#include <map>
#include <memory>
#include <string>

// The game's script host over files kept in memory.
class CFileGameHost : public CGameScriptHost {
public:
    using CGameScriptHost::CGameScriptHost;
    bool ReadScriptFile(const std::string& path, std::string& text) override {
        auto found = m_Files.find(path);
        if (found == m_Files.end()) return false;
        text = found->second;
        return true;
    }
    std::map<std::string, std::string> m_Files;
};

// A running game over the world fake: the real engine and event server, the game's host and an
// interpreter of the celte side. Area 10 is current once the scripts are loaded; entities 5
// and 7 are characters there, 6 an object.
struct CScriptGame {
    CScriptGame() {
        world.m_KnownAreas = {10, 20};
        world.AddEntity(5, 0, 10);
        world.AddEntity(7, 0, 10);
        world.AddEntity(6, 4, 10);
        auto owned = std::make_unique<SrvEvt>(world, &audio, "S\\");
        server = owned.get();
        engine = std::make_unique<CAEngine>(world, &audio, std::move(owned), "D\\", "C\\", "V\\",
                                            "S\\", false, 80);
        host = std::make_unique<CFileGameHost>(*engine, world, &audio);
        PutScriptHeaders(host->m_Files, 10);
    }
    ~CScriptGame() { interp.reset(); }

    // Loads quest 1 chapter 1 with this body (after "SCRIPT_CHAPTER").
    int Load(const std::string& chapter) {
        host->m_Files["S\\Q01C01_C.snr"] = "SCRIPT_CHAPTER\n" + chapter;
        interp = std::make_unique<CInterp>(*host, "S\\", 0);
        return interp->LoadScripts(kScriptNone, false);
    }
    uint32_t Var(const char* name) {
        int number = interp->FindVariable(2, name);
        EXPECT_GE(number, 0) << name;
        return number < 0 ? 0 : interp->GetVar(static_cast<uint32_t>(number));
    }
    EvtDial* Dialog(unsigned id) { return dynamic_cast<EvtDial*>(server->FindEvent(id)); }

    CFakeWorld world;
    CFakeAudio audio;
    SrvEvt* server = nullptr;
    std::unique_ptr<CAEngine> engine;
    std::unique_ptr<CFileGameHost> host;
    std::unique_ptr<CInterp> interp;
};

// Tests with warnings collected and a manual clock.
class GameScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        Warnings().clear();
        SetClockSource(&m_Clock);
    }
    void TearDown() override {
        SetClockSource(nullptr);
        SetWarningBoxHook(nullptr);
    }
    CManualClock m_Clock;
};
