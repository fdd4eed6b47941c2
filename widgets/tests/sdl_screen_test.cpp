// The toolkit on the sdl host under a virtual X server of the test's own: input pushed into SDL
// goes through the platform's pump and the shell's dispatch to a shown screen and a modal
// message box. Skips when no X server can be started.
#include "foundation/virtual_file.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/host_shell_system.h"
#include "shell/input_dispatch.h"
#include "shell/process_layer.h"
#include "shell/shell_system.h"
#include "testing/catalog_writer.h"
#include "testing/raw_picture_writer.h"
#include "testing/spr_writer.h"
#include "testing/template_writer.h"
#include "testing/virtual_display.h"
#include "widgets/message_box.h"
#include "widgets/toolkit.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_edit.h"
#include "widgets/widget_interface.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_slider.h"
#include "widgets/widget_statique.h"
#include "widgets/widget_tab.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// Keeps each listener event as one line of text, "type a b sender", so a test can compare whole
// events. The slider's move to position 5 reads "4 5 0 sl".
class CRecordingScreen : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override {
        // A missing sender or a null name becomes an empty last word, since a std::string must not
        // be built from a null pointer.
        m_Events.push_back(std::to_string(type) + " " + std::to_string(a) + " " +
                           std::to_string(b) + " " +
                           (sender && sender->GetName() ? sender->GetName() : ""));
        return true;
    }
    // Returns the events of one type in the order they came, so back() is the latest. The space
    // after the number is part of the prefix: without it, type 1 would also pick up "11 0 1
    // pages".
    std::vector<std::string> Of(int type) const {
        std::vector<std::string> out;
        for (const std::string& e : m_Events)
            if (e.rfind(std::to_string(type) + " ", 0) == 0) out.push_back(e);
        return out;
    }
    std::vector<std::string> m_Events;
};

