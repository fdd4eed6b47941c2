/*
 * Checks the load screen, the save screen and the in-game menu against saved games written to disk
 * by the real save writer. PutSave sets the fake clock, writes a thumbnail and a header, and
 * closes the archive; a screen's Begin then reads those files back and picks its opening side and
 * slot. Saves must therefore be in place before Begin. Some tests send events straight to a
 * screen, others run its modal loop through RunWith, and the menu transitions replace the screens
 * with scripted steps. Slots count from 1 while list rows count from 0, and side 'P' is 1, 'C' is
 * 0.
 */
#include "frontend/load_screen.h"
#include "frontend/menu_screen.h"
#include "frontend/save_screen.h"
#include "frontend/save_thumbnail.h"
#include "gfx2d/sprite.h"
#include "startup_fakes.h"
#include "startup_templates.h"
#include "testing/bigfile_writer.h"
#include "widgets/message_box.h"
#include "widgets/widget_bitmap.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_statique.h"

#include <deque>

namespace {

// The time that the UTC hook reports. PutSave sets it before BeginSave, which is how each save
// gets its own stamp.
CUtcTime g_Stamp;

CUtcTime Stamp() {
    return g_Stamp;
}

// A fixed day/month/year layout keeps the expected row text independent of the machine's locale: 4
// May 2026 gives "04/05/2026".
bool DateText(const CUtcTime& time, char* buffer, std::size_t size) {
    std::snprintf(buffer, size, "%02u/%02u/%04u", time.m_Day, time.m_Month, time.m_Year);
    return true;
}

bool TimeText(const CUtcTime& time, char* buffer, std::size_t size) {
    std::snprintf(buffer, size, "%02u:%02u", time.m_Hour, time.m_Minute);
    return true;
}

class LoadSaveTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        PutTemplate("Loa28", LoadTemplate());
        PutTemplate("Loa26", LoadTemplate());
        PutTemplate("Sav28", SaveTemplate());
        PutTemplate("Sav26", SaveTemplate());
        PutTemplate("MJe28", MenuTemplate());
        PutTemplate("c8msb", MessageBoxTemplate());
        for (const char* name : {"NN020", "NN021", "NN022", "NN023", "NN024", "mp", "mc", "MM401",
                                 "MM402", "defaut", "question"})
            PutSprite(name);
        // The stamp hook and the thumbnail loader must be in place before a test writes or opens a
        // save; the two format hooks decide the date and time text in the list rows.
        SetUtcTimeHook(&Stamp);
        SetFormatLocalDateHook(&DateText);
        SetFormatLocalTimeHook(&TimeText);
        InstallSaveThumbnailLoader();
        m_pMouse = new CMouse;
        ASSERT_TRUE(AddProcess(m_pMouse, true, false, true));
    }
    void TearDown() override {
        SetSaveThumbnailLoader(nullptr);
        SetFormatLocalDateHook(nullptr);
        SetFormatLocalTimeHook(nullptr);
        FrontEndTest::TearDown();
    }
    // A saved game written by the game's own writer, stamped at the given day and time, with a
    // thumbnail of one colour.
    void PutSave(int profile, int slot, char side, unsigned quest, unsigned chapter, CUtcTime stamp,
                 uint16_t colour = 0x07E0) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "USER%02d", profile);
        // An existing folder is no error here, so a test can write several saves for one profile.
        std::filesystem::create_directories(m_Root + "/Profiles/" + folder);
        g_Stamp = stamp;
        CSaveThumbnailImage thumbnail;
        ASSERT_TRUE(
            thumbnail.m_Image.Create(4, 3, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
        {
            // The inner block ends the lock before BeginSave is handed the image.
            CImageLock lock(thumbnail.m_Image, kImageLockWrite);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<uint16_t*>(thumbnail.m_Image.Row(y))[x] = colour;
        }
        // BeginSave opens the archive that the static CArchiveWriter calls below go on writing to,
        // so the order is fixed: begin, section, values, close. The save is complete only after
        // Close.
        ASSERT_TRUE(BeginSave("Profiles\\", static_cast<unsigned>(profile),
                              static_cast<unsigned>(slot), side, &thumbnail, false));
        ASSERT_TRUE(CArchiveWriter::BeginSection("Int"));
        ASSERT_TRUE(CArchiveWriter::WriteUInt("Side", side == 'P' ? 1 : 0));
        ASSERT_TRUE(CArchiveWriter::WriteUInt("Quest", quest));
        ASSERT_TRUE(CArchiveWriter::WriteUInt("Chapt", chapter));
        ASSERT_TRUE(CArchiveWriter::Close());
    }
    // The leading 1 is the day of the week, the same for every date, so it says nothing about
    // which stamp is newer.
    static CUtcTime Day(unsigned day, unsigned month, unsigned year, unsigned hour = 12,
                        unsigned minute = 0, unsigned second = 0) {
        return CUtcTime{1, day, month, year, hour, minute, second};
    }
    // Copies the text of a row's cells in child order. An empty slot yields two cells, number and
    // "Vide"; a used one yields four, with title, date and time.
    static std::vector<std::u16string> Row(CWidgetListBox* list, int row) {
        std::vector<std::u16string> cells;
        for (CNamedObject* node : list->GetRow(row)->GetChildren())
            cells.emplace_back(static_cast<CWidgetObjet*>(node)->GetText().View());
        return cells;
    }
    // A button without a sprite gives an empty name, so comparing it with an expected picture
    // fails as an ordinary mismatch.
    static const char* Picture(CWidgetBouton* button) {
        CSprite* sprite = button->GetBitmapSprite(0);
        return sprite ? sprite->GetName() : "";
    }

    CMouse* m_pMouse = nullptr;
};

