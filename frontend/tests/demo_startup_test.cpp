#include "foundation/catalog.h"
#include "frontend/credits_screen.h"
#include "frontend/device_dialogs.h"
#include "frontend/home_screen.h"
#include "frontend/language_dialog.h"
#include "frontend/load_screen.h"
#include "frontend/login_screen.h"
#include "frontend/menu_screen.h"
#include "frontend/options_screen.h"
#include "frontend/save_screen.h"
#include "frontend/startup_controller.h"
#include "frontend/volume_dialog.h"
#include "startup_fakes.h"
#include "testing/demo_startup.h"
#include "widgets/message_box.h"
#include "widgets/widget_bouton.h"

#include <fstream>
#include <sstream>

namespace {

class DemoStartupTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        const std::filesystem::path root(m_Root);
        const std::string tales = (root / "Locale" / "english" / "Catalogs" / "tales.cat").string();
        std::filesystem::create_directories(root / "Locale" / "english" / "Catalogs");
        ASSERT_TRUE(WriteCatalog(tales, {{1, u"OK"}}, true));
        ASSERT_TRUE(WriteDemoStartup(root));
        std::ifstream file(tales, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        CWidgetToolkit& toolkit = GetWidgetToolkit();
        ASSERT_TRUE(toolkit.m_Catalog.LoadContent(bytes.str()));
        toolkit.m_InterfaceDir = "Interface\\";
        toolkit.m_SpriteBaseDir = "Interface\\";
        SetWidgetResolution(800);
        m_Devices.m_Displays = {{"display", "Affichage", true}};
        m_Devices.m_CurrentDisplay = "display";
        m_Devices.m_Drivers = {Driver("Son", true, true)};
        SetStartupDevices(&m_Devices);
        m_pMouse = new CMouse;
        ASSERT_TRUE(AddProcess(m_pMouse, true, false, true));
    }
    void TearDown() override {
        m_System.m_OnPump = nullptr;
        SetStartupDevices(nullptr);
        FrontEndTest::TearDown();
    }
    // The screen running modally now, the innermost one.
    template <class Screen> static Screen* Current() {
        return dynamic_cast<Screen*>(GetModalList().GetTail());
    }

    CListedDevices m_Devices;
    CMouse* m_pMouse = nullptr;
};

// The demo installation's templates, pictures and texts build every screen.
TEST_F(DemoStartupTest, TheDemoBuildsEveryStartupScreen) {
    CWString text;
    EXPECT_TRUE(GetWidgetText(1, text));
    EXPECT_TRUE(GetWidgetText(604, text));
    PutEmptySave(1, 0, 'c');

    std::vector<std::unique_ptr<CWidgetInterface>> screens;
    screens.push_back(std::make_unique<CIntLogin>("Log28", 1));
    screens.push_back(std::make_unique<CIntAccueil>("Acc28", 2));
    screens.push_back(std::make_unique<CIntOptions>("Opt28", 0, 0, true, false, true, true, true,
                                                    100, 0, 0, false, nullptr, 100));
    screens.push_back(std::make_unique<CIntCarteGraphique>("GCr28", 0));
    screens.push_back(std::make_unique<CIntCarteSon>("SCr28", 0));
    screens.push_back(std::make_unique<CIntChargement>("Loa28", 3));
    screens.push_back(std::make_unique<CIntMenuJeu>("MJe28", true, false, false, true));
    screens.push_back(std::make_unique<CIntSauvegarde>("Sav28", 4, 1));
    screens.push_back(std::make_unique<CIntCredits>());
    screens.push_back(std::make_unique<CIntVolumeSon>("SndV8", 70));
    screens.push_back(std::make_unique<CIntChoixLangue>("Lang8", 0, 0));
    screens.push_back(std::make_unique<CWidgetMessageBox>("c8msb", 500, 0x42));
    for (auto& screen : screens) {
        Warnings().clear();
        EXPECT_TRUE(screen->Begin()) << screen->GetTemplateName().c_str();
        EXPECT_TRUE(Warnings().empty())
            << screen->GetTemplateName().c_str() << ": " << Warnings().front();
    }
    // The in-game menu and the save screen at 640 x 480, the width a game plays at by default.
    SetWidgetResolution(640);
    std::vector<std::unique_ptr<CWidgetInterface>> small;
    small.push_back(std::make_unique<CIntMenuJeu>("MJe26", true, false, false, true));
    small.push_back(std::make_unique<CIntSauvegarde>("Sav26", 4, 1));
    for (auto& screen : small) {
        Warnings().clear();
        EXPECT_TRUE(screen->Begin()) << screen->GetTemplateName().c_str();
        EXPECT_TRUE(Warnings().empty())
            << screen->GetTemplateName().c_str() << ": " << Warnings().front();
        const CRect r = screen->GetRect();
        EXPECT_EQ(std::make_pair(r.right - r.left + 1, r.bottom - r.top + 1),
                  std::make_pair(640, 480));
    }
    small.clear();
    SetWidgetResolution(800);
    // Every full screen covers the whole 800 x 600 display; a root block read with a word out of
    // place gives an empty rectangle, and the screen never shows.
    screens.pop_back(); // the message box sizes itself to its text
    for (auto& screen : screens) {
        const CRect r = screen->GetRect();
        EXPECT_EQ(std::make_pair(r.right - r.left + 1, r.bottom - r.top + 1),
                  std::make_pair(800, 600))
            << screen->GetTemplateName().c_str();
    }
}

