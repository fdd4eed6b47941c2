/*
 * Puts a fake machine under front-end tests and supplies the helpers that fill and drive it. SetUp
 * resets the shared shell state, hooks in the fakes and points the data root at a new folder. A
 * test then writes templates, pictures or saved games there, builds a screen and works it by
 * dispatched input, a pumped modal run or a moved clock. The hooks are global while the fakes are
 * members of the fixture, so TearDown has to unhook them before the members die.
 */
#pragma once

#include "foundation/archive.h"
#include "foundation/errors.h"
#include "foundation/platform_hooks.h"
#include "foundation/process.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/sprite_file.h"
#include "shell/audio_link.h"
#include "shell/mouse.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/startup.h"
#include "shell/toolkit_link.h"
#include "testing/catalog_writer.h"
#include "testing/fake_audio_link.h"
#include "testing/fake_shell_system.h"
#include "testing/fake_text_device.h"
#include "testing/spr_writer.h"
#include "testing/template_writer.h"
#include "widgets/toolkit.h"
#include "widgets/widget.h"
#include "widgets/widget_interface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdlib.h>
#include <string>
#include <vector>

// A clock the tests move by hand.
class CFrontClock : public CClockSource {
public:
    // Time stands still until a test changes m_Now, so timed behaviour does not depend on how fast
    // the test runs.
    double Now() override { return m_Now; }
    double m_Now = 100.0;
};

// Words of template blocks, shortest forms.
inline CTemplateBlock Main(const std::string& name) {
    return {"MAIN", {name, "0", "0", "800", "600"}};
}
// The words are read by position, so one added or dropped would shift those after it. The section
// is 16 words long and only the text id varies.
inline std::vector<std::string> Texte(int textId) {
    return {"TEXTE", std::to_string(textId),
            "255",   "255",
            "255",   "Test",
            "12",    "0",
            "0",     "0",
            "0",     "0",
            "0",     "1",
            "0",     "0"};
}
inline CTemplateBlock Button(const std::string& name, int id, int x, int y, int textId = 0) {
    CTemplateBlock block{
        "BOUTON", {name, std::to_string(id), std::to_string(x), std::to_string(y), "60", "20"}};
    // With textId 0 the text section is left out: such a button has 6 words, one with a text has 6
    // + 16 = 22.
    if (textId > 0)
        for (const std::string& word : Texte(textId)) block.m_Words.push_back(word);
    return block;
}
// A static with a one-line text section (alignment 0, margin 2).
inline CTemplateBlock Static(const std::string& name, int id, int x, int y, int width = 40,
                             int height = 20, int textId = 0) {
    CTemplateBlock block{"STATIQUE",
                         {name, std::to_string(id), std::to_string(x), std::to_string(y),
                          std::to_string(width), std::to_string(height)}};
    // Unlike in Button, the section is written for textId 0 as well, because the three closing
    // words follow it: 6 + 16 + 3 = 25 words.
    for (const std::string& word : Texte(textId)) block.m_Words.push_back(word);
    for (const char* word : {"0", "0", "2"}) block.m_Words.push_back(word);
    return block;
}