TEST_F(LoadSaveTest, TheLoadScreenOpensOnTheNewestSavedGame) {
    PutSave(1, 2, 'C', 0, 1, Day(3, 5, 2026));
    // One day newer than the Celtic game, so the screen must open on side 1 with slot 7, which is
    // row 6. The stored quest counts from 0 and the chapter is shown as it is: 2 and 3 read "Quête
    // 3 - Chapitre 3".
    PutSave(1, 7, 'P', 2, 3, Day(4, 5, 2026), 0xF800);
    CIntChargement load("Loa28", 1);
    ASSERT_TRUE(load.Begin());
    EXPECT_EQ(load.m_Side, 1);
    EXPECT_EQ(load.GetSlot(1), 7);
    EXPECT_EQ(load.m_pChristianList->GetSelected(), 6);
    // The side that is not shown also has its newest game selected: slot 2, row 1.
    EXPECT_EQ(load.m_pCelticList->GetSelected(), 1);
    EXPECT_TRUE(load.m_pChristianList->IsVisible());
    EXPECT_FALSE(load.m_pCelticList->IsVisible());
    ASSERT_TRUE(load.m_pThumbnail->HasPicture());
    EXPECT_STREQ(Picture(load.m_pChristianButton), "mp");
    EXPECT_TRUE(load.m_pChristianButton->IsAnimating());
    EXPECT_STREQ(Picture(load.m_pCelticButton), "MM402");
    EXPECT_FALSE(load.m_pCelticButton->IsAnimating());
    EXPECT_EQ(Row(load.m_pChristianList, 6),
              (std::vector<std::u16string>{u"7.", u"Qu\u00eate 3 - Chapitre 3", u"04/05/2026",
                                           u"12:00"}));
    // An empty slot: its number and text 152 in italic.
    EXPECT_EQ(Row(load.m_pChristianList, 0), (std::vector<std::u16string>{u"1.", u"Vide"}));
    EXPECT_EQ(load.m_pChristianList->GetRow(0)->FindById(101)->GetHeight(), 30);
    EXPECT_TRUE(load.FindWidget(100102)->HasFocus());
    // Switching sides keeps each side's selection.
    load.OnEvent(load.m_pCelticButton, 1, 0, 0);
    EXPECT_EQ(load.m_Side, 0);
    EXPECT_EQ(load.GetSlot(0), 2);
    EXPECT_EQ(load.GetSlot(1), 7);
    EXPECT_STREQ(Picture(load.m_pCelticButton), "mc");
    EXPECT_STREQ(Picture(load.m_pChristianButton), "MM401");
    EXPECT_TRUE(load.m_pCelticList->IsVisible());
    load.OnEvent(load.m_pChristianButton, 1, 0, 0);
    EXPECT_EQ(load.GetSlot(1), 7);
    EXPECT_EQ(load.GetSlot(0), 2);
}

