/*
 * Gives the toolkit tests a complete fake environment, with helpers that write sprites and
 * templates and with widgets, listeners and screens that record what reaches them.
 * WidgetTest::SetUp installs its own members as the shell system, text device and clock behind
 * global hooks, and TearDown removes them before those members die. A test writes its files first,
 * then opens a screen on them, and must destroy that screen before the base TearDown runs. The
 * recorders turn calls and events into short strings, so that expected sequences can be compared
 * as plain lists.
 */
#pragma once

#include "foundation/errors.h"
#include "foundation/process.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/sprite_file.h"
#include "shell/process_layer.h"
#include "shell/shell_services.h"
#include "shell/startup.h"
#include "shell/toolkit_link.h"
#include "testing/catalog_writer.h"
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

// EXPECT_EQ needs this to compare points; it is inline because several test sources include this
// header.
inline bool operator==(const CPoint& a, const CPoint& b) {
    return a.x == b.x && a.y == b.y;
}

// A clock the tests move by hand.
class CTestClock : public CClockSource {
public:
    double Now() override { return m_Now; }
    double m_Now = 100.0;
};

// Every toolkit test: a fake machine with a 640 x 480 r5g6b5 screen, a data root in a fresh
// folder (templates at its top, pictures in "640X480"), the fake text device drawing into the
// widget surfaces, a hand-moved clock and a small catalog; the toolkit's globals start afresh.
class WidgetTest : public ::testing::Test {
public:
    // Static, because the warning hook captures nothing and has no fixture to reach. The list
    // outlives each test, so SetUp empties it.
    static std::vector<std::string>& Warnings() {
        static std::vector<std::string> warnings;
        return warnings;
    }

protected:
    void SetUp() override {
        // The shell's state is global to the test program, so it is cleared before this test's
        // fake system is installed.
        ResetShell();
        SetShellSystem(&m_System);
        // The screen's format as the fixture's r5g6b5 screen has it, whatever display an
        // earlier test of the program opened.
        SetScreenPixelFormatSource(nullptr);
        ASSERT_TRUE(m_System.CreateScreen(640, 480, CPixelFormat::CodeR5G6B5));
        m_System.m_DisplayWidth = 640;
        // mkdtemp writes the folder's final name over the six X, so the pattern must be a writable
        // array and not a literal. Each test gets a folder of its own.
        char pattern[] = "/tmp/oathvale-widgets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // The data root ends in a backslash, as the shell's paths do, while the helpers below
        // write the same files with forward slashes.
        GetDataRoots().Add((m_Root + "\\").c_str());
        // The two callbacks below capture nothing and reach the current fixture's text device
        // through this static pointer, so it is set before they are installed.
        s_pText = &m_Text;
        SetWidgetDCCalls({[](CImage* image) { return s_pText->CreateImageDC(image); },
                          [](HDC dc) { s_pText->DeleteDC(dc); }});
        SetClockSource(&m_Clock);
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().emplace_back(text); });
        CWidgetToolkit& toolkit = GetWidgetToolkit();
        // With no folder and the suffix ".txt", the screen "slider" is read from "Intslider.txt"
        // at the top of the data root, which is where PutTemplate writes it.
        toolkit.m_InterfaceDir = "";
        toolkit.m_TemplateSuffix = ".txt";
        toolkit.m_SpriteBaseDir = "";
        toolkit.m_FontName = "Test";
        toolkit.m_FontSize = 12;
        toolkit.m_bRightToLeft = false;
        ASSERT_TRUE(toolkit.m_Catalog.LoadContent(
            BuildCatalog({{500, u"Ins\u00e9rez le disque"},
                          {501, u"Oui"},
                          {502, u"Non"},
                          {503, u"OK"},
                          {504, u"Annuler"},
                          {600, u"Aide"},
                          {601, u"Un texte assez long pour deux lignes"}},
                         false)));
        // This width must match the "640X480" folder that PutSprite fills.
        SetWidgetResolution(640);
        GetWidgetState() = CWidgetState();
        CloseBulleBox();
    }
    void TearDown() override {
        ResetShell();
        CloseBulleBox();
        GetWidgetState() = CWidgetState();
        GetWidgetToolkit().m_Catalog.LoadContent("");
        GetWidgetToolkit().m_bRightToLeft = false;
        // The hooks lead to members of this fixture, which are destroyed after TearDown, so each
        // one is taken out here.
        SetWidgetDCCalls({});
        SetWarningBoxHook(nullptr);
        SetClockSource(nullptr);
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
        // Every sprite file must be released by now. A screen still held by a derived fixture
        // would fail this check, which is why those fixtures reset their screen first.
        EXPECT_EQ(CSpriteFile::GetLivingCount(), 0);
        // The fake system is detached last, so all the resets above still run with it in place.
        SetShellSystem(nullptr);
    }
    // Runs at both ends of a test, so that neither an earlier test's state nor this one's is
    // carried over.
    static void ResetShell() {
        ClearProcessLayer();
        ResetShellState();
        GetShellServices() = CShellServices();
        GetToolkitLink() = CToolkitLink();
        ResetProcessIds();
    }
    // A picture of one colour in the resolution's folder.
    void PutSprite(const std::string& name, uint16_t width, uint16_t height, uint16_t colour) {
        // An existing folder is no error here, so a test can write as many sprites as it likes.
        std::filesystem::create_directories(m_Root + "/640X480");
        // A failed ASSERT leaves only this helper; the calling test records the failure but goes
        // on.
        ASSERT_TRUE(WriteSprFixture(m_Root + "/640X480/" + name + ".spr",
                                    WriteSprFile({SolidSprite(width, height, colour)}, 0)));
    }
    void PutTemplate(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a screen opens it. Binary mode keeps the line ends exactly as the test wrote
        // them.
        std::ofstream(m_Root + "/Int" + name + ".txt", std::ios::binary) << text;
    }
    void PutTemplate(const std::string& name, const std::vector<CTemplateBlock>& blocks,
                     bool end = true) {
        ASSERT_TRUE(WriteScreenTemplate(m_Root + "/Int" + name + ".txt", blocks, end));
    }
    uint16_t ScreenPixel(int x, int y) const {
        // A pixel of the r5g6b5 screen takes 16 bits, so `x` counts pixels and not bytes. Neither
        // coordinate is checked.
        return reinterpret_cast<const uint16_t*>(m_System.m_Screen.Row(y))[x];
    }

    CFakeShellSystem m_System;
    CFakeTextDevice m_Text;
    CTestClock m_Clock;
    std::string m_Root;
    // Points into the running fixture, so it may be used only until TearDown clears the drawing
    // calls.
    static inline CFakeTextDevice* s_pText = nullptr;
};