// One virtual X server and one window for the suite: SDL does not come back to a second X
// server within one process.
class SdlScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pDisplay = new CVirtualDisplay;
        // Start fills s_Reason when it fails. s_bStarted then stays false and each test skips
        // itself with that reason.
        if (!s_pDisplay->Start(s_Reason)) return;
        ::setenv("DISPLAY", s_pDisplay->GetName().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("OATHVALE_HOST", "sdl", 1);
        // The environment is set before this point because SDL chooses its video driver and
        // display from it when video starts.
        UseHostShellSystem();
        // The window is only asked for once the platform has started. Either failure leaves
        // s_bStarted false.
        s_bStarted =
            GetShellSystem().StartPlatform() &&
            GetShellSystem().SelectDisplayDevice("display", 640, 480, false, "Oathvale", 3);
        if (!s_bStarted) s_Reason = "the sdl host did not open its window";
        InstallInputDispatch(1.0f);
        // Pumps until the window is ready, but at most 20 times, so a window that never gets ready
        // cannot hang the suite.
        for (int i = 0; i < 20 && !GetShellSystem().IsWindowReady(); ++i) Pump();
    }
    static void TearDownTestSuite() {
        if (s_bStarted) GetShellSystem().StopPlatform();
        SetShellSystem(nullptr);
        // Deleted after StopPlatform, so the display object still exists while SDL closes its
        // window.
        delete s_pDisplay;
        s_pDisplay = nullptr;
        s_bStarted = false;
        ::setenv("OATHVALE_HOST", "headless", 1);
    }
    void SetUp() override {
        // The skip returns from SetUp and the test body does not run. TearDown still does, which
        // is why it checks s_bStarted too.
        if (!s_bStarted) GTEST_SKIP() << "no X server could be used: " << s_Reason;
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal. Each test gets a directory of its own.
        char pattern[] = "/tmp/oathvale-widgets-sdl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        GetDataRoots().Add((m_Root + "\\").c_str());
        CWidgetToolkit& toolkit = GetWidgetToolkit();
        toolkit.m_InterfaceDir = "";
        toolkit.m_TemplateSuffix = ".txt";
        toolkit.m_SpriteBaseDir = "";
        toolkit.m_FontName = "DejaVu Sans";
        toolkit.m_FontSize = 12;
        // 500 is the question the message box test shows. 501 and 502 are ids the box's flags can
        // give its buttons as tooltips.
        ASSERT_TRUE(toolkit.m_Catalog.LoadContent(
            BuildCatalog({{500, u"Continuer ?"}, {501, u"Oui"}, {502, u"Non"}}, false)));
        // The width goes with the 640X480 directory that Sprite writes into.
        SetWidgetResolution(640);
    }
    void TearDown() override {
        if (!s_bStarted) return;
        // The toolkit, the widget state and the process list are shared by the whole suite, so
        // each test clears them. Processes go first: a test's frame watch holds references to
        // locals that no longer exist by now.
        ClearProcessLayer();
        GetWidgetState() = CWidgetState();
        GetWidgetToolkit().m_Catalog.LoadContent("");
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
    }
    // Writes a one-colour sprite where the 640 pixel resolution looks for it. Creating the
    // directory again for each sprite does no harm.
    void Sprite(const std::string& name, uint16_t width, uint16_t height, uint16_t colour) {
        std::filesystem::create_directories(m_Root + "/640X480");
        WriteSprFixture(m_Root + "/640X480/" + name + ".spr",
                        WriteSprFile({SolidSprite(width, height, colour)}, 0));
    }
    static void Pump() { GetShellSystem().PumpInput(); }
    // The game's window: the first that SDL knows.
    static uint32_t WindowId() {
        // SDL numbers its windows from 1, so 0 can mean that none was found.
        for (uint32_t id = 1; id < 64; ++id) {
            if (SDL_GetWindowFromID(id)) return id;
        }
        return 0;
    }
    // Sends one event and pumps at once, so its effects can be checked when the call returns. The
    // event is a copy, and the window id lies at the same place in SDL's motion, button and key
    // events. A refused event ends only this helper, before the pump; the calling test goes on.
    static void Push(SDL_Event event) {
        event.window.windowID = WindowId();
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Pump();
    }
    static void Motion(int dx, int dy) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        Push(event);
    }
    // The pump reports a move with the position of the frame before: the widgets see (x, y)
    // with the second motion, which leaves the pointer (and the buttons) one pixel right.
    static void MoveTo(int x, int y) {
        // Motion events carry distances, so the target is turned into one from the current
        // position. From (21, 98), MoveTo(40, 98) sends 19 and then 1, and the pointer ends at 41.
        Motion(x - MouseState.x, y - MouseState.y);
        Motion(1, 0);
    }
    // Carries no position: the button acts where the last motion left the pointer, so call MoveTo
    // first.
    static void Button(bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(event);
    }
    // Four events with a pump after each: two motions, the press and the release.
    static void Click(int x, int y) {
        MoveTo(x, y);
        Button(true);
        Button(false);
    }
    // Sends a press and its release. The same event is reused, so the release carries the same key
    // and modifiers.
    static void Key(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        Push(event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        Push(event);
    }

    // Writes a full-screen template with a single widget, for use as a page of a tab. The name
    // gets the prefix "Int" and the suffix ".txt", as the toolkit is set up to read it.
    void PutPage(const std::string& name, const std::string& keyword,
                 const std::vector<std::string>& words) {
        WriteScreenTemplate(m_Root + "/Int" + name + ".txt",
                            {{"MAIN", {"p", "0", "0", "640", "480"}}, {keyword, words}});
    }

    static inline CVirtualDisplay* s_pDisplay = nullptr;
    // Decides whether tests run or skip, and whether TearDown and TearDownTestSuite have anything
    // to undo.
    static inline bool s_bStarted = false;
    static inline std::string s_Reason;
    std::string m_Root;
};

