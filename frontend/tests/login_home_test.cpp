/*
 * Drives the login, home and credits screens against templates, sprites and empty save files that
 * the tests put in place themselves. A test writes the saves first, then builds the screen for a
 * profile and either calls Begin() and inspects its widgets, or hands it to RunWith, whose
 * callback sends keys and clicks by frame number. What the user chose is read back from the run's
 * return value and from the screen's own result fields. The order matters because markers,
 * tooltips and enabled buttons reflect the saved games present when the screen begins.
 */
#include "frontend/credits_screen.h"
#include "frontend/home_screen.h"
#include "frontend/login_screen.h"
#include "startup_templates.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique.h"
#include "widgets/widget_statique_multi.h"

#include "gfx2d/sprite.h"

namespace {

class LoginHomeTest : public FrontEndTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the templates are registered under the names the
        // tests pass to the screens. A test may call PutTemplate again with the same name to
        // replace one of them.
        FrontEndTest::SetUp();
        PutTemplate("Log28", LoginTemplate());
        PutTemplate("Acc28", HomeTemplate());
        PutTemplate("c8msb", MessageBoxTemplate());
        PutTemplate("Cred2", CreditsTemplate(700));
        for (const char* name :
             {"Mo001", "Mo111", "NN020", "NN021", "NN022", "NN023", "NN024", "defaut", "question"})
            PutSprite(name);
        m_pMouse = new CMouse;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs its clicks
        // without the mouse process.
        ASSERT_TRUE(AddProcess(m_pMouse, true, false, true));
    }
    CMouse* m_pMouse = nullptr;
};

// Slot 0 is the autosave, and higher numbers are ordinary saves. The side is 'c' for Celtic or 'p'
// for Christian, and the cases use both upper and lower case because either must be recognised.
struct SaveFile {
    int slot;
    char side;
};

TEST_F(LoginHomeTest, LoginMarkersFollowTheSavedGamesOfEachProfile) {
    struct Case {
        const char* what;
        std::vector<SaveFile> saves; // of profile 2
        int current;
        const char* sprite; // null: no marker
        bool markerTooltip;
    };
    const Case cases[] = {
        {"a Celtic autosave alone counts as used", {{0, 'c'}}, 1, "Mo001", false},
        {"a Christian slot 10 alone", {{10, 'P'}}, 1, "Mo001", false},
        {"the current profile with saves", {{3, 'C'}, {0, 'p'}}, 2, "Mo111", true},
        {"an empty current profile shows no marker", {}, 2, nullptr, false},
        {"an empty other profile", {}, 1, nullptr, false},
    };
    for (const Case& c : cases) {
        // Saves would otherwise pile up from case to case, and the two cases with an empty profile
        // 2 come after cases that wrote files for it.
        std::filesystem::remove_all(m_Root + "/Profiles");
        for (const SaveFile& save : c.saves) PutEmptySave(2, save.slot, save.side);
        CIntLogin login("Log28", c.current);
        ASSERT_TRUE(login.Begin()) << c.what;
        CWidgetStatique* marker = login.GetPlayerMarker(2);
        EXPECT_EQ(login.IsProfileEmpty(2), c.saves.empty()) << c.what;
        // The marker needs a saved game, not just the current profile: with current 2 and no saves
        // it stays hidden. With saves, current 1 gives Mo001 at rest and current 2 gives the
        // animated Mo111.
        EXPECT_EQ(marker->IsVisible(), c.sprite != nullptr) << c.what;
        if (c.sprite) {
            ASSERT_NE(marker->GetPictureSprite(), nullptr) << c.what;
            EXPECT_STREQ(marker->GetPictureSprite()->GetName(), c.sprite) << c.what;
            const bool current = c.current == 2;
            EXPECT_EQ(marker->IsAnimating(), current) << c.what;
            if (current) {
                EXPECT_EQ(marker->GetPictureSprite()->m_Speed, 25.0f);
            }
        }
        EXPECT_EQ(marker->HasBulle(), c.markerTooltip) << c.what;
        if (c.markerTooltip) {
            EXPECT_EQ(CWidgetPeek::BulleText(marker), u"Joueur actuel");
            EXPECT_EQ(marker->GetBulleTextColour(), 0xFFFF0000u);
        }
        // The button's tooltip: its caption and the suffix of text 600 or 601.
        EXPECT_EQ(CWidgetPeek::BulleText(login.GetPlayerBouton(2)),
                  std::u16string(u"Joueur 2 : ") + (c.saves.empty() ? u"vide" : u"parties"))
            << c.what;
        EXPECT_EQ(CWidgetPeek::BulleText(login.GetPlayerBouton(4)), u"Joueur 4 : vide");
        // Profile 2 is left out because it is the one under test. Marker 1 must stay hidden even
        // in the cases where profile 1 is current, since that profile has no saves.
        for (int n : {1, 3, 4, 5}) EXPECT_FALSE(login.GetPlayerMarker(n)->IsVisible()) << c.what;
    }
}

