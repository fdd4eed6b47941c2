/*
 * Runs the voice copying task against a fake system with one disc drive, and checks the discs it
 * asks for, the files it copies and its progress bar. The fixture replaces the message box and the
 * listing and copying hooks. Those callbacks share file-level variables, so a test sets its
 * answers before RunCopy and reads the recorded requests and copies afterwards. Answering a
 * request can also change the drive's label, which decides what the next listing finds. The bar's
 * length and pixels are tested apart, without that fixture.
 */
#include "foundation/errors.h"
#include "gfx2d/pixel_format.h"
#include "shell/copy_voices_task.h"
#include "shell/install.h"
#include "shell/picture_screen.h"
#include "shell/settings.h"
#include "shell/toolkit_link.h"
#include "shell_fixture.h"
#include "testing/tgp_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct CAnswer {
    bool confirm;
    const char* insert; // the label of the disc put in before answering, or null
};

// Points at the running test's own system, so it is set again in each SetUp and must not be used
// between tests.
CFakeShellSystem* g_pSystem = nullptr;
std::vector<CAnswer> g_Answers;
std::vector<std::u16string> g_Requests;
std::vector<std::string> g_Templates;
std::map<std::string, std::vector<std::string>> g_DiscFiles; // label -> files
std::vector<std::string> g_Copies;
std::string g_FailingCopy;

// A drive without a label gives an empty string, which matches no disc in g_DiscFiles and so lists
// no files.
std::string CurrentLabel() {
    auto found = g_pSystem->m_VolumeLabels.find("D:\\");
    return found == g_pSystem->m_VolumeLabels.end() ? "" : found->second;
}

class CopyVoicesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        g_pSystem = &m_System;
        g_Answers.clear();
        g_Requests.clear();
        g_Templates.clear();
        g_Copies.clear();
        g_FailingCopy.clear();
        g_DiscFiles = {
            {"VALEOATH1", {"a.qms", "B.QMS"}}, {"VALEOATH2", {"c.qms"}}, {"VALEOATH3", {"d.qms"}}};
        GetShellSettings().m_InstallType = kInstallCd;
        GetShellSettings().m_ScreensDir = "Screens";
        GetInstallState().m_DiscRoot = "D:\\";
        m_System.m_VolumeLabels["D:\\"] = "VALEOATH1";
        ASSERT_TRUE(m_System.CreateScreen(800, 600, CPixelFormat::CodeR5G6B5));
        std::vector<uint16_t> pixels(4, 0x1234);
        m_System.m_DataFileBytes["screens\\800x600\\couvbar.tgp"] = BuildTgp(2, 2, pixels);
        const std::string catalog = std::string(GetLocaleDir().c_str()) + "Catalogs\\Tales.cat";
        // The request is built from both texts around the disc number: "Disque " + 2 + a line
        // break + "SVP". The trailing space matters.
        m_System.SetCatalogText(catalog, 509, u"Disque ");
        m_System.SetCatalogText(catalog, 510, u"SVP");

        GetToolkitLink().RunMessageBox = [](const char* name, const CWString& text, int flags) {
            g_Templates.push_back(std::string(name) + " " + std::to_string(flags));
            g_Requests.emplace_back(text.GetText());
            // With no answers left the box refuses, so a task that asks once too often ends
            // instead of being confirmed forever.
            if (g_Answers.empty()) return false;
            // Copied out before the erase, which would leave a reference to the front dangling.
            const CAnswer answer = g_Answers.front();
            g_Answers.erase(g_Answers.begin());
            if (answer.insert) g_pSystem->m_VolumeLabels["D:\\"] = answer.insert;
            return answer.confirm;
        };
        // The hooks are one table shared by the whole program, so TearDown must put the saved ones
        // back for later tests.
        m_SavedHooks = GetVoiceCopyHooks();
        GetVoiceCopyHooks().ListFiles = [](const char* folder, std::vector<std::string>& names) {
            EXPECT_STREQ(folder, "D:\\Voices\\");
            auto found = g_DiscFiles.find(CurrentLabel());
            if (found == g_DiscFiles.end() || found->second.empty()) return false;
            names = found->second;
            return true;
        };
        GetVoiceCopyHooks().CopyFileNormal = [](const char* from, const char* to) {
            // Recorded before the result is decided, so a failing copy counts in g_Copies too. An
            // empty g_FailingCopy matches no path, and then every copy succeeds.
            g_Copies.push_back(std::string(from) + " > " + to);
            return g_FailingCopy != from;
        };
    }
    void TearDown() override {
        GetVoiceCopyHooks() = m_SavedHooks;
        GetToolkitLink() = CToolkitLink();
        ShellTest::TearDown();
    }
    unsigned char RunCopy() {
        CCopyVoicesTask task("D:\\Voices\\", "C:\\Game\\Voices\\", 4);
        const unsigned char result = AddProcess(&task, false, true, false);
        // The picture is looked up while the task is still in scope; once RunCopy has returned,
        // the task is gone and a test can check that the picture went with it.
        EXPECT_EQ(FindProcess("CouvBar"), static_cast<CProcess*>(task.m_pPicture));
        return result;
    }
    CVoiceCopyHooks m_SavedHooks;
};