// Every front-end test: a fake machine with an 800 x 600 r5g6b5 screen, a data root in a fresh
// folder (templates at its top, pictures in "800X600", saved games under "Profiles"), the fake
// text device, a hand-moved clock, no sound and the catalog texts of the screens.
class FrontEndTest : public ::testing::Test {
public:
    static std::vector<std::string>& Warnings() {
        // The warning hook captures nothing and has no fixture object to write to, so the list is
        // static. It outlives the test; SetUp empties it, and a test may clear it between screens.
        static std::vector<std::string> warnings;
        return warnings;
    }

protected:
    void SetUp() override {
        // The shell state is global and may hold what an earlier test left, so it is cleared
        // before the new system goes in.
        ResetShell();
        SetShellSystem(&m_System);
        ASSERT_TRUE(m_System.CreateScreen(800, 600, CPixelFormat::CodeR5G6B5));
        m_System.m_DisplayWidth = 800;
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a literal.
        char pattern[] = "/tmp/oathvale-frontend-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        GetDataRoots().Add((m_Root + "\\").c_str());
        // Set before the two calls below are installed: their lambdas capture nothing and reach
        // the text device through this static pointer.
        s_pText = &m_Text;
        SetWidgetDCCalls({[](CImage* image) { return s_pText->CreateImageDC(image); },
                          [](HDC dc) { s_pText->DeleteDC(dc); }});
        SetClockSource(&m_Clock);
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().emplace_back(text); });
        CWidgetToolkit& toolkit = GetWidgetToolkit();
        // With no folder and the .txt suffix, the screen "c8jeu" is read from Intc8jeu.txt at the
        // top of the root, which is where PutTemplate writes it.
        toolkit.m_InterfaceDir = "";
        toolkit.m_TemplateSuffix = ".txt";
        toolkit.m_SpriteBaseDir = "";
        toolkit.m_FontName = "Test";
        toolkit.m_FontSize = 12;
        toolkit.m_bRightToLeft = false;
        ASSERT_TRUE(toolkit.m_Catalog.LoadContent(BuildCatalog(Texts(), false)));
        SetWidgetResolution(800);
        GetWidgetState() = CWidgetState();
        CloseBulleBox();
        // The old folder is kept for TearDown to put back. Until then saved games are looked for
        // under Profiles in the test's root, where PutEmptySave makes them.
        m_SavedArchiveDir = GetShellSettings().m_ArchiveDir;
        GetShellSettings().m_ArchiveDir = "Profiles";
        std::filesystem::create_directories(m_Root + "/Profiles");
        m_Audio.m_bStreaming = false;
        m_Audio.m_bSoundOn = false;
        SetAudioLink(&m_Audio);
    }
    void TearDown() override {
        // What the screens left behind is released before the hooks go and before the sprite count
        // is checked. A derived fixture must destroy its own screens before it calls this, or
        // their sprite files still count as living.
        ReleaseSaveReader();
        ResetShell();
        CloseBulleBox();
        GetWidgetState() = CWidgetState();
        GetWidgetToolkit().m_Catalog.LoadContent("");
        SetWidgetDCCalls({});
        SetWarningBoxHook(nullptr);
        SetClockSource(nullptr);
        SetAudioLink(nullptr);
        SetUtcTimeHook(nullptr);
        GetShellSettings().m_ArchiveDir = m_SavedArchiveDir;
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
        EXPECT_EQ(CSpriteFile::GetLivingCount(), 0);
        SetShellSystem(nullptr);
    }
    // Run both before and after a test, so nothing is carried over in either direction. Process
    // ids start again too, which keeps them independent of the order of the tests.
    static void ResetShell() {
        ClearProcessLayer();
        ResetShellState();
        GetShellServices() = CShellServices();
        GetToolkitLink() = CToolkitLink();
        ResetProcessIds();
    }
    static std::vector<CCatalogWriterEntry> Texts() {
        return {{142, u"Pas de son"},
                {149, u"Aucune carte"},
                {150, u"Qu\u00eate"},
                {151, u"Chapitre"},
                {152, u"Vide"},
                {500, u"Quitter ?"},
                {501, u"Oui"},
                {502, u"Non"},
                {503, u"OK"},
                {504, u"Annuler"},
                {505, u"\u00c9craser ?"},
                {600, u"vide"},
                {601, u"parties"},
                {602, u"Joueur actuel"},
                {604, u"Accueil"},
                {610, u"Joueur 1"},
                {611, u"Joueur 2"},
                {612, u"Joueur 3"},
                {613, u"Joueur 4"},
                {614, u"Joueur 5"},
                {700, u"Premi\u00e8re ligne|Deuxi\u00e8me ligne"}};
    }
    // A picture of one colour in the resolution's folder.
    void PutSprite(const std::string& name, uint16_t width = 8, uint16_t height = 8,
                   uint16_t colour = 0x1234) {
        // This is the folder for the 800 width that SetUp chooses; the 640 width reads from
        // 640X480, which is not filled here.
        std::filesystem::create_directories(m_Root + "/800X600");
        ASSERT_TRUE(WriteSprFixture(m_Root + "/800X600/" + name + ".spr",
                                    WriteSprFile({SolidSprite(width, height, colour)}, 0)));
    }
    void PutTemplate(const std::string& name, const std::vector<CTemplateBlock>& blocks) {
        ASSERT_TRUE(WriteScreenTemplate(m_Root + "/Int" + name + ".txt", blocks, true));
    }
    // An empty file named like a saved game: enough for the screens that only ask whether it
    // exists. Slot 0 is the side's autosave.
    void PutEmptySave(int profile, int slot, char side) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "USER%02d", profile);
        char name[16];
        // Profile 1, slot 0, side 'c' gives USER01/AUTOc.SAV; slot 4, side 'p' gives G04p.SAV.
        if (slot == 0)
            std::snprintf(name, sizeof name, "AUTO%c.SAV", side);
        else
            std::snprintf(name, sizeof name, "G%02d%c.SAV", slot, side);
        std::filesystem::create_directories(m_Root + "/Profiles/" + folder);
        std::ofstream(m_Root + "/Profiles/" + folder + "/" + name);
    }
    // Runs a screen modally, handing each pumped frame to the action until the run ends.
    unsigned char RunWith(CWidgetInterface& screen, std::function<void(int frame)> action) {
        int frame = 0;
        // The hook refers to locals of this call, so it is taken off once the run returns. Frames
        // count from 1. Past 10000 the run is left by throwing, since ADD_FAILURE alone would let
        // the modal loop go on.
        m_System.m_OnPump = [&] {
            if (++frame > 10000) {
                ADD_FAILURE() << "the screen did not end";
                throw std::runtime_error("runaway screen");
            }
            action(frame);
        };
        const unsigned char result = screen.RunModal();
        m_System.m_OnPump = nullptr;
        return result;
    }
    static void Click(CWidgetObjet* widget) {
        const CPoint at = widget->GetCentre();
        // The move comes first, so that the pointer is already over the widget when the press
        // arrives.
        DispatchMouse(kMouseMove, 0, at.x, at.y, 0);
        DispatchMouse(kMouseLeft, kInputPressed, at.x, at.y, 0);
        DispatchMouse(kMouseLeft, kInputReleased, at.x, at.y, 0);
    }
    static void Key(int key) {
        DispatchKey(kInputPressed, key, 0, 0);
        DispatchKey(kInputReleased, key, 0, 0);
    }

    CFakeShellSystem m_System;
    CFakeTextDevice m_Text;
    CFrontClock m_Clock;
    CFakeAudioLink m_Audio;
    std::string m_Root;
    CString m_SavedArchiveDir;
    static inline CFakeTextDevice* s_pText = nullptr;
};

// What the toolkit keeps of a widget's tooltip, read through a derived class's access.
struct CWidgetPeek : CWidgetObjet {
    // Naming the member through the derived class satisfies the access rule, while the resulting
    // pointer still belongs to the class that declares the member. It can be applied to a plain
    // CWidgetObjet, and no CWidgetPeek object is needed.
    static std::u16string BulleText(const CWidgetObjet* widget) {
        return std::u16string((widget->*(&CWidgetPeek::m_BulleText)).View());
    }
    static uint32_t TextColour(const CWidgetObjet* widget) {
        return widget->*(&CWidgetPeek::m_TextColour);
    }
};