// Each locale folder gets the screens' and boxes' texts in its own language, every one of them:
// the French installation's login, home and options screens and its quit box speak French.
TEST_F(DemoStartupTest, EachLocaleGetsTheTextsInItsOwnLanguage) {
    const std::filesystem::path root = std::filesystem::path(m_Root) / "two";
    auto tales = [&](const char* folder) {
        return root / "Locale" / folder / "Catalogs" / "tales.cat";
    };
    for (const char* folder : {"english", "french"}) {
        std::filesystem::create_directories(tales(folder).parent_path());
        ASSERT_TRUE(WriteCatalog(tales(folder).string(), {}, true));
    }
    ASSERT_TRUE(WriteDemoStartup(root));
    CCatalog english, french;
    for (auto [folder, catalog] : {std::pair{"english", &english}, std::pair{"french", &french}}) {
        std::ifstream file(tales(folder), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        ASSERT_TRUE(catalog->LoadContent(bytes.str())) << folder;
    }
    auto text = [](const CCatalog& catalog, int id) {
        CWString found;
        catalog.GetText(id, found);
        return std::u16string(found.View());
    };
    const struct {
        int id;
        std::u16string english, french;
    } cases[] = {
        {603, u"Who is playing?", u"Qui joue ?"},         // the login screen's title
        {610, u"Player 1", u"Joueur 1"},                  // and its first player
        {620, u"New game", u"Nouvelle partie"},           // the home screen
        {605, u"Quit", u"Quitter"},                       // both screens' way out
        {630, u"Display", u"Affichage"},                  // the options screen
        {500, u"Leave Oathvale?", u"Quitter Oathvale ?"}, // the quit box's question
        {503, u"Yes", u"Oui"},                            // and its two answers
        {504, u"No", u"Non"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(english, c.id), c.english) << c.id;
        EXPECT_EQ(text(french, c.id), c.french) << c.id;
    }
    // Nothing is left in one language only.
    EXPECT_EQ(english.GetCount(), french.GetCount());
    for (int id = 0; id <= english.GetHighest(); ++id) {
        CWString found;
        EXPECT_EQ(english.GetText(id, found), french.GetText(id, found)) << id;
    }
}

// Clicks on the demo's screens lead from the login screen to a new game, and on a second run
// from the home screen to a confirmed quit.
TEST_F(DemoStartupTest, ClicksLeadFromTheLoginScreenToANewGameAndToQuitting) {
    std::vector<std::string> seen;
    m_System.m_OnPump = [&] {
        m_Clock.m_Now += 0.5;
        if (seen.size() > 200) throw std::runtime_error("the controller did not end");
        if (auto* login = Current<CIntLogin>()) {
            seen.push_back("login");
            Click(login->GetPlayerBouton(2));
        } else if (auto* home = Current<CIntAccueil>()) {
            seen.push_back("home");
            Click(home->FindWidget(100101));
        }
    };
    CAccueil first(1, true, false, true, true, true, false, 100, 0, 0, false);
    EXPECT_EQ(first.Execute(), 2);
    EXPECT_EQ(first.m_ChosenProfile, 2);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "login");
    EXPECT_EQ(seen.back(), "home");

    seen.clear();
    m_pMouse->m_bVisible = true;
    m_System.m_OnPump = [&] {
        m_Clock.m_Now += 0.5;
        if (seen.size() > 200) throw std::runtime_error("the controller did not end");
        if (auto* box = Current<CWidgetMessageBox>()) {
            seen.push_back("question");
            Click(box->GetButton(0));
        } else if (auto* home = Current<CIntAccueil>()) {
            seen.push_back("home");
            Click(home->FindWidget(100105));
        }
    };
    CAccueil second(2, true, false, true, true, true, true, 100, 0, 0, false);
    EXPECT_EQ(second.Execute(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"home", "question"}));
}

} // namespace