// Each pair differs in a way that a wrong field order would get wrong: 31 January has the larger
// day but is older than 1 February, and 31 December 2026 has the larger month but is older than 1
// January 2027.
TEST_F(LoadSaveTest, StampsOrderByYearMonthDayThenTime) {
    struct Case {
        CUtcTime a, b;
        bool aNewerOrSame;
    };
    const Case cases[] = {
        {Day(31, 1, 2026), Day(1, 2, 2026), false},
        {Day(1, 2, 2026), Day(31, 1, 2026), true},
        {Day(1, 1, 2027), Day(31, 12, 2026), true},
        {Day(5, 5, 2026, 10, 0, 1), Day(5, 5, 2026, 10, 0, 0), true},
        {Day(5, 5, 2026, 9, 59, 59), Day(5, 5, 2026, 10, 0, 0), false},
        {Day(5, 5, 2026, 10), Day(5, 5, 2026, 10), true},
    };
    for (const Case& c : cases) {
        const unsigned a[7] = {c.a.m_DayOfWeek, c.a.m_Day,    c.a.m_Month, c.a.m_Year,
                               c.a.m_Hour,      c.a.m_Minute, c.a.m_Second};
        // The day of the week is made different on purpose. In the last case the stamps are
        // otherwise equal, and the answer must still be true, so the comparison has to ignore
        // element 0.
        const unsigned b[7] = {c.b.m_DayOfWeek + 3, c.b.m_Day,    c.b.m_Month, c.b.m_Year,
                               c.b.m_Hour,          c.b.m_Minute, c.b.m_Second};
        EXPECT_EQ(CIntChargement::IsNewerOrSame(a, b), c.aNewerOrSame)
            << c.a.m_Day << "/" << c.a.m_Month;
    }
    // 31 January against 1 February on disk: the February game is chosen.
    PutSave(2, 3, 'C', 0, 0, Day(31, 1, 2026, 23, 59));
    PutSave(2, 4, 'C', 0, 0, Day(1, 2, 2026, 0, 1));
    CIntChargement load("Loa28", 2);
    ASSERT_TRUE(load.Begin());
    EXPECT_EQ(load.m_Side, 0);
    EXPECT_EQ(load.GetSlot(0), 4);
}

// On one side a later slot with the same stamp replaces the earlier one, so slot 5 beats slot 2.
// Between the sides a tie goes to Celtic, although its only game is in slot 1.
TEST_F(LoadSaveTest, EqualStampsChooseTheHigherSlotAndTheCelticSide) {
    PutSave(3, 2, 'P', 0, 0, Day(6, 6, 2026));
    PutSave(3, 5, 'P', 0, 0, Day(6, 6, 2026));
    PutSave(3, 1, 'C', 0, 0, Day(6, 6, 2026));
    CIntChargement load("Loa28", 3);
    ASSERT_TRUE(load.Begin());
    EXPECT_EQ(load.m_Side, 0);
    EXPECT_EQ(load.GetSlot(0), 1);
    // Losing the tie between the sides does not change this list's own choice: slot 5 is row 4.
    EXPECT_EQ(load.m_pChristianList->GetSelected(), 4);
    // No saved game at all: the Celtic side, slot 1 of each list.
    CIntChargement empty("Loa28", 4);
    ASSERT_TRUE(empty.Begin());
    EXPECT_EQ(empty.m_Side, 0);
    EXPECT_EQ(empty.m_pCelticList->GetSelected(), 0);
    EXPECT_EQ(empty.m_pChristianList->GetSelected(), 0);
    EXPECT_FALSE(empty.m_pThumbnail->HasPicture());
}