TEST_F(LoginHomeTest, LoginPicksAProfileOrQuitsAndIgnoresTheKeyboard) {
    for (int pick = 1; pick <= 5; ++pick) {
        CIntLogin login("Log28", 3);
        // The keys go in one frame before the click. Had either of them ended the run, the click
        // would not happen and m_Profile would still be 3, which fails for the picks other than 3.
        const unsigned char quit = RunWith(login, [&](int frame) {
            if (frame == 1) {
                Key(1);  // Escape does not quit
                Key(28); // nor does Enter
            } else if (frame == 2) {
                Click(login.GetPlayerBouton(pick));
            }
        });
        EXPECT_FALSE(quit);
        EXPECT_EQ(login.m_Profile, pick);
    }
    CIntLogin login("Log28", 4);
    // Widget 100111 is the quit button, found by name as IDBOUTONQUITTER further down. Quitting
    // makes the run return true and leaves the profile at the 4 it was given.
    EXPECT_TRUE(RunWith(login, [&](int) { Click(login.FindWidget(100111)); }));
    EXPECT_EQ(login.m_Profile, 4);
    // The pointer over a player button is the active one; off it, the plain one.
    CIntLogin again("Log28", 4);
    ASSERT_TRUE(again.Begin());
    EXPECT_EQ(again.GetPlayerBouton(1)->GetPointerShape(), 104);
    EXPECT_EQ(again.FindWidgetByName("IDBOUTONQUITTER")->GetPointerShape(), 104);
}

TEST_F(LoginHomeTest, LoginRefusesPlayerNumbersOutsideFive) {
    CIntLogin login("Log28", 1);
    ASSERT_TRUE(login.Begin());
    for (int n : {0, 6}) {
        Warnings().clear();
        EXPECT_THROW(login.GetPlayerBouton(n), std::domain_error);
        EXPECT_THROW(login.GetPlayerMarker(n), std::domain_error);
        // Both getters report the same text, which names GetPlayerBouton even when GetPlayerMarker
        // was called. That is why the expected list holds it twice.
        const std::string text =
            "CIntLogin ::GetPlayerBouton [" + std::to_string(n) + "] : bouton inexistant !";
        EXPECT_EQ(Warnings(), (std::vector<std::string>{text, text}));
    }
    // A current profile outside the five only means no marker shows it.
    PutEmptySave(3, 0, 'c');
    CIntLogin outside("Log28", 7);
    ASSERT_TRUE(outside.Begin());
    EXPECT_FALSE(outside.GetPlayerMarker(3)->IsAnimating());
}

