#include "adventure/engine.h"
#include "demo_play_fixture.h"
#include "frontend/base_doc.h"
#include "frontend/base_jeu.h"
#include "frontend/hud.h"
#include "frontend/hud_links.h"
#include "frontend/info_page.h"
#include "frontend/info_panel.h"
#include "frontend_fixture.h"
#include "shell/icons_database.h"
#include "shell/install.h"
#include "testing/adventure_fakes.h"
#include "testing/demo_game.h"
#include "testing/demo_play.h"
#include "testing/demo_startup.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique_multi_hyper.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The demo's screens of play build from its own files without a warning, on both sides.
using DemoPlayTest = DemoPlayFixture;

// At both screen widths the game plays at: 640 unless the player chooses the large screen.
TEST_F(DemoPlayTest, HudPanelAndDatabasesBuild) {
    CFakeWorld world;
    CAEngine engine(world, nullptr, std::make_unique<CFakeEventServer>(), "D\\", "C\\", "V\\",
                    "S\\", false, 80);
    for (const int width : {800, 640})
        for (bool christian : {true, false}) {
            SCOPED_TRACE(testing::Message() << width << (christian ? " Christian" : " Celtic"));
            SetWidgetResolution(width);
            {
                const std::string size = width == 800 ? "8" : "6";
                CIntJeu hud(((christian ? "p" : "c") + size + "jeu").c_str(), &engine, christian);
                hud.Show();
                ASSERT_NE(hud.GetMainButton(), nullptr);
                ASSERT_NE(hud.GetInfoPanel(), nullptr);
                const CRect r = hud.GetRect();
                EXPECT_EQ(std::make_pair(r.right - r.left + 1, r.bottom - r.top + 1),
                          std::make_pair(width, 100));
                hud.SetMode(4, false);
                hud.FlashBaseJeuButton();
                hud.Hide();
            }
            CIntBaseDoc doc("BaseDoc", christian, "Arial", 18, false, false);
            // The kingdom's theme has two pages after its main one, so the base holds six.
            EXPECT_EQ(doc.GetFiches().GetCount(), 6);
            EXPECT_TRUE(doc.IsFicheActive(11)); // the weapons, open from the start
            doc.ShowScreen();
            EXPECT_EQ(doc.GetCurrentFiche(), 1);
            doc.HideScreen();

            CIntBaseJeu game("BaseJeu", christian, "Arial", 18, false, false);
            // The demo quest's step unlocks entry 1 of quest 5.
            const int quest = christian ? 5 : 15;
            EXPECT_FALSE(game.IsFicheActive(quest));
            EXPECT_TRUE(game.SetBlocTexteActive(1, 5, true, nullptr));
            EXPECT_TRUE(game.IsFicheActive(quest));
            game.ShowScreen();
            game.ShowFiche(quest, 1, true);
            EXPECT_NE(game.GetButton(CIntBaseJeu::kViewWidget), nullptr);
            auto* text =
                dynamic_cast<CWidgetStatiqueMultiHyper*>(game.GetButton(CIntBaseJeu::kTextWidget));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetPuceCount(), 1); // the hand of entry 1
            game.HideScreen();
        }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