TEST_F(LoadSaveTest, LoadingNeedsAFileAndCancelEnds) {
    PutSave(1, 2, 'C', 0, 0, Day(3, 5, 2026));
    // A slot file whose header cannot be read: listed empty, yet it can be loaded.
    PutEmptySave(1, 5, 'C');
    CIntChargement load("Loa28", 1);
    ASSERT_TRUE(load.Begin());
    EXPECT_EQ(Row(load.m_pCelticList, 4), (std::vector<std::u16string>{u"5.", u"Vide"}));
    // Event 9 from a list carries the row in its third argument, so row 2 selects slot 3.
    load.OnEvent(load.m_pCelticList, 9, 2, 0); // slot 3, empty
    EXPECT_FALSE(load.m_pThumbnail->HasPicture());
    // With no file behind the slot the load button is ignored and the screen stays open.
    load.OnEvent(load.FindWidget(100102), 1, 0, 0);
    EXPECT_FALSE(load.m_bModalDone);
    load.OnEvent(load.m_pCelticList, 9, 4, 0); // slot 5, unreadable
    EXPECT_FALSE(load.m_pThumbnail->HasPicture());
    load.OnEvent(load.FindWidget(100102), 3, 0, 0); // Enter loads
    EXPECT_TRUE(load.m_bModalDone);
    EXPECT_EQ(load.m_ModalResult, 0);
    EXPECT_EQ(load.GetSlot(0), 5);
    // A saved game without its picture shows none.
    std::filesystem::remove(m_Root + "/Profiles/USER01/G02C.tga");
    // The header of slot 2 is still readable, so the slot can be selected; only the picture is
    // gone.
    load.OnEvent(load.m_pCelticList, 9, 1, 0);
    EXPECT_EQ(load.GetSlot(0), 2);
    EXPECT_FALSE(load.m_pThumbnail->HasPicture());
    CIntChargement cancel("Loa28", 1);
    // Escape ends the screen with result 1, where a load ends it with 0.
    EXPECT_EQ(RunWith(cancel, [](int) { Key(1); }), 1);
}

TEST_F(LoadSaveTest, MenuButtonsFollowTheMask) {
    struct Case {
        int mask;
        bool enabled[4];
    };
    for (const Case& c :
         {Case{0x1e, {true, true, true, true}}, Case{0x12, {true, false, false, true}}}) {
        // Bits 2, 4, 8 and 16 enable the buttons 100101 to 100104 in that order. 0x12 is 16 + 2,
        // so only the first and the last are enabled.
        CIntMenuJeu menu("MJe28", c.mask & 2, c.mask & 4, c.mask & 8, c.mask & 16);
        ASSERT_TRUE(menu.Begin());
        for (int i = 0; i < 4; ++i) {
            CWidgetObjet* button = menu.FindWidget(100101 + i);
            EXPECT_EQ(button->IsEnabled(), c.enabled[i]) << c.mask << " " << i;
            if (!c.enabled[i]) {
                EXPECT_EQ(CWidgetPeek::TextColour(button), 0xFF675840u);
            }
            EXPECT_EQ(button->GetPointerShape(), 104);
        }
    }
    // A greyed button cannot be clicked; Escape does nothing.
    CIntMenuJeu menu("MJe28", true, false, false, true);
    EXPECT_EQ(RunWith(menu,
                      [&](int frame) {
                          if (frame == 1) {
                              // The two disabled buttons and Escape are tried on the first frame.
                              // The next frame proves that none had an effect: the result is still
                              // -1, no choice, until the enabled button sets it to 1.
                              Click(menu.FindWidget(100103));
                              Click(menu.FindWidget(100102));
                              Key(1);
                          } else {
                              EXPECT_EQ(menu.m_Result, -1);
                              Click(menu.FindWidget(100101));
                          }
                      }),
              0);
    EXPECT_EQ(menu.m_Result, 1);
}