TEST_F(CopyVoicesTest, CopiesTheThreeDiscsAndAsksForTheFirstAgain) {
    g_Answers = {{true, "VALEOATH2"}, {true, "VALEOATH3"}, {true, "VALEOATH1"}};
    EXPECT_EQ(RunCopy(), 1);
    EXPECT_EQ(g_Requests,
              (std::vector<std::u16string>{u"Disque 2\nSVP", u"Disque 3\nSVP", u"Disque 1\nSVP"}));
    EXPECT_EQ(g_Templates[0], "c8msb 130");
    EXPECT_EQ(g_Copies, (std::vector<std::string>{"D:\\Voices\\a.qms > C:\\Game\\Voices\\a.qms",
                                                  "D:\\Voices\\B.QMS > C:\\Game\\Voices\\B.QMS",
                                                  "D:\\Voices\\c.qms > C:\\Game\\Voices\\c.qms",
                                                  "D:\\Voices\\d.qms > C:\\Game\\Voices\\d.qms"}));
    // The wrong disc is ejected before each request.
    EXPECT_EQ(m_System.m_EjectCount, 3);
    // The picture went with the task.
    EXPECT_EQ(FindProcess("CouvBar"), nullptr);
}

TEST_F(CopyVoicesTest, CancellingDiscTwoStillAsksForDiscOne) {
    g_Answers = {{false, nullptr}, {true, "VALEOATH1"}};
    EXPECT_EQ(RunCopy(), 0);
    EXPECT_EQ(g_Requests, (std::vector<std::u16string>{u"Disque 2\nSVP", u"Disque 1\nSVP"}));
    // Both files of disc 1 were copied before the refusal.
    EXPECT_EQ(g_Copies.size(), 2u);
}

TEST_F(CopyVoicesTest, AFailedCopyEndsTheTask) {
    g_FailingCopy = "D:\\Voices\\a.qms";
    g_Answers = {{true, "VALEOATH1"}};
    EXPECT_EQ(RunCopy(), 0);
    // The first file fails, so B.QMS is never tried. Disc 1 is still requested at the end, though
    // its label never left the drive.
    EXPECT_EQ(g_Copies.size(), 1u);
    EXPECT_EQ(g_Requests, (std::vector<std::u16string>{u"Disque 1\nSVP"}));
}

TEST_F(CopyVoicesTest, AnEmptyDiscMovesOnWithAWarning) {
    g_DiscFiles["VALEOATH2"].clear();
    g_Answers = {{true, "VALEOATH2"}, {true, "VALEOATH3"}, {true, "VALEOATH1"}};
    EXPECT_EQ(RunCopy(), 1);
    // Two files from disc 1 and one from disc 3: an empty disc does not make the result 0.
    EXPECT_EQ(g_Copies.size(), 3u);
    EXPECT_NE(std::string(GetMessageBuffer()).find("disc 2"), std::string::npos);
}