// The sixteen words of a text style, with only the size left open. Label, field and the two
// multi-line texts share them, so they differ in keyword and place only.
std::vector<std::string> Text(const char* size) {
    return {"TEXTE", "0", "255", "255", "255", "f", size, "0",
            "0",     "0", "0",   "0",   "0",   "1", "0",  "0"};
}

TEST_F(SdlScreenTest, OneWidgetOfEachKindAnswersInjectedInput) {
    Sprite("touche", 80, 24, 0x0101);
    Sprite("piste", 200, 16, 0x0102);
    Sprite("curseur", 20, 16, 0x0103);
    Sprite("barre", 16, 100, 0x0104);
    Sprite("pouce", 16, 10, 0x0105);
    Sprite("onglet", 60, 20, 0x0106);
    WriteRawPicture(m_Root + "/vignette.raw", 2, 2, {0x1111, 0x2222, 0x3333, 0x4444});
    // The tab names these two pages, so they are written before the screen is shown. Their
    // widgets, 40 and 41, are later found through the main screen.
    PutPage("page1", "STATIQUE", {"p1", "40", "10", "10", "50", "20"});
    PutPage("page2", "STATIQUE", {"p2", "41", "10", "10", "50", "20"});
    auto concat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Composite widgets name their parts and follow them in the template: the list uses slider
    // "barre", the group uses "t0" and "t1", and the tab uses the group "rangee".
    ASSERT_TRUE(WriteScreenTemplate(
        m_Root + "/Intkinds.txt",
        {{"MAIN", {"kinds", "0", "0", "640", "480"}},
         {"BOUTON", {"ok", "1", "10", "10", "80", "24", "BITMAPS", "touche", "x", "x"}},
         {"STATIQUE", concat({"label", "2", "100", "10", "100", "24"}, Text("12"))},
         {"COMMUTATEUR", {"sw", "3", "210", "10", "80", "24", "BITMAPS", "touche", "x", "x"}},
         {"EDIT", concat(concat({"field", "4", "10", "50", "150", "24"}, Text("12")), {"1"})},
         {"SLIDER",
          {"sl", "5", "10", "90", "200", "16", "BITMAPS", "piste", "curseur", "PARAMS", "0", "9",
           "0", "1", "1", "1", "CURSORZONE", "400", "100"}},
         {"STATIQUEMULTI", concat({"txt", "6", "300", "50", "150", "60"}, Text("12"))},
         {"SLIDER",
          {"barre", "7", "0", "0", "16", "100", "BITMAPS", "barre", "pouce", "PARAMS", "1", "1",
           "1", "1", "0", "1"}},
         {"LISTBOX",
          {"list", "8", "10", "130", "200", "100", "FORMATLIGNE", "0", "0", "200", "20", "1",
           "COLONNES", "0", "ASCENSEUR", "barre"}},
         {"COMMUTATEUR", {"t0", "9", "0", "0", "60", "20", "BITMAPS", "onglet", "x", "x"}},
         {"COMMUTATEUR", {"t1", "10", "0", "0", "60", "20", "BITMAPS", "onglet", "x", "x"}},
         {"GROUPECOMMUTATEURS",
          {"rangee", "11", "0", "0", "140", "20", "COMMUTATEURS", "2", "2", "t0", "t1"}},
         {"TAB",
          {"pages", "12", "300", "150", "200", "100", "COMMUTATEURS", "rangee", "PAGE", "1",
           "page1", "PAGE", "2", "page2"}},
         {"STATIQUEMULTIHYPER", concat({"hyp", "13", "300", "300", "200", "60"}, Text("12"))},
         {"BITMAP", {"pic", "14", "520", "10", "40", "40", "BITMAP", "vignette"}}}));
    CRecordingScreen screen("kinds");
    screen.Show();
    auto* list = dynamic_cast<CWidgetListBox*>(screen.FindWidget(8));
    // The cast gives null both for a missing id and for a widget of another kind, and the code
    // below uses the pointer directly.
    ASSERT_NE(list, nullptr);
    // Eight rows of 20 pixels make 160, more than the list's height of 100. The cell ids 100 to
    // 107 stay clear of those in the templates.
    for (int i = 0; i < 8; ++i) {
        const int row = list->AddLine();
        list->SetCell(row, 0,
                      screen.CreateStatique("c", 100 + i, 0, 0, 190, 20, true, u"ligne", 0, 255,
                                            255, 255, "", 12, false, false, false, false, false,
                                            false, true, false, false, 0, "", "", 0, false, 2));
    }
    for (int i = 0; i < 5; ++i) Pump();
    // Drops what showing and filling the screen reported, so the exact comparisons below see only
    // what the injected input caused.
    screen.m_Events.clear();

    // Drag the slider's thumb from position 0 (centre x 20) to about 100 pixels right.
    MoveTo(20, 98);
    Button(true);
    // Moves in steps of 20 with the button held, so the slider sees a drag and not a single jump.
    for (int x = 40; x <= 120; x += 20) MoveTo(x, 98);
    Button(false);
    auto* slider = dynamic_cast<CWidgetSlider*>(screen.FindWidget(5));
    ASSERT_NE(slider, nullptr);
    // The 200 pixel track less the 20 pixel thumb leaves 180, which is 20 for each of nine steps.
    // 110 / 20 is 5.5, and the position is the whole part.
    EXPECT_EQ(slider->GetPosition(), 5); // (110 + 10 - 10) / 20
    // Only the last event is compared, because the drag may report positions on its way.
    EXPECT_EQ(screen.Of(4).back(), "4 5 0 sl");

    // Type into the field: a click gives it the focus, Shift+A types "A".
    Click(50, 60);
    // No Shift key event is sent: the key code is that of the plain letter, and the capital comes
    // from the modifier field alone.
    Key(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT);
    EXPECT_EQ(screen.FindWidget(4)->GetText(), CWString(u"A"));
    EXPECT_EQ(screen.Of(5), (std::vector<std::string>{"5 0 0 field"}));

    // Pick the second row.
    Click(50, 155);
    EXPECT_EQ(list->GetSelected(), 1);
    // (Every key release reaching the list reports its row too.)
    EXPECT_EQ(screen.Of(9).back(), "9 1 0 list");

    // Switch to the second tab: the row sits above the pages.
    auto* tab = dynamic_cast<CWidgetTab*>(screen.FindWidget(12));
    ASSERT_NE(tab, nullptr);
    // The template puts both switches at 0, 0 and the layout places them, so the click asks the
    // widget where it is.
    CWidgetObjet* second = screen.FindWidget(10);
    Click(second->GetCentre().x, second->GetCentre().y);
    EXPECT_EQ(screen.Of(11), (std::vector<std::string>{"11 0 1 pages"}));
    EXPECT_EQ(screen.Of(8).size(), 1u);
    EXPECT_TRUE(screen.FindWidget(41)->IsVisible());
    EXPECT_FALSE(screen.FindWidget(40)->IsVisible());

    // And a plain click on the button.
    Click(20, 20);
    // The full list is compared, so the earlier clicks on field, list and tab must not have sent
    // an event of type 1.
    EXPECT_EQ(screen.Of(1), (std::vector<std::string>{"1 20 20 ok"}));
    screen.Hide();
}