// The in-game menu with scripted screens.
class CScriptedMenu : public CMenuJeu {
public:
    using CMenuJeu::CMenuJeu;
    using CStep = std::function<unsigned char(CWidgetInterface&)>;
    // One step per screen the menu is expected to open, used up from the front.
    std::deque<CStep> m_Script;
    std::vector<std::string> m_Shown;

protected:
    // Stands in for the screen's modal loop: it records the template name, then lets the next step
    // set the screen's fields and supply the return value. Running out of steps throws, so a menu
    // that opens more screens than expected fails the test instead of looping.
    unsigned char RunScreen(CWidgetInterface& screen) override {
        m_Shown.push_back(screen.GetTemplateName().c_str());
        if (m_Script.empty()) throw std::runtime_error("no step left");
        // Taken out before the pop, which destroys the queue's element, so the step is still alive
        // when it is called.
        CStep step = std::move(m_Script.front());
        m_Script.pop_front();
        return step(screen);
    }
};

// Builds a step that acts as the player picking a button. The reference cast throws if the menu
// opened some other screen, so a wrong transition cannot pass unnoticed. A true quit makes the
// screen return 1 with the result left at -1.
CScriptedMenu::CStep MenuChoice(int result, bool quit = false) {
    return [=](CWidgetInterface& screen) {
        dynamic_cast<CIntMenuJeu&>(screen).m_Result = result;
        return static_cast<unsigned char>(quit);
    };
}

// The same for the save screen: a return value of 1 means the slot was saved, 0 that the player
// cancelled.
CScriptedMenu::CStep SaveChoice(int slot, bool saved) {
    return [=](CWidgetInterface& screen) {
        dynamic_cast<CIntSauvegarde&>(screen).m_Slot = slot;
        return static_cast<unsigned char>(saved);
    };
}

TEST_F(LoadSaveTest, MenuTransitionsAndExitCodes) {
    using CSteps = std::vector<CScriptedMenu::CStep>;
    struct Case {
        const char* what;
        CSteps steps;
        std::vector<std::string> shown;
        int exitCode;
        int slot;
    };
    // The slot stays -1 when the save screen was never opened. A cancelled save still leaves its
    // slot behind, so the last case ends with 2 although nothing was saved, and its exit code
    // comes from the resume choice that follows.
    const Case cases[] = {
        {"resume", {MenuChoice(1)}, {"MJe28"}, 2, -1},
        {"documentation", {MenuChoice(2)}, {"MJe28"}, 4, -1},
        {"quit", {MenuChoice(-1, true)}, {"MJe28"}, 16, -1},
        {"save", {MenuChoice(3), SaveChoice(4, true)}, {"MJe28", "Sav28"}, 8, 4},
        {"cancel rebuilds the menu",
         {MenuChoice(3), SaveChoice(2, false), MenuChoice(1)},
         {"MJe28", "Sav28", "MJe28"},
         2,
         2},
    };
    for (const Case& c : cases) {
        CScriptedMenu menu(1, 1);
        for (const auto& step : c.steps) menu.m_Script.push_back(step);
        EXPECT_EQ(menu.Run(1, 0x1e), c.exitCode) << c.what;
        EXPECT_EQ(menu.m_Shown, c.shown) << c.what;
        EXPECT_EQ(menu.m_SavedSlot, c.slot) << c.what;
    }
    // Cancelled: back on the menu with exit code 1 until it decides.
    CScriptedMenu menu(1, 1);
    // The third step looks at the menu from inside Run, after the cancelled save, and then hands
    // over to an ordinary choice that ends the run with 4.
    menu.m_Script = {MenuChoice(3), SaveChoice(2, false), [&](CWidgetInterface& screen) {
                         EXPECT_EQ(menu.m_ExitCode, 1);
                         EXPECT_EQ(menu.m_Screen, CMenuJeu::kMenuScreen);
                         return MenuChoice(2)(screen);
                     }};
    EXPECT_EQ(menu.Run(1, 0x12), 4);
    Warnings().clear();
    CScriptedMenu bad(1, 1);
    // An unknown screen number logs a warning naming it and then throws, so both are checked.
    EXPECT_THROW(bad.Run(7, 0x1e), std::domain_error);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"CMenuJeu::Run - Ecran inconnu : 7"}));
    CScriptedMenu top(1, 1);
    Warnings().clear();
    EXPECT_THROW(top.SetEcran(0, 1), std::domain_error);
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{
                  "CMenuJeu::SetEcran - impossible de retourner à un niveau supérieur !"}));
}