TEST_F(CopyVoicesTest, WithoutCatalogTheRequestShowsTheNumber) {
    m_System.m_Catalog.clear();
    g_Answers = {{false, nullptr}};
    EXPECT_EQ(RunCopy(), 0);
    // Both catalog texts come out empty, leaving just the number and the line break.
    EXPECT_EQ(g_Requests[0], u"2\n");
}

TEST_F(CopyVoicesTest, WithoutTheToolkitTheSystemBoxAsks) {
    GetToolkitLink().RunMessageBox = nullptr;
    // The first answer, 2, refuses disc 2 and gives the result 0; the second goes to the closing
    // request for disc 1.
    m_System.m_WarningAnswers = {2, 1};
    EXPECT_EQ(RunCopy(), 0);
    ASSERT_EQ(m_System.m_Messages.size(), 2u);
    EXPECT_EQ(m_System.m_Messages[0].text, u"Disque 2\nSVP");
}

// The full bar is the width less 4, so 640 with 1 of 2 copied gives 636 / 2 = 318. More copied
// than expected, or nothing expected, gives the full 796 at width 800, and a width below 4 gives 0
// rather than wrapping round.
TEST(CopyVoicesBar, LengthIsClamped) {
    const struct {
        unsigned width, copied, expected, length;
    } cases[] = {{800, 0, 2485, 0}, {800, 2485, 2485, 796}, {800, 9000, 2485, 796},
                 {640, 1, 2, 318},  {640, 2, 3, 424},       {800, 5, 0, 796},
                 {2, 5, 5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CCopyVoicesTask::BarLength(c.width, c.copied, c.expected), c.length)
            << c.width << " " << c.copied << "/" << c.expected;
}

class CopyVoicesDrawTest : public ShellTest {};

TEST_F(CopyVoicesDrawTest, BarRowsAndColours) {
    const struct {
        int width, height;
        uint32_t code;
        int top;
        uint16_t start, step;
    } cases[] = {{800, 600, CPixelFormat::CodeR5G6B5, 580, 0x2800, 0x1041},
                 {640, 480, CPixelFormat::CodeR5G5B5, 460, 0x1400, 0x0821}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m_System.CreateScreen(c.width, c.height, c.code));
        // Cleared first, so that a zero pixel beside the bar shows nothing was drawn there.
        std::memset(m_System.m_Screen.m_pPixels, 0, size_t(c.width) * c.height * 2);
        CCopyVoicesTask task("", "", 4);
        task.m_Copied = 2;
        EXPECT_TRUE(task.Draw());
        // Two of the 4 expected files make half a bar: at width 800 that is 398 pixels, from
        // column 2 to 399, with columns 1 and 400 left black.
        const int length = (c.width - 4) / 2;
        // The shade climbs to the middle row and falls back in equal steps: at 800x600 row 584 is
        // 0x2800 + 4 * 0x1041 = 0x6904.
        const unsigned steps[9] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
        // Rows -1 and 9 lie just outside the nine rows of the bar and must stay black.
        for (int row = -1; row <= 9; ++row) {
            const auto* pixels =
                reinterpret_cast<const uint16_t*>(m_System.m_Screen.Row(c.top + row));
            const uint16_t colour =
                row < 0 || row > 8 ? 0 : static_cast<uint16_t>(c.start + steps[row] * c.step);
            EXPECT_EQ(pixels[1], 0) << row;
            EXPECT_EQ(pixels[2], colour) << c.width << " row " << row;
            EXPECT_EQ(pixels[1 + length], colour) << row;
            EXPECT_EQ(pixels[2 + length], 0) << row;
        }
    }
}

} // namespace