// A widget that writes the calls it receives into a log and passes them on as the base does.
class CLogWidget : public CWidgetObjet {
public:
    // The log is kept by reference and must outlive the widget. Several widgets can share one log,
    // which then shows the order in which they were reached.
    CLogWidget(std::vector<std::string>& log, const char* name, CRect rect)
        : CWidgetObjet(nullptr), m_Log(log) {
        SetName(name);
        SetRect(rect);
        RecomputeBounds();
    }
    bool OnKeyUp(int key, int character, int modifiers) override {
        m_Log.push_back(std::string("key ") + GetName());
        return CWidgetObjet::OnKeyUp(key, character, modifiers);
    }
    bool OnLButtonDown(int x, int y, int modifiers) override {
        m_Log.push_back(std::string("down ") + GetName());
        // Runs after the call is logged and before the base handles it, so a test can change the
        // tree in the middle of a click. It must not destroy this widget, whose base method is
        // called next.
        if (m_OnDown) m_OnDown();
        return CWidgetObjet::OnLButtonDown(x, y, modifiers);
    }
    bool OnLButtonUp(int x, int y, int modifiers) override {
        m_Log.push_back(std::string("up ") + GetName());
        return CWidgetObjet::OnLButtonUp(x, y, modifiers);
    }
    bool OnMouseMove(int x, int y, int modifiers) override {
        m_Log.push_back(std::string("move ") + GetName());
        return CWidgetObjet::OnMouseMove(x, y, modifiers);
    }
    bool OnMButtonDown(int x, int y, int modifiers) override {
        // When Take answers true the base is not called, and the call counts as handled here. The
        // three methods below work the same way.
        return Take("mdown") || CWidgetObjet::OnMButtonDown(x, y, modifiers);
    }
    bool OnMButtonUp(int x, int y, int modifiers) override {
        return Take("mup") || CWidgetObjet::OnMButtonUp(x, y, modifiers);
    }
    bool OnRButtonDown(int x, int y, int modifiers) override {
        return Take("rdown") || CWidgetObjet::OnRButtonDown(x, y, modifiers);
    }
    bool OnRButtonUp(int x, int y, int modifiers) override {
        return Take("rup") || CWidgetObjet::OnRButtonUp(x, y, modifiers);
    }
    std::vector<std::string>& m_Log;
    std::function<void()> m_OnDown;
    // The one button call this widget handles itself, stopping the walk at it.
    std::string m_Takes;

private:
    // The call is logged whether or not it is taken. `m_Takes` must equal one of "mdown", "mup",
    // "rdown" or "rup" for a call to stop here.
    bool Take(const std::string& what) {
        m_Log.push_back(what + " " + GetName());
        return m_Takes == what;
    }
};

// The root's listener in code-built trees: records every event as "type a b sender".
class CLogListener : public CEventHandler {
public:
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override {
        // A missing sender or name leaves the last field empty, so the string then ends in a
        // blank.
        m_Events.push_back(std::to_string(type) + " " + std::to_string(a) + " " +
                           std::to_string(b) + " " +
                           (sender && sender->GetName() ? sender->GetName() : ""));
        return true;
    }
    std::vector<std::string> m_Events;
};

// A screen that records the events reaching its listener as "type a b sender".
class CEventScreen : public CWidgetInterface {
public:
    explicit CEventScreen(const char* name) : CWidgetInterface(name) {}
    // Replaces the base handler without calling it: the event is only recorded, and the sender
    // gets m_bAnswer.
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override {
        m_Events.push_back(std::to_string(type) + " " + std::to_string(a) + " " +
                           std::to_string(b) + " " +
                           (sender && sender->GetName() ? sender->GetName() : ""));
        return m_bAnswer;
    }
    // The events of one type.
    std::vector<std::string> Of(int type) const {
        std::vector<std::string> out;
        // The blank after the number keeps types apart: "1 " matches "1 115 75 pb" but not "11 0 2
        // pages".
        const std::string prefix = std::to_string(type) + " ";
        for (const std::string& e : m_Events) {
            // rfind with position 0 tests only the start of the string, so a number further along
            // cannot match.
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }
    std::vector<std::string> m_Events;
    // Set to false, it makes the screen refuse every event, while the events are still recorded.
    bool m_bAnswer = true;
};