TEST_F(LoadSaveTest, TheSaveScreenOpensOnTheFirstFreeSlot) {
    // Slots 1 to 3 are taken, so the first free one is 4, row 3.
    for (int slot = 1; slot <= 3; ++slot) PutSave(1, slot, 'P', 0, 0, Day(2, 2, 2026));
    CIntSauvegarde save("Sav28", 1, 1);
    ASSERT_TRUE(save.Begin());
    EXPECT_EQ(save.m_Slot, 4);
    EXPECT_EQ(save.m_pList->GetSelected(), 3);
    EXPECT_FALSE(save.m_pThumbnail->HasPicture());
    EXPECT_TRUE(save.FindWidget(100102)->HasFocus());
    // A free slot is taken at once.
    EXPECT_TRUE(save.ConfirmOverwrite());
    // The other side's games do not count.
    CIntSauvegarde celtic("Sav28", 1, 0);
    ASSERT_TRUE(celtic.Begin());
    EXPECT_EQ(celtic.m_Slot, 1);
}

TEST_F(LoadSaveTest, AllSlotsUsedOpensOnSlotOneAndAsksFirst) {
    // All ten slots are filled, which leaves no free one to open on, so the screen falls back to
    // slot 1.
    for (int slot = 1; slot <= 10; ++slot) PutSave(2, slot, 'C', 0, 0, Day(2, 2, 2026));
    struct Case {
        int key; // Enter confirms the question, Escape refuses it
        bool ended;
    };
    for (const Case& c : {Case{28, true}, Case{1, false}}) {
        CIntSauvegarde save("Sav28", 2, 0);
        int questions = 0;
        // The frame count runs on through the nested question: frame 1 clicks save, frame 2
        // belongs to the box, and a later frame comes only if the question was refused. Confirming
        // ends the save screen with 1; refusing returns to it, and cancel then ends it with 0.
        const unsigned char result = RunWith(save, [&](int frame) {
            if (frame == 1) {
                EXPECT_EQ(save.m_Slot, 1);
                EXPECT_TRUE(save.m_pThumbnail->HasPicture());
                Click(save.FindWidget(100102));
            } else if (frame == 2) {
                // The question's own frame.
                auto* box = dynamic_cast<CWidgetMessageBox*>(GetModalList().GetTail());
                // The box is the tail of the modal list because it opened on top of the save
                // screen. A failed assertion leaves only this lambda, not the test.
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->GetTextWidget()->GetText().View(), u"\u00c9craser ?");
                ++questions;
                Key(c.key);
            } else {
                EXPECT_TRUE(save.FindWidget(100102)->HasFocus());
                EXPECT_EQ(save.m_Slot, 1);
                Click(save.FindWidget(100103)); // cancel
            }
        });
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(result, c.ended ? 1 : 0);
    }
}

TEST_F(LoadSaveTest, SaveRowsAt640AreSmaller) {
    // The resolution is set and the sprites are copied to the 640 folder before any screen is
    // built, since the widgets look for their pictures there.
    SetWidgetResolution(640);
    std::filesystem::create_directories(m_Root + "/640X480");
    for (const char* name : {"NN020", "mp", "mc", "MM401", "MM402"})
        std::filesystem::copy_file(m_Root + "/800X600/" + name + ".spr",
                                   m_Root + "/640X480/" + name + ".spr");
    PutSave(1, 1, 'P', 1, 2, Day(2, 2, 2026));
    CIntSauvegarde save("Sav26", 1, 1);
    ASSERT_TRUE(save.Begin());
    const int widths[] = {40, 200, 60, 60};
    int cell = 0;
    for (CNamedObject* node : save.m_pList->GetRow(0)->GetChildren()) {
        auto* widget = static_cast<CWidgetObjet*>(node);
        EXPECT_EQ(widget->GetWidth(), widths[cell++]);
        EXPECT_EQ(widget->GetHeight(), 20);
    }
    // Without this count a row with missing cells would pass, because the loop checks only the
    // cells it finds.
    EXPECT_EQ(cell, 4);
    // The load screen keeps the 800 x 600 sizes at 640.
    CIntChargement load("Loa26", 1);
    ASSERT_TRUE(load.Begin());
    EXPECT_EQ(load.m_pChristianList->GetRow(0)->FindById(101)->GetHeight(), 30);
    EXPECT_EQ(load.m_pChristianList->GetRow(0)->FindById(101)->GetWidth(), 30);
}

TEST_F(LoadSaveTest, UpperCaseSavesAreFoundThroughLowerCaseLetters) {
    PutSave(1, 6, 'P', 0, 0, Day(2, 2, 2026));
    EXPECT_TRUE(std::filesystem::exists(m_Root + "/Profiles/USER01/G06P.SAV"));
    // The file name on disk has a capital P. The lookup has to reach it from a lower-case letter
    // even where the file system tells the two apart.
    EXPECT_TRUE(SaveExists("Profiles\\", 1, 6, 'p', false));
    CIntChargement load("Loa28", 1);
    ASSERT_TRUE(load.Begin());
    EXPECT_EQ(load.GetSlot(1), 6);
}

// With the data in the archives the saves stay on disk, and so do their thumbnails: the picture
// that the load screen shows of a save is read from disk, as the save's header is.
TEST_F(LoadSaveTest, ThumbnailsAreReadFromDiskWhileTheDataIsInTheArchives) {
    // Written while archive mode is still off; the archive made next holds one unrelated file and
    // no save.
    PutSave(1, 2, 'C', 0, 1, Day(3, 5, 2026));
    CBigFileWriter archive;
    archive.AddFile("Interface\\clic.wav", "RIFF");
    ASSERT_TRUE(archive.WriteTo(m_Root + "/OVL_DD.BF"));
    // Switches archive mode off in its destructor, so a failed ASSERT that returns early cannot
    // leave the mode on for later tests.
    struct CArchivesOpen {
        CArchivesOpen() { SetBigFileMode(true); }
        ~CArchivesOpen() { SetBigFileMode(false); }
    } open;
    // The header has to be read first: LoadSaveThumbnail takes no slot and works on the save that
    // this call selected.
    ASSERT_TRUE(ReadSaveHeader("Profiles\\", 1, 2, 'c', false));
    const auto* thumbnail = dynamic_cast<const CSaveThumbnailImage*>(LoadSaveThumbnail());
    ASSERT_NE(thumbnail, nullptr);
    // 4 by 3 is the size PutSave gave the picture, which shows that the image came from that save.
    EXPECT_EQ(thumbnail->m_Image.m_Width, 4u);
    EXPECT_EQ(thumbnail->m_Image.m_Height, 3u);
    ReleaseSaveReader();
}

} // namespace
