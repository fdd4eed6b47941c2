#include "widget_fixture.h"

#include "gfx2d/primitives.h"
#include "shell/mouse.h"
#include "widgets/widget_interface.h"

namespace {

// A screen that records what reaches its listener and what OnCreate saw.
class CLogScreen : public CWidgetInterface {
public:
    CLogScreen(const char* name, std::vector<std::string>& log, int forced = -1)
        : CWidgetInterface(name, forced), m_Log(log) {}
    void OnCreate() override {
        m_Log.push_back("create " + std::to_string(GetWidgetToolkit().m_Width));
        if (m_OnCreate) m_OnCreate();
    }
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override {
        m_Log.push_back("event " + std::to_string(type) + " " + std::to_string(a) + " " +
                        std::to_string(b) + " " + (sender ? sender->GetName() : ""));
        return true;
    }
    using CWidgetInterface::EndModal;
    std::vector<std::string>& m_Log;
    std::function<void()> m_OnCreate;
};

class ScreenTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // A 100 x 100 root at (600, 440) whose first 20 columns are magenta, the right half 0x4444.
        std::filesystem::create_directories(m_Root + "/640X480");
        CSprFixtureSprite sprite;
        sprite.width = sprite.height = 100;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) sprite.pixels.push_back(x < 20 ? 0xF81F : 0x4444);
        ASSERT_TRUE(WriteSprFixture(m_Root + "/640X480/coin.spr", WriteSprFile({sprite}, 0)));
        PutSprite("touche", 20, 20, 0x5555);
        PutTemplate("coin", {{"MAIN", {"coin", "600", "440", "100", "100", "BITMAPS", "coin"}},
                             {"STATIQUE",
                              {"s",        "1",   "60",    "10",  "20", "20", "BITMAPS", "touche",
                               "ROLLOVER", "104", "BULLE", "600", "0",  "0",  "0",       "0",
                               "0",        "0",   "0",     "0",   "0",  "1",  "0",       "0",
                               "1",        "0",   "9",     "9",   "9",  "0",  "0",       "0"}}});
    }
    std::vector<std::string> m_Log;
};

TEST_F(ScreenTest, TheKeyedBlitIsCutAtTheRightAndBottom) {
    CLogScreen screen("coin", m_Log);
    ClearImage(m_System.m_Screen, 0xFF0000FF);
    ASSERT_TRUE(screen.Begin());
    ASSERT_TRUE(screen.Render(&m_System.m_Screen));
    EXPECT_EQ(ScreenPixel(599, 450), 0x001F);
    EXPECT_EQ(ScreenPixel(610, 450), 0x001F); // magenta leaves the screen as it was
    EXPECT_EQ(ScreenPixel(620, 450), 0x4444);
    EXPECT_EQ(ScreenPixel(639, 479), 0x4444);
    // Shifted off the top-left: the source moves with the cut.
    screen.SetPosition({-600, -440});
    ClearImage(m_System.m_Screen, 0);
    screen.Render(&m_System.m_Screen);
    EXPECT_EQ(ScreenPixel(19, 0), 0);
    EXPECT_EQ(ScreenPixel(20, 0), 0x4444);
    EXPECT_EQ(ScreenPixel(39, 39), 0x4444);
    EXPECT_EQ(ScreenPixel(40, 0), 0); // past the surface's right edge
}

TEST_F(ScreenTest, ADisabledScreenDrawsButTakesNoInputTooltipOrRollover) {
    CLogScreen screen("coin", m_Log);
    ASSERT_TRUE(screen.Begin());
    screen.SetDisabled(true);
    EXPECT_FALSE(screen.OnMouseMove(665, 455, 0));
    EXPECT_FALSE(screen.OnLButtonUp(665, 455, 0));
    EXPECT_FALSE(screen.OnKeyUp(1, 0, 0));
    m_Clock.m_Now += 1.0;
    screen.Run();
    EXPECT_EQ(GetWidgetState().m_pRollover, nullptr);
    EXPECT_FALSE(GetBulleBox().m_bShown);
    screen.Render(&m_System.m_Screen);
    EXPECT_EQ(ScreenPixel(639, 479), 0x4444);
    // Enabled again, the same pointer brings rollover and tooltip.
    screen.SetDisabled(false);
    screen.OnMouseMove(665, 455, 0);
    m_Clock.m_Now += 1.0;
    screen.Run();
    EXPECT_NE(GetWidgetState().m_pRollover, nullptr);
    EXPECT_TRUE(GetBulleBox().m_bShown);
    EXPECT_EQ(m_Log.back(), "event 0 104 1 s");
}