TEST_F(DemoPlayTest, TheGameProcessMakesThemThroughItsLinks) {
    GetGameLinks() = CGameLinks();
    InstallPlayLinks();
    CFakeWorld world;
    CAEngine engine(world, nullptr, std::make_unique<CFakeEventServer>(), "D\\", "C\\", "V\\",
                    "S\\", false, 80);
    std::unique_ptr<CHeadUpDisplayLink> hud =
        GetGameLinks().CreateHeadUpDisplay("p8jeu", engine, true);
    ASSERT_NE(dynamic_cast<CIntJeu*>(hud.get()), nullptr);
    hud->ShowScreen();
    EXPECT_EQ(hud->GetSlideState(), CHeadUpDisplayLink::kHidden);
    hud->HideScreen();
    std::unique_ptr<CDocBaseLink> doc =
        GetGameLinks().CreateDocBase("BaseDoc", true, "Arial", 18, true, false);
    EXPECT_EQ(dynamic_cast<CIntBaseDoc&>(*doc).GetFiches().GetCount(), 6);
    std::unique_ptr<CGameBaseLink> game =
        GetGameLinks().CreateGameBase("BaseJeu", true, "Arial", 18, true, false);
    EXPECT_TRUE(game->SetBlocTexteActive(1u, 5u, true, nullptr));
    EXPECT_TRUE(dynamic_cast<CIntBaseJeu&>(*game).IsFicheActive(5));
    GetGameLinks() = CGameLinks();
}