TEST_F(LoginHomeTest, ATemplateWithoutAWidgetStopsWithOneErrorNamingIt) {
    struct Case {
        const char* screen;
        std::vector<CTemplateBlock> blocks;
        int dropped;
        const char* message;
    };
    // Takes the list by value, so the caller's template stays whole. The id is compared as text
    // with the second word of a block, and the size test keeps shorter blocks from being indexed
    // past their end.
    auto without = [](std::vector<CTemplateBlock> blocks, int id) {
        std::erase_if(blocks, [&](const CTemplateBlock& block) {
            return block.m_Words.size() > 1 && block.m_Words[1] == std::to_string(id);
        });
        return blocks;
    };
    const Case cases[] = {
        {"Log28", without(LoginTemplate(), 100108), 100108,
         "Le gabarit Log28 n'a pas le widget 100108 !"},
        {"Log28", without(LoginTemplate(), 100111), 100111,
         "Le gabarit Log28 n'a pas le widget IDBOUTONQUITTER !"},
        {"Acc28", without(HomeTemplate(), 100100), 100100,
         "Le gabarit Acc28 n'a pas le widget 100100 !"},
        {"Acc28", without(HomeTemplate(), 100108), 100108,
         "Le gabarit Acc28 n'a pas le widget 100108 !"},
    };
    for (const Case& c : cases) {
        PutTemplate(c.screen, c.blocks);
        std::unique_ptr<CWidgetInterface> screen;
        // The conversion to std::string makes this compare characters; two const char pointers
        // would be compared by address.
        if (std::string(c.screen) == "Log28")
            screen = std::make_unique<CIntLogin>("Log28", 1);
        else
            screen = std::make_unique<CIntAccueil>("Acc28", 1);
        try {
            screen->Begin();
            // Reached only when Begin() returns normally. The dropped id is printed so that the
            // failing case can be told from the others.
            ADD_FAILURE() << c.dropped;
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A widget of another kind under the id counts as missing.
    std::vector<CTemplateBlock> blocks = HomeTemplate();
    // Index 6 is a position in the list HomeTemplate() returns, so this line depends on the order
    // of the blocks there. The static takes the place of the block at that position and carries id
    // 100105, which the home screen expects to be a button.
    blocks[6] = Static("quitter", 100105, 100, 220);
    PutTemplate("Acc28", blocks);
    CIntAccueil home("Acc28", 1);
    EXPECT_THROW(home.Begin(), std::domain_error);
}

// Continue follows slot 0 of either side and load follows the numbered slots. A Celtic slot 10
// alone gives load without continue, while slot 1 on one side and slot 0 on the other give both.
TEST_F(LoginHomeTest, HomeButtonsFollowTheProfilesSavedGames) {
    struct Case {
        const char* what;
        std::vector<SaveFile> saves; // of profile 3
        bool continueOn;
        bool loadOn;
    };
    const Case cases[] = {
        {"nothing", {}, false, false},
        {"a Christian autosave alone", {{0, 'P'}}, true, false},
        {"a Celtic autosave alone", {{0, 'c'}}, true, false},
        {"a Celtic slot 10 alone", {{10, 'C'}}, false, true},
        {"a Christian slot 1 and a Celtic autosave", {{1, 'p'}, {0, 'C'}}, true, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_Root + "/Profiles");
        for (const SaveFile& save : c.saves) PutEmptySave(3, save.slot, save.side);
        // Another profile's games change nothing.
        PutEmptySave(2, 0, 'p');
        // Together with the autosave above, this would switch on both buttons if the screen looked
        // at profile 2 instead of profile 3.
        PutEmptySave(2, 4, 'c');
        CIntAccueil home("Acc28", 3);
        ASSERT_TRUE(home.Begin()) << c.what;
        CWidgetObjet* buttons[] = {home.FindWidget(100102), home.FindWidget(100103)};
        const bool expected[] = {c.continueOn, c.loadOn};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(buttons[i]->IsEnabled(), expected[i]) << c.what << " " << i;
            EXPECT_EQ(CWidgetPeek::TextColour(buttons[i]), expected[i] ? 0xFFC9D8E3u : 0xFF675840u)
                << c.what << " " << i;
        }
        EXPECT_EQ(home.FindWidget(100100)->GetText().View(), u"Accueil");
        EXPECT_EQ(home.FindWidget(100101)->GetPointerShape(), 104);
    }
}

TEST_F(LoginHomeTest, CrestsOfTheFiveProfiles) {
    // Indexed by profile minus 1. The sprite numbers do not follow the profiles: profile 2 has
    // NN023 and profile 4 has NN021.
    const char* crests[] = {"NN020", "NN023", "NN022", "NN021", "NN024"};
    for (int profile = 1; profile <= 5; ++profile) {
        EXPECT_EQ(CIntAccueil::GetBlasonSprite(profile), crests[profile - 1]);
        CIntAccueil home("Acc28", profile);
        ASSERT_TRUE(home.Begin());
        auto* crest = dynamic_cast<CWidgetStatique*>(home.FindWidget(100106));
        ASSERT_NE(crest->GetPictureSprite(), nullptr);
        EXPECT_STREQ(crest->GetPictureSprite()->GetName(), crests[profile - 1]);
    }
    for (int profile : {0, 6}) {
        Warnings().clear();
        EXPECT_THROW(CIntAccueil::GetBlasonSprite(profile), std::domain_error);
        // Checked before the home screen below is begun, so the list holds just the one warning of
        // the direct call.
        EXPECT_EQ(Warnings(), (std::vector<std::string>{"CIntAccueil::GetBlasonSprite - joueur "
                                                        "inconnu : " +
                                                        std::to_string(profile)}));
        CIntAccueil home("Acc28", profile);
        EXPECT_THROW(home.Begin(), std::domain_error);
    }
}

TEST_F(LoginHomeTest, HomeReportsEachChoice) {
    // An autosave and a numbered save are both needed here, since without them the continue and
    // load buttons would be disabled and could not report 2 and 3.
    PutEmptySave(1, 0, 'c');
    PutEmptySave(1, 2, 'p');
    const std::pair<int, int> choices[] = {
        {100101, 1}, {100102, 2}, {100103, 3}, {100104, 4}, {100107, 5}};
    for (const auto& choice : choices) {
        CIntAccueil home("Acc28", 1);
        EXPECT_FALSE(RunWith(home, [&](int) { Click(home.FindWidget(choice.first)); }));
        EXPECT_EQ(home.m_Result, choice.second);
    }
    // Escape and Enter do nothing; the crest neither.
    CIntAccueil home("Acc28", 1);
    EXPECT_FALSE(RunWith(home, [&](int frame) {
        if (frame == 1) {
            Key(1);
            Key(28);
            Click(home.FindWidget(100106));
        } else {
            // The second frame is reached only if the keys and the crest click left the run open.
            // The final result of 1 then comes from this click on 100101.
            EXPECT_FALSE(home.m_bModalDone);
            Click(home.FindWidget(100101));
        }
    }));
    EXPECT_EQ(home.m_Result, 1);
}

TEST_F(LoginHomeTest, QuitAsksAndCreditsReturnToTheHomeScreen) {
    struct Case {
        int key; // answer to the question: Enter yes, Escape no
        unsigned char result;
    };
    for (const Case& c : {Case{28, 1}, Case{1, 0}}) {
        CIntAccueil home("Acc28", 2);
        // Both answers end the home screen's run with m_Result at -1, so the return value alone
        // separates quitting (1) from staying (0).
        const unsigned char result = RunWith(home, [&](int frame) {
            if (frame == 1)
                Click(home.FindWidget(100105));
            else
                Key(c.key); // the box's own frames
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(home.m_Result, -1);
    }
    CIntAccueil home("Acc28", 2);
    int credits = 0;
    EXPECT_FALSE(RunWith(home, [&](int frame) {
        if (frame == 1) {
            Click(home.FindWidget(100108));
        } else {
            // Counts the frames after the click, which shows that the run went on into the credits
            // instead of ending at once.
            ++credits;
            Key(1); // Escape closes the credits
        }
    }));
    EXPECT_EQ(home.m_Result, -1);
    EXPECT_GE(credits, 1);
}

class CreditsTest : public LoginHomeTest {};

TEST_F(CreditsTest, TheTextScrollsAPixelAFrameBelowAHundredFramesASecond) {
    struct Case {
        double frameSeconds;
        int framesPerPixel;
    };
    // A step moves the text by one pixel at most, once 0.01 s has passed. Frames of 0.006 s need
    // two steps (0.012 s), and the surplus is dropped: carrying it over would give about 1.67
    // frames a pixel, not 2.
    for (const Case& c : {Case{0.02, 1}, Case{0.011, 1}, Case{0.006, 2}}) {
        CIntCredits credits;
        ASSERT_TRUE(credits.Begin());
        // Thirty leading empty lines, then the catalog's two.
        EXPECT_EQ(credits.m_pText->GetText().View().substr(0, 31),
                  std::u16string(30, u'\n') + u"P");
        const int lines = credits.m_pText->GetLineCount();
        const int lineHeight = credits.m_pText->GetLineSize().y;
        EXPECT_EQ(lines, 32);
        ASSERT_GT(lineHeight, 0);
        // The frames of the modal run, without their drawing.
        int frames = 0;
        // The frame limit turns a scroll that does not end into a failed expectation instead of a
        // hang.
        while (!credits.m_bModalDone && frames < 100000) {
            m_Clock.m_Now += c.frameSeconds;
            EXPECT_EQ(credits.OnStep(), 1);
            ++frames;
        }
        // The run ends on the step that passes the height of every line.
        EXPECT_EQ(credits.m_ScrollOffset, lines * lineHeight + 1) << c.frameSeconds;
        // With a line height of 10, for example, 32 lines make 320 pixels, so the run ends at
        // offset 321 after about 321 frames, or 642 when a pixel takes two.
        EXPECT_NEAR(frames, (lines * lineHeight + 1) * c.framesPerPixel, 1) << c.frameSeconds;
        EXPECT_EQ(credits.m_ModalResult, 1);
    }
}

TEST_F(CreditsTest, EnterIsIgnoredAndEscapeOrAClickCloses) {
    CIntCredits credits;
    EXPECT_TRUE(RunWith(credits, [&](int frame) {
        if (frame == 1) {
            EXPECT_TRUE(credits.FindWidget(100102)->HasFocus());
            EXPECT_EQ(credits.FindWidget(100102)->GetPointerShape(), 100);
            Key(28);
        } else if (frame == 2) {
            EXPECT_FALSE(credits.m_bModalDone);
            Key(1);
        }
    }));
    // Reaching the end of the scroll also gives result 1, so the small offset is what shows that
    // Escape closed the screen.
    EXPECT_LT(credits.m_ScrollOffset, 5);
    CIntCredits clicked;
    EXPECT_TRUE(RunWith(clicked, [&](int) { Click(clicked.FindWidget(100102)); }));
    // Trailing line breaks of the text are cut.
    PutTemplate("Cred2", CreditsTemplate(701));
    // Replaces the catalog with a single text whose two '|' stand for line breaks. They must
    // vanish from the end, while the thirty empty lines put in front stay.
    GetWidgetToolkit().m_Catalog.LoadContent(BuildCatalog({{701, u"Fin||"}}, false));
    CIntCredits trailing;
    ASSERT_TRUE(trailing.Begin());
    EXPECT_EQ(trailing.m_pText->GetText().View(), std::u16string(30, u'\n') + u"Fin");
}

} // namespace