TEST_F(SdlScreenTest, AMessageBoxOpensCentredAndItsFirstButtonEndsItWithTrue) {
    for (int i = 0; i < 9; ++i)
        Sprite("cadre" + std::to_string(i), 16, 16, static_cast<uint16_t>(0x0100 + i));
    // One colour does for all the icons, since this test looks at place and answer, not at which
    // icon is drawn.
    for (const char* icon : {"defaut", "informat", "question", "error", "warning"})
        Sprite(icon, 32, 32, 0x0202);
    Sprite("touche", 60, 20, 0x0300);
    std::vector<std::string> main = {"msb", "0", "0", "10", "10", "PATTERNS"};
    for (int i = 0; i < 9; ++i) main.push_back("cadre" + std::to_string(i));
    ASSERT_TRUE(WriteScreenTemplate(
        m_Root + "/Intc8msb.txt",
        {{"MAIN", main},
         {"STATIQUE", {"icone", "1", "0", "0", "32", "32", "ICONES", "question"}},
         {"STATIQUE",
          {"texte", "2", "0", "0", "200", "12", "TEXTE", "0", "255", "255", "255", "f", "12",
           "0",     "0", "0", "0", "0",   "0",  "1",     "0", "0",   "0",   "1",   "2"}},
         {"BOUTON", {"oui", "3", "0", "0", "60", "20", "BITMAPS", "touche", "x", "x"}},
         {"BOUTON", {"non", "4", "0", "0", "60", "20", "BITMAPS", "touche", "x", "x"}}}));
    CWidgetMessageBox box("c8msb", 500, 0x20);
    // The click comes from the modal loop's own pump: pushed before the run, with the pointer
    // set on the first button once the box is laid out.
    int frames = 0;
    // RunModal does not return until the box ends, so the test acts from a process that runs
    // alongside it. Run calls the given step once per frame; Begin and Draw only report success.
    struct CFrameWatch : public CProcess {
        explicit CFrameWatch(std::function<void()> step)
            : CProcess("watch", -1, 1, 1), m_Step(step) {}
        bool Begin() override { return true; }
        bool Draw() override { return true; }
        int Run() override {
            m_Step();
            return 1;
        }
        std::function<void()> m_Step;
    };
    // Filled during the run and checked after it, once the box has ended.
    CRect rect;
    auto* watch = new CFrameWatch([&] {
        ++frames;
        // Read again on each frame, so the motion aims at the button's place after layout.
        const CPoint target = box.GetButton(0)->GetCentre();
        // A zeroed event has type 0, which below means that this frame sends nothing.
        SDL_Event event = {};
        event.window.windowID = WindowId();
        // One event per frame: the move on 3, the extra pixel on 4, the press on 5 and the release
        // on 6. The first two frames only let the box get laid out.
        if (frames == 3) {
            rect = box.GetRect();
            event.type = SDL_MOUSEMOTION;
            event.motion.xrel = target.x - MouseState.x;
            event.motion.yrel = target.y - MouseState.y;
        } else if (frames == 4) {
            // Needed for the same reason as the second motion in MoveTo: without it the box would
            // not yet see the pointer on the button.
            event.type = SDL_MOUSEMOTION;
            event.motion.xrel = 1;
        } else if (frames == 5 || frames == 6) {
            event.type = frames == 5 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = frames == 5 ? SDL_PRESSED : SDL_RELEASED;
        }
        // Only queued, unlike in Push: the modal loop pumps it.
        if (event.type != 0) SDL_PushEvent(&event);
        // A box that never ends stops the test instead of hanging it.
        if (frames > 200) box.GetButton(1)->Click();
    });
    // Must succeed before the run starts, because nothing else would end the box.
    ASSERT_TRUE(AddProcess(watch, true, false, true));
    EXPECT_EQ(box.RunModal(), 1);
    // Tells an answer given by the injected click from a box that had to be stopped.
    EXPECT_LT(frames, 200);
    // Centred on the 640 x 480 screen, within a pixel of rounding.
    EXPECT_NEAR((rect.left + rect.right) / 2.0, 320, 1.0);
    EXPECT_NEAR((rect.top + rect.bottom) / 2.0, 240, 1.0);
}

} // namespace

// SDL's D-Bus connection lives until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its C name and reads one rule per line. Leaks with
    // libdbus-1.so in their stack are left out of its report; others still count.
    return "leak:libdbus-1.so\n";
}