TEST_F(ScreenTest, TheMiddleButtonReachesTheTreeFromTheInputDispatcherUnlessDisabled) {
    CLogScreen screen("coin", m_Log);
    ASSERT_TRUE(screen.Begin());
    screen.m_Sink.m_bEnabled = true;
    std::vector<std::string> calls;
    auto* wheel = new CLogWidget(calls, "w", CRect(600, 440, 650, 470));
    wheel->m_Takes = "mdown";
    screen.GetRoot()->AddChild(wheel);
    EXPECT_TRUE(DispatchMouse(kMouseMiddle, kInputPressed, 610, 450, 0));
    EXPECT_FALSE(DispatchMouse(kMouseMiddle, kInputReleased, 610, 450, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"mdown w", "mup w"}));
    calls.clear();
    screen.SetDisabled(true);
    EXPECT_FALSE(DispatchMouse(kMouseMiddle, kInputPressed, 610, 450, 0));
    EXPECT_FALSE(DispatchMouse(kMouseMiddle, kInputReleased, 610, 450, 0));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScreenTest, SuspendingTwiceCountsOnce) {
    CLogScreen screen("coin", m_Log);
    ASSERT_TRUE(screen.Begin());
    screen.SetActive(false);
    screen.SetActive(false);
    EXPECT_EQ(screen.m_InputLock, 1);
    EXPECT_TRUE(screen.m_bSuspended && screen.m_bHidden);
    screen.SetActive(true);
    EXPECT_EQ(screen.m_InputLock, 0);
    EXPECT_FALSE(screen.m_bSuspended || screen.m_bHidden);
    screen.SetActive(true);
    EXPECT_EQ(screen.m_InputLock, 0);
}

// A screen put away (a display slid down) while the pointer rests on its rollover widget is no
// longer run to see the pointer leave: it gives the rollover up as it goes, and the pointer's
// shape with it, and takes it again only once it is back and the pointer is still there.
TEST_F(ScreenTest, ASuspendedScreenGivesItsRolloverUp) {
    CLogScreen screen("coin", m_Log);
    ASSERT_TRUE(screen.Begin());
    screen.OnMouseMove(665, 455, 0);
    screen.Run();
    ASSERT_NE(GetWidgetState().m_pRollover, nullptr);
    ASSERT_EQ(m_Log.back(), "event 0 104 1 s");
    screen.SetActive(false);
    EXPECT_EQ(GetWidgetState().m_pRollover, nullptr);
    EXPECT_EQ(m_Log.back(), "event 0 104 0 s");
    // Another screen's rollover widget is not this screen's to give up.
    CLogScreen other("coin", m_Log);
    ASSERT_TRUE(other.Begin());
    other.OnMouseMove(665, 455, 0);
    other.Run();
    CWidgetObjet* rollover = GetWidgetState().m_pRollover;
    ASSERT_NE(rollover, nullptr);
    screen.SetActive(true);
    screen.SetActive(false);
    EXPECT_EQ(GetWidgetState().m_pRollover, rollover);
    other.SetActive(false);
    screen.SetActive(true);
    screen.OnMouseMove(665, 455, 0);
    screen.Run();
    EXPECT_EQ(m_Log.back(), "event 0 104 1 s");
}

TEST_F(ScreenTest, ADestroyedScreenDeliversNoEventAndLeavesNoGlobal) {
    auto* screen = new CLogScreen("coin", m_Log);
    ASSERT_TRUE(screen->Begin());
    screen->OnMouseMove(665, 455, 0);
    m_Clock.m_Now += 1.0;
    screen->Run();
    ASSERT_NE(GetWidgetState().m_pRollover, nullptr);
    ASSERT_TRUE(GetBulleBox().m_bShown);
    m_Log.clear();
    delete screen;
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(GetWidgetState().m_pRollover, nullptr);
    EXPECT_EQ(GetWidgetState().m_pBulleOwner, nullptr);
    EXPECT_FALSE(GetBulleBox().m_bShown);
    EXPECT_EQ(GetWidgetToolkit().m_Interfaces.GetCount(), 0);
}

TEST_F(ScreenTest, AForcedResolutionIsRestoredAfterEveryRun) {
    std::filesystem::copy(m_Root + "/640X480", m_Root + "/800X600");
    CLogScreen screen("coin", m_Log, 800);
    int runs = 0;
    m_System.m_OnPump = [&] {
        if (CProcess* top = static_cast<CProcess*>(GetModalList().GetTail())) {
            top->m_ModalResult = 7;
            top->m_bModalDone = true;
        }
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(screen.RunModal(), 7);
        ++runs;
        EXPECT_EQ(GetWidgetToolkit().m_Width, 640) << runs;
        EXPECT_EQ(GetWidgetToolkit().m_SpriteDir, CString("640X480\\")) << runs;
    }
    EXPECT_EQ(m_Log, (std::vector<std::string>{"create 800", "create 800"}));
    // An error thrown while building restores it too.
    CLogScreen failing("coin", m_Log, 1024);
    failing.m_OnCreate = [] { ThrowError("panne"); };
    EXPECT_THROW(failing.Begin(), std::exception);
    EXPECT_EQ(GetWidgetToolkit().m_Width, 640);
}