// Every item the icons files of both sides name has its pictures, normal and (on the clue and
// destination pages) greyed, and the head-up display adds and announces each without a warning;
// the panel shows its objects above its button row, at both widths and on both sides (the panel
// puts the items' tops at 33 at 640, 41 or 42 by side at 800, its button row at 78).
TEST_F(DemoPlayTest, EveryItemHasItsIcons) {
    ASSERT_TRUE(WriteDemoGameTexts(m_Root));
    CFakeWorld world;
    CAEngine engine(world, nullptr, std::make_unique<CFakeEventServer>(), "D\\", "C\\", "V\\",
                    "S\\", false, 80);
    for (const int width : {800, 640})
        for (bool christian : {true, false}) {
            SCOPED_TRACE(testing::Message() << width << (christian ? " Christian" : " Celtic"));
            SetWidgetResolution(width);
            std::ifstream file(m_Root +
                                   (christian ? "/Interface/IconsP.cfg" : "/Interface/IconsC.cfg"),
                               std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
            CIconsDatabase icons;
            ASSERT_TRUE(icons.LoadContent(bytes));
            const std::string size = width == 800 ? "8" : "6";
            CIntJeu hud(((christian ? "p" : "c") + size + "jeu").c_str(), &engine, christian);
            hud.Show();
            const std::string folder =
                m_Root + (width == 800 ? "/Interface/800X600/" : "/Interface/640X480/");
            int named = 0;
            for (int kind = 0; kind < CIconsDatabase::kKinds; ++kind)
                for (uint32_t item = 0; item < icons.GetCount(kind); ++item) {
                    if (icons.GetEntry(kind, item) == CIconsDatabase::kUnset) continue;
                    char name[16];
                    std::snprintf(name, sizeof name, "iic%d%03u", kind,
                                  static_cast<unsigned>(icons.GetIconNumber(kind, item)));
                    EXPECT_TRUE(std::filesystem::exists(folder + name + "n.spr")) << name;
                    if (kind != 0) {
                        EXPECT_TRUE(std::filesystem::exists(folder + name + "g.spr")) << name;
                    }
                    hud.AddNewItem(kind, name, static_cast<int>(item), 1, CWString(u"x"));
                    ++named;
                }
            EXPECT_EQ(named, 10); // four objects, three clues, three destinations
            // The objects in view stand clear of the panel's button row, which the display's
            // buttons share.
            const CInfoPanel* panel = hud.GetInfoPanel();
            ASSERT_NE(panel, nullptr);
            const CWidgetObjet* menu = panel->FindWidgetByName("IDBOUTONMENU");
            ASSERT_NE(menu, nullptr);
            int shown = 0;
            for (CNamedObject* node : panel->GetPage(0)->GetButtons()) {
                const CWidgetObjet* item = static_cast<CInfoPage::CButtonNode*>(node)->m_pWidget;
                if (!item->IsVisible()) continue;
                ++shown;
                EXPECT_LT(item->GetRect().bottom, menu->GetRect().top) << item->GetName();
            }
            EXPECT_EQ(shown, 4);
            hud.Hide();
        }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

// In each language of the demo, every button of the display and its panel has a tooltip that
// says what the button does, from the message catalog as the installation writes it: the tool's
// empty catalog, then each writer's texts; the question box's answers stay as they were.
TEST_F(DemoPlayTest, TheDisplayAndPanelButtonsSayWhatTheyDo) {
    struct Language {
        const char* folder;
        std::u16string objects, topics, places, journal, menu, map, talk, goOn, fight;
    };
    const Language languages[] = {
        {"english", u"Objects", u"Topics", u"Places", u"Journal", u"Menu", u"Map", u"Talk",
         u"Go on talking", u"Fight"},
        {"french", u"Objets", u"Sujets", u"Lieux", u"Journal", u"Menu", u"Carte", u"Parler",
         u"Continuer de parler", u"Combattre"},
    };
    const std::filesystem::path root(m_Root);
    auto tales = [&](const char* folder) {
        return root / "Locale" / folder / "Catalogs" / "tales.cat";
    };
    for (const Language& language : languages) {
        std::filesystem::create_directories(tales(language.folder).parent_path());
        ASSERT_TRUE(WriteCatalog(tales(language.folder).string(), {}, true));
    }
    ASSERT_TRUE(WriteDemoStartup(root));
    ASSERT_TRUE(WriteDemoPlay(root));
    auto load = [&](const char* folder) {
        std::ifstream file(tales(folder), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return GetWidgetToolkit().m_Catalog.LoadContent(bytes.str());
    };
    auto text = [](int id) {
        CWString found;
        GetWidgetText(id, found);
        return std::u16string(found.View());
    };
    std::vector<std::vector<std::u16string>> answers;
    for (const Language& language : languages) {
        ASSERT_TRUE(load(language.folder));
        answers.push_back({text(501), text(502), text(503), text(504)});
    }
    ASSERT_TRUE(WriteDemoGameTexts(root));

    CFakeWorld world;
    CAEngine engine(world, nullptr, std::make_unique<CFakeEventServer>(), "D\\", "C\\", "V\\",
                    "S\\", false, 80);
    for (size_t i = 0; i < std::size(languages); ++i) {
        const Language& language = languages[i];
        SCOPED_TRACE(language.folder);
        ASSERT_TRUE(load(language.folder));
        EXPECT_EQ((std::vector<std::u16string>{text(501), text(502), text(503), text(504)}),
                  answers[i]);
        CIntJeu hud("p8jeu", &engine, true);
        hud.Show();
        auto tip = [&](const CWidgetObjet* widget) -> std::u16string {
            return widget ? text(widget->GetBulleTextId()) : u"(no widget)";
        };
        const CInfoPanel* panel = hud.GetInfoPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(tip(panel->FindWidgetByName("IDCOMMUTATEUROBJ")), language.objects);
        EXPECT_EQ(tip(panel->FindWidgetByName("IDCOMMUTATEURINDIC")), language.topics);
        EXPECT_EQ(tip(panel->FindWidgetByName("IDCOMMUTATEURDEST")), language.places);
        EXPECT_EQ(tip(panel->FindWidgetByName("IDBOUTONJEU")), language.journal);
        EXPECT_EQ(tip(panel->FindWidgetByName("IDBOUTONMENU")), language.menu);
        EXPECT_EQ(tip(hud.GetMainButton()), language.map);  // exploring
        hud.SetMode(3, false);                              // a conversation, its icon as it is
        EXPECT_EQ(tip(hud.GetMainButton()), language.talk); // a conversation's topics
        hud.SetMainButtonAlternate();
        EXPECT_EQ(tip(hud.GetMainButton()), language.goOn); // a topic under way
        hud.SetMode(4, false);
        EXPECT_EQ(tip(hud.GetChoice(1)), language.goOn); // a challenge: talk or fight
        EXPECT_EQ(tip(hud.GetChoice(2)), language.fight);
        hud.Hide();
    }
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace
