// The saved games' rows as a player reads them, in the C locale: a save written at 640 x 480,
// then the save screen at 640 x 480 with that save listed, the load screen, and the save screen at
// 800 x 600 in the loaded game. Each row's date and time are those the save wrote, and show whole
// in their cells, inside the cells' margins, in the widths of the font the settings name ("arial").
#include "chapter_steps.h"
#include "game_player.h"

#include "widgets/widget_interface.h"
#include "widgets/widget_list_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace save_rows_test {

using namespace game_play;

constexpr int kMenuResume = 100101, kMenuSave = 100103, kMenuQuit = 100104, kCancel = 100103;
constexpr int kHomeLoad = 100103, kHomeOptions = 100104, kLoadButton = 100102;
constexpr int kLargeSwitch = 100118, kOptionsClose = 100111;
// The slots' lists: the save screen's, and the load screen's of each side.
constexpr int kSaveList = 100112, kChristianList = 100112, kCelticList = 100116;
// The cells' text margin, on either side.
constexpr int kCellMargin = 2;

// The dates and times of a screen's visible list, as they read ("12/15/26") and with each one's
// width and its cell's ("12/15/26 56/60"). A text wider than its cell less the margins is marked
// "cut".
struct CScreenRows {
    std::vector<std::string> texts, seen, cut;
};
CScreenRows DatesAndTimes(const CWidgetInterface& screen, std::vector<int> lists) {
    CScreenRows rows;
    for (int id : lists) {
        const auto* list = dynamic_cast<const CWidgetListBox*>(screen.FindWidget(id));
        if (!list || !list->IsVisible()) continue;
        for (int row = 0; row < list->GetRowCount(); ++row) {
            int column = 0;
            for (CNamedObject* node : list->GetRow(row)->GetChildren()) {
                const auto* cell = static_cast<const CWidgetObjet*>(node);
                if (column++ < 2) continue;
                const int width = cell->GetTextSize().x;
                std::string text;
                for (const char16_t c : cell->GetText().View())
                    text += c < 0x80 ? static_cast<char>(c) : '?';
                rows.texts.push_back(text);
                text += " " + std::to_string(width) + "/" + std::to_string(cell->GetWidth());
                rows.seen.push_back(text);
                if (width + 2 * kCellMargin > cell->GetWidth()) rows.cut.push_back(text);
            }
        }
    }
    return rows;
}

// The date and the time that a save wrote in its header's "UTC" key (day of week, day, month,
// year, hour, minute, second), in local time as the C locale writes them.
std::vector<std::string> SavedDateAndTime(const fs::path& save) {
    std::ifstream file(save, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key != "UTC") continue;
        std::vector<int> stamp;
        for (std::string word; words >> word;) {
            std::string digits;
            for (char c : word)
                if (c >= '0' && c <= '9') digits += c;
            if (!digits.empty()) stamp.push_back(std::stoi(digits));
        }
        if (stamp.size() != 7) return {"a UTC key of " + std::to_string(stamp.size()) + " numbers"};
        std::tm utc{};
        utc.tm_mday = stamp[1];
        utc.tm_mon = stamp[2] - 1;
        utc.tm_year = stamp[3] - 1900;
        utc.tm_hour = stamp[4];
        utc.tm_min = stamp[5];
        utc.tm_sec = stamp[6];
        const std::time_t seconds = timegm(&utc);
        std::tm local{};
        localtime_r(&seconds, &local);
        char date[40], time[40];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                      local.tm_year % 100);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                      local.tm_sec);
        return {date, time};
    }
    return {"no UTC key in " + save.string()};
}

class SaveRowsTest : public GamePlayTest {
protected:
    void SetUp() override {
        GamePlayTest::SetUp();
        // The dates and times as the C locale writes them: "12/15/26", "18:31:07".
        if (const char* all = std::getenv("LC_ALL")) m_OldLocale = all;
        ::setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        if (m_OldLocale.empty())
            ::unsetenv("LC_ALL");
        else
            ::setenv("LC_ALL", m_OldLocale.c_str(), 1);
        GamePlayTest::TearDown();
    }
    std::string m_OldLocale;
};

TEST_F(SaveRowsTest, DatesAndTimesShowWholeOnTheSaveAndLoadScreensAtBothSizes) {
    CPlayer player(m_Snapshots);
    NewGameFromTheLogin(player);
    SkipTheOpeningWalk(player);
    EndTheIntroByItsCelticChoice(player);

    const fs::path profile = m_Root / "demo" / "Archive" / "USER01";
    SaveFromTheMenu(player, "the first save", profile / "G01C.SAV");

    // Each screen's rows read after it has drawn, and its picture kept.
    CScreenRows small, load, large;
    const auto read = [&](CScreenRows& rows, std::vector<int> lists, const std::string& name) {
        player.Wait(2);
        player.Later([&rows, lists] {
            if (const CWidgetInterface* screen = ModalScreen())
                rows = DatesAndTimes(*screen, lists);
        });
        player.Snapshot(name);
    };

    OpenTheMenu(player, "the save screen with a save");
    player.Add(
        "the in-game menu again", [] { return ScreenIs("MJe26"); },
        [&] { player.ClickWidget(kMenuSave); });
    player.Add(
        "the save screen at 640 x 480 with a save", [] { return ScreenIs("Sav26"); },
        [&] {
            read(small, {kSaveList}, "01-the-save-screen-640");
            player.ClickWidget(kCancel);
        });
    player.Add(
        "the in-game menu after the save screen", [] { return ScreenIs("MJe26"); },
        [&] { player.ClickWidget(kMenuQuit); });

    // The large screen chosen on the home screen's options, and the save loaded at that size.
    player.Add(
        "home after the quit", [] { return !Game() && ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeOptions); });
    player.Add(
        "the options for 800 x 600", [] { return ScreenIs("Opt28"); },
        [&] {
            player.ClickWidget(kLargeSwitch);
            player.Wait(2);
            player.ClickWidget(kOptionsClose);
        });
    player.Add(
        "home with the large screen", [] { return !Game() && ScreenIs("Acc28"); },
        [&] { player.ClickWidget(kHomeLoad); });
    player.Add(
        "the load screen", [] { return ScreenIs("Loa28"); },
        [&] {
            read(load, {kChristianList, kCelticList}, "02-the-load-screen");
            player.ClickWidget(kLoadButton);
        });
    player.Add("the loaded game", InTheChapter, [] {});
    OpenTheMenu(player, "the save screen at 800 x 600");
    player.Add(
        "the in-game menu at 800 x 600", [] { return ScreenIs("MJe28"); },
        [&] { player.ClickWidget(kMenuSave); });
    player.Add(
        "the save screen at 800 x 600 with a save", [] { return ScreenIs("Sav28"); },
        [&] {
            read(large, {kSaveList}, "03-the-save-screen-800");
            player.ClickWidget(kCancel);
        });
    // Back in the game, where the play ends.
    player.Add(
        "the in-game menu at 800 x 600 again", [] { return ScreenIs("MJe28"); },
        [&] { player.ClickWidget(kMenuResume); });
    player.Add(
        "the game resumed", [] { return !ModalScreen() && InTheChapter(); }, [] {});

    const int code = Play(player);
    ExpectNoError();
    EXPECT_EQ(player.GetFailure(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.GetReached().size(), player.GetStepCount());
    // The one save's date and time, whole, in each screen's cells 2 and 3.
    const std::vector<std::string> saved = SavedDateAndTime(profile / "G01C.SAV");
    for (const auto& [name, rows] :
         {std::pair{"the save screen at 640 x 480", &small}, std::pair{"the load screen", &load},
          std::pair{"the save screen at 800 x 600", &large}}) {
        std::string seen;
        for (const std::string& text : rows->seen) seen += " [" + text + "]";
        std::printf("%s:%s\n", name, seen.c_str());
        // One save: its date and its time.
        EXPECT_EQ(rows->texts, saved) << name << ":" << seen;
        EXPECT_TRUE(rows->cut.empty()) << name << ": cut at the cell's edge:" << seen;
    }
}

} // namespace save_rows_test
} // namespace