TEST_F(ScreenTest, AModalScreenDestroyedDuringItsRunReturnsOne) {
    auto* screen = new CLogScreen("coin", m_Log);
    m_System.m_OnPump = [&] {
        if (!screen) return;
        // Its own result is another: the destruction ends the run with 1.
        screen->EndModal(5);
        screen->m_ModalResult = 9;
        screen->m_bModalDone = false;
        delete screen;
        screen = nullptr;
    };
    CLogScreen* running = screen;
    EXPECT_EQ(running->RunModal(), 1);
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(GetModalList().GetCount(), 0);
    EXPECT_EQ(GetWidgetToolkit().m_Interfaces.GetCount(), 0);
}

// Deletes the screen from a frame that lies where the screen's modal run lay, its bytes cleared:
// true when the deletion wrote none of them.
[[gnu::noinline]] bool DeleteOverAClearedFrame(std::unique_ptr<CWidgetInterface>& screen) {
    volatile unsigned char frame[8192] = {};
    screen.reset();
    for (const volatile unsigned char& byte : frame)
        if (byte != 0) return false;
    return true;
}

// A template missing a widget is an error thrown out of the modal run: it reaches the screen's
// owner, who then deletes the screen; the run's frame is gone by then and nothing may be written
// into it.
TEST_F(ScreenTest, AnErrorThrownOutOfAModalRunLeavesTheScreenToItsOwner) {
    auto* failing = new CLogScreen("coin", m_Log);
    failing->m_OnCreate = [] { ThrowError("widget 100101 absent"); };
    std::unique_ptr<CWidgetInterface> screen(failing);
    EXPECT_THROW(screen->RunModal(), std::exception);
    EXPECT_TRUE(DeleteOverAClearedFrame(screen));
}

TEST_F(ScreenTest, RightToLeftReachesAModalScreen) {
    CLogScreen screen("coin", m_Log);
    m_System.m_OnPump = [&] {
        SetRightToLeft(true);
        screen.EndModal(1);
    };
    EXPECT_EQ(screen.RunModal(), 1);
    EXPECT_TRUE(IsRightToLeft());
    auto* label = screen.FindWidget(1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetAlignment(), 1); // centred stays centred
    EXPECT_EQ(screen.GetRoot()->FindById(1), label);
    // The same value again does nothing; the screen kept it.
    SetRightToLeft(true);
    SetRightToLeft(false);
    EXPECT_FALSE(IsRightToLeft());
}

} // namespace

namespace {

class CSelfDeletingScreen : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    bool OnEvent(CWidgetObjet*, int type, int, int) override {
        if (type == 1) delete this;
        return true;
    }
};

TEST_F(ScreenTest, AScreenDeletedByItsListenerUnderAClickFreesItsTreeAfterTheHandler) {
    PutTemplate("del",
                {{"MAIN", {"m", "0", "0", "200", "100"}},
                 {"BOUTON", {"ok", "3", "10", "10", "20", "20", "BITMAPS", "touche", "x", "x"}}});
    auto* screen = new CSelfDeletingScreen("del");
    ASSERT_TRUE(screen->Begin());
    CWidgetObjet* root = screen->GetRoot();
    root->OnMouseMove(15, 15, 0);
    root->OnLButtonDown(15, 15, 0);
    EXPECT_TRUE(root->OnLButtonUp(15, 15, 0)); // the click deletes the screen
    EXPECT_EQ(GetWidgetToolkit().m_Interfaces.GetCount(), 0);
    EXPECT_FALSE(CWidgetObjet::IsHandlerRunning());
}

} // namespace

namespace {

TEST_F(ScreenTest, AVirtualScreenHasNoSurfaceAndItsRenderDrawsNothing) {
    PutTemplate("virtuel", "VIRTUAL MAIN m 0 0 100 100 END\n");
    CWidgetInterface screen("virtuel");
    ASSERT_TRUE(screen.Begin());
    EXPECT_TRUE(screen.IsVirtual());
    EXPECT_EQ(screen.GetSurface(), nullptr);
    ClearImage(m_System.m_Screen, 0xFF0000FF);
    EXPECT_TRUE(screen.Render(&m_System.m_Screen));
    EXPECT_TRUE(screen.Draw());
    EXPECT_EQ(ScreenPixel(50, 50), 0x001F);
}

} // namespace
