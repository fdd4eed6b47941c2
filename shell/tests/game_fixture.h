#pragma once

#include "adventure/engine.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "script/interp.h"
#include "shell/game.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/settings.h"
#include "shell/toolkit_link.h"
#include "shell_clock.h"
#include "shell_fixture.h"
#include "testing/catalog_writer.h"
#include "testing/fake_text_device.h"
#include "testing/game_link_fakes.h"
#include "testing/icons_writer.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Warnings shown while a game test runs.
inline std::vector<std::string>& GameWarnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

// A game process over recording fakes: the world, the head-up display, the databases and the
// menu from CGameLinkFakes, the real adventure engine and interpreter, the story scripts of
// quest 5 from memory, data files in the fake machine and a clock moved by hand. Saves go to a
// fresh folder that is the first data root.
class GameTest : public ShellTest {
protected:
    static constexpr unsigned kNone = CGame::kNone;

    void SetUp() override {
        ShellTest::SetUp();
        SetWarningBoxHook([](const char* text) { GameWarnings().push_back(text); });
        GameWarnings().clear();
        char pattern[] = "/tmp/oathvale-game-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        ClearDataRoots();
        GetDataRoots().Add((m_Root + "\\").c_str());

        CShellSettings& settings = GetShellSettings();
        settings = CShellSettings();
        settings.m_ScenarioDir = "Scenario";
        settings.m_InterfaceDir = "Interface";
        settings.m_ScreensDir = "Screens";
        settings.m_ArchiveDir = "Archive";
        settings.m_LocaleDir = "Locale";
        settings.m_ObjetsDir = "Objets";
        settings.m_ModulesDecorDir = "Modules";
        settings.m_BaseDocDir = "BaseDoc";
        settings.m_BaseJeuDir = "BaseJeu";
        settings.m_MoviesDir = "Movies";
        settings.m_CurrentProfile = 1;
        ResetLocalePresets();
        SetCurrentPreset(0);
        m_System.m_DisplayWidth = 640;
        m_System.CreateScreen(640, 480, 138);
        m_System.AddDataFolder("Archive");
        m_System.AddDataFolder("Archive\\USER01");
        // The blocking fades present a frame at a time; each frame takes 50 ms.
        m_System.m_OnFlip = [this] { m_Clock.m_Now += 0.05; };

        PutFile("Interface\\IconsC.cfg",
                BuildIconsFile({{145, 7}, {144, 8}}, {{88, 3}}, {{40, 9}}));
        PutFile("Interface\\IconsP.cfg", BuildIconsFile({{145, 17}}, {}, {}));
        PutFile(Catalogs() + "Tales.cat",
                BuildCatalog({{301, u"PAUSE"}, {509, u"Insert disc "}, {510, u"please"}}, true));
        PutFile(Catalogs() + "IconsObj.cat", BuildCatalog({{145, u"Cup"}, {144, u"Ring"}}, true));
        SetScripts("SECTION LOOP\nSECTION END\n");
    }

    void TearDown() override {
        m_pGame.reset();
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
        SetWarningBoxHook(nullptr);
        ShellTest::TearDown();
    }

    static std::string Catalogs() { return std::string(GetLocaleDir().c_str()) + "Catalogs\\"; }

    void PutFile(const std::string& path, const std::string& bytes) {
        std::string lower = path;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        m_System.m_DataFiles.insert(lower);
        m_System.m_DataFileBytes[lower] = bytes;
    }

    // The game and quest headers of quest 5 and its chapter 1 for a side ('C' or 'P').
    void SetScripts(const std::string& chapterBody, char side = 'C',
                    const std::string& gameDeclarations = "", const std::string& gameRest = "") {
        const std::string letter(1, side);
        m_Fakes.m_Scripts["Scenario\\G2H_" + letter + ".snr"] =
            "SCRIPT_GHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 5\n" + gameDeclarations +
            "SECTION END\n" + gameRest;
        m_Fakes.m_Scripts["Scenario\\Q05H_" + letter + ".snr"] =
            "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR 1\n_FIRST 1\n_AREA 10\nSECTION END\n";
        m_Fakes.m_Scripts["Scenario\\Q05C01_" + letter + ".snr"] = "SCRIPT_CHAPTER\n" + chapterBody;
    }

    // A new game of quest 5, begun.
    CGame& Begin(bool intro = false, bool christian = false, bool epilogue = false) {
        m_pGame =
            std::make_unique<CGame>(5, 1, christian, 1, true, false, intro, epilogue, 100, 100);
        EXPECT_TRUE(m_pGame->Begin());
        return *m_pGame;
    }

    CFakeGameWorld& World() { return *m_Fakes.m_pWorld; }
    CFakeHud& Hud() { return *m_Fakes.m_pHud; }
    std::vector<std::string> Log(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : m_Fakes.m_Log)
            if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
        return found;
    }
    bool Logged(const std::string& call) const {
        return std::find(m_Fakes.m_Log.begin(), m_Fakes.m_Log.end(), call) != m_Fakes.m_Log.end();
    }
    void Tick(double seconds) { m_Clock.m_Now += seconds; }
    // Runs frames of the game (run and draw) a tenth of a second apart; the last run's result.
    int Frames(int count, double step = 0.1) {
        int result = 1;
        for (int i = 0; i < count; ++i) {
            result = m_pGame->Run();
            m_pGame->Draw();
            Tick(step);
        }
        return result;
    }

public:
    CManualClock m_Clock;
    CFakeTextDevice m_Text;
    CGameLinkFakes m_Fakes;
    std::string m_Root;
    std::unique_ptr<CGame> m_pGame;
};
