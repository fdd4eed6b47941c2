/*
 * Tests the display window through a host that needs no screen, and then that host by itself. The
 * window tests open a display, draw or push host events, let the pump deliver them, and read the
 * outcome from the window's state and from the frame the host last received. The tests of the host
 * alone check what crosses threads: events posted while another thread presents frames, and sound
 * pulled through a callback. Calls that end the program run under EXPECT_EXIT, in a process of
 * their own.
 */
#include "platform_fixture.h"

#include "foundation/application.h"
#include "platform/gdi.h"
#include "platform/window_class.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Adds nothing to the fixture; it gives these tests their own suite name.
class DisplayWindow : public CDisplayFixture {};

TEST_F(DisplayWindow, FlipHandsTheScreenImageToTheHost) {
    OpenDisplay(800, 600);
    ASSERT_EQ(ScreenSurface.m_Width, 800u);
    ASSERT_EQ(ScreenSurface.m_Height, 600u);
    ASSERT_EQ(ScreenSurface.m_Format.m_Bpp, 16u);
    {
        // The lock lives in its own block so that it is released before Flip presents the surface.
        CImageLock lock(ScreenSurface, kImageLockWrite);
        ASSERT_TRUE(lock.IsReady());
        // The value depends on both coordinates, so a shifted row or column shows up: x 17 in row
        // 1 gives 17 ^ 32 = 49. The largest row term is 599 << 5 = 19168, so the values stay below
        // 0x8000 and fit 15-bit colour.
        for (uint32_t y = 0; y < 600; ++y)
            for (uint32_t x = 0; x < 800; ++x)
                reinterpret_cast<uint16_t*>(ScreenSurface.Row(static_cast<int32_t>(y)))[x] =
                    static_cast<uint16_t>(x ^ (y << 5));
    }
    const long before = m_pHost->GetFrameCount();
    MainWindow->Flip();
    ASSERT_EQ(m_pHost->GetFrameCount(), before + 1);
    ASSERT_EQ(m_pHost->GetFrameWidth(), 800);
    ASSERT_EQ(m_pHost->GetFrameHeight(), 600);
    EXPECT_FALSE(m_pHost->IsFrameRgb565());
    // The host's copy has no padding between rows, so pixel x of row y is at y * 800 + x, whatever
    // the surface's own pitch.
    const std::vector<uint16_t>& frame = m_pHost->GetFrame();
    for (uint32_t y : {0u, 1u, 299u, 599u})
        for (uint32_t x : {0u, 17u, 799u})
            EXPECT_EQ(frame[y * 800 + x], static_cast<uint16_t>(x ^ (y << 5)));
}

TEST_F(DisplayWindow, FlipWhileMinimisedDoesNothing) {
    OpenDisplay();
    m_pHost->PushWindowEvent(CHostEventKind::Minimize);
    // The event takes effect when it is pumped, not when it is pushed.
    Pump();
    ASSERT_TRUE(MainWindow->m_bMinimized);
    const long before = m_pHost->GetFrameCount();
    MainWindow->Flip();
    EXPECT_EQ(m_pHost->GetFrameCount(), before);
    m_pHost->PushWindowEvent(CHostEventKind::Restore);
    Pump();
    MainWindow->Flip();
    EXPECT_EQ(m_pHost->GetFrameCount(), before + 1);
}

TEST_F(DisplayWindow, LostSurfaceIsRestoredOrTheFrameSkipped) {
    OpenDisplay();
    long frames = m_pHost->GetFrameCount();
    // Marks the surface lost by hand, as a display change would; Flip must restore it and still
    // present this frame.
    BackSurface->lost = true;
    MainWindow->Flip();
    EXPECT_EQ(m_pHost->GetFrameCount(), ++frames) << "restored, then presented";
    EXPECT_FALSE(BackSurface->lost);

    // A display that cannot be given back: a few tries, then the frame is skipped.
    BackSurface->lost = true;
    // Each failed try takes one off this count, so the fall from 1000 measures the tries, which
    // must equal kMaxFlipRetries.
    BackSurface->failedRestores = 1000;
    MainWindow->Flip();
    EXPECT_EQ(m_pHost->GetFrameCount(), frames);
    EXPECT_EQ(BackSurface->failedRestores, 1000 - (kMaxFlipRetries));
}

TEST_F(DisplayWindow, ReopeningRestylesTheSameWindowWithOnePumpTask) {
    OpenDisplay(640, 480, false);
    // Taken after the first opening, when the pump task exists, so a second pump task would raise
    // the count.
    const int tasks = GetTaskCount();
    ASSERT_TRUE(SelectDisplayDevice("display", 800, 600, true, "Oathvale", 0, kDisplay2D));
    EXPECT_EQ(GetTaskCount(), tasks);
    EXPECT_TRUE(m_pHost->IsFullScreen());
    EXPECT_EQ(m_pHost->GetDisplayWidth(), 800);
    EXPECT_TRUE(MainWindow->m_Flags & kWindowFullScreen);
    EXPECT_EQ(ScreenSurface.m_Width, 800u);
    // The clip's right and bottom are the last pixels inside, 799 and 599 for 800 by 600.
    EXPECT_EQ(MouseState.clip, CRect(0, 0, 799, 599));
}

// The first opening registers the window's class for the program, once: the class is found by
// its name in any case, and a second registration of the name is refused.
TEST_F(DisplayWindow, TheFirstOpeningRegistersTheWindowClass) {
    OpenDisplay(640, 480, false);
    CWindowClass windowClass;
    // Asked for in capitals, while the name read back below keeps the case it was registered with.
    ASSERT_TRUE(GetWindowClassInfo(GetInstanceHandle(), "OATHVALE", windowClass));
    EXPECT_NE(GetInstanceHandle(), nullptr);
    EXPECT_EQ(windowClass.m_Name, "Oathvale");
    EXPECT_EQ(windowClass.m_MenuName, "Oathvale");
    EXPECT_EQ(windowClass.m_Style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(windowClass.m_ClassExtraBytes, 0);
    EXPECT_EQ(windowClass.m_WindowExtraBytes, 8);
    EXPECT_EQ(windowClass.m_Background, 6);
    EXPECT_FALSE(RegisterWindowClass(windowClass));
    // The class belongs to the program's instance, so a null instance does not find it.
    EXPECT_FALSE(GetWindowClassInfo(nullptr, "Oathvale", windowClass));
    // A class without a name is refused too.
    CWindowClass unnamed;
    EXPECT_FALSE(RegisterWindowClass(unnamed));
}

TEST_F(DisplayWindow, ActivationReturnClearsAFullScreenFrameOnceTheDisplayIsFree) {
    OpenDisplay(640, 480, true);
    // Filled with white so that the clearing to black at the end can be seen.
    ScreenSurface.Clear(0xFFFFFFFF);
    m_pHost->PushWindowEvent(CHostEventKind::Deactivate);
    Pump();
    EXPECT_FALSE(KeyboardDevice->IsAcquired());
    EXPECT_FALSE(MouseDevice->IsAcquired());
    // Another program still holds the display: the pump goes on instead of waiting.
    MainWindow->SetCooperativeLevel(DDERR_NOEXCLUSIVEMODE);
    m_pHost->PushWindowEvent(CHostEventKind::Activate);
    Pump(3);
    // Input returns with the activation, while the restore stays pending and the window is not
    // ready until the display is free.
    EXPECT_TRUE(KeyboardDevice->IsAcquired());
    EXPECT_TRUE(MainWindow->IsRestorePending());
    EXPECT_FALSE(MainWindow->IsReady());
    // The display is free now, and a single pump completes the restore.
    MainWindow->SetCooperativeLevel(DD_OK);
    Pump();
    EXPECT_FALSE(MainWindow->IsRestorePending());
    EXPECT_TRUE(MainWindow->IsReady());
    CImageLock lock(ScreenSurface, kImageLockRead);
    // Zero is black: the white from before the deactivation is gone.
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(ScreenSurface.Row(10)), 0);
}

TEST_F(DisplayWindow, DepthOnlyClearLeavesTheFrame) {
    OpenDisplay();
    ScreenSurface.Clear(0xFFFFFFFF);
    // The second argument confines the clear to depth. Were the colour cleared as well, the white
    // pixel, 0x7FFF with five bits set for each colour, would turn black.
    MainWindow->Clear(0xFF000000, true);
    CImageLock lock(ScreenSurface, kImageLockRead);
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(ScreenSurface.Row(0)), 0x7FFF);
}

TEST_F(DisplayWindow, ClosingTheWindowEndsTheProgram) {
    OpenDisplay();
    m_pHost->PushWindowEvent(CHostEventKind::Quit);
    // The dispatch ends the process when it reads the quit, so it runs in a child whose exit code
    // must be 0.
    EXPECT_EXIT(DXDispatch(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DisplayWindow, PumpTaskRunsTheDispatch) {
    OpenDisplay();
    CTask& task = GetPumpTask();
    ASSERT_TRUE(task.m_Step.IsSet());
    int downs = 0;
    // A lambda converted to a plain function pointer cannot capture, so it reaches the local count
    // through this static pointer.
    static int* counter;
    counter = &downs;
    KeyDownCallback = CInputCallback(+[](void*) { ++*counter; });
    m_pHost->PushKey(0x1C, true);
    // Calls the task's step directly, without the scheduler; the one key press must reach the
    // callback once.
    task.m_Step.Call(&task);
    EXPECT_EQ(downs, 1);
}

TEST_F(DisplayWindow, HeadlessSnapshotWritesTheLastFrame) {
    OpenDisplay(640, 480);
    ScreenSurface.Clear(0xFFFF0000);
    MainWindow->Flip();
    const std::string path = ::testing::TempDir() + "snapshot.tga";
    ASSERT_TRUE(m_pHost->WriteSnapshot(path.c_str()));
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // A TGA header is 18 bytes, and the three after it are the first pixel, as no image id comes
    // between.
    unsigned char header[18 + 3];
    ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
    std::fclose(file);
    // Type 2 is uncompressed true colour. Sizes are stored low byte first: 640 is 0x80, 0x02.
    EXPECT_EQ(header[2], 2);
    EXPECT_EQ(header[12] | header[13] << 8, 640);
    EXPECT_EQ(header[14] | header[15] << 8, 480);
    EXPECT_EQ(header[16], 24);
    EXPECT_EQ(header[18], 0);    // blue
    EXPECT_EQ(header[19], 0);    // green
    // Red has five bits in the 16-bit frame; its full value 31 must widen to 255, not to 248.
    EXPECT_EQ(header[20], 0xFF); // red
}

TEST_F(DisplayWindow, FrameLimitEndsTheRunThroughTheQuitEvent) {
    OpenDisplay();
    // The limit is a total, not a number of further frames, hence the current count plus two. The
    // first flip stays below it and the pump after it goes on; the second reaches it.
    m_pHost->SetFrameLimit(m_pHost->GetFrameCount() + 2);
    MainWindow->Flip();
    Pump();
    MainWindow->Flip();
    EXPECT_EXIT(DXDispatch(), ::testing::ExitedWithCode(0), "");
}

// A movie's thread presents its frames while the window's thread reads its events: the quit
// posted at the frame limit reaches the reader once, and no event is lost or torn on the way.
TEST(HeadlessHost, AFrameLimitReachedOnAMoviesThreadPostsOneQuitToTheReader) {
    constexpr int kFrames = 2000;
    CHeadlessHost host;
    ASSERT_TRUE(host.OpenDisplay("Oathvale", 4, 4, false));
    host.SetFrameLimit(kFrames);
    CHostEvent event;
    // Empties the queue of whatever the opening posted, so the counts below start clean.
    while (host.PollEvent(event)) {
    }
    const std::vector<uint16_t> pixels(16, 0x7C00);
    // The thread uses the host and the pixels by reference, so it must be joined before they go.
    // An ASSERT between here and the join could return early and destroy a running thread, which
    // ends the program.
    std::thread movie([&] {
        for (int frame = 0; frame < kFrames; ++frame) host.Present(pixels.data(), 4, 4, 4, false);
    });
    int keys = 0, quits = 0;
    for (int key = 0; key < kFrames; ++key) {
        host.PushKey(0x1C, true);
        // Reads while the other thread may be posting its quit, which is the overlap under test.
        while (host.PollEvent(event)) {
            keys += event.kind == CHostEventKind::Key;
            quits += event.kind == CHostEventKind::Quit;
        }
    }
    movie.join();
    // The quit may be posted after the loop's last poll. Once the thread is joined nothing more
    // can arrive, so this drain completes the counts.
    while (host.PollEvent(event)) {
        keys += event.kind == CHostEventKind::Key;
        quits += event.kind == CHostEventKind::Quit;
    }
    EXPECT_EQ(keys, kFrames);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(host.GetFrameCount(), kFrames);
}

struct CPullCount {
    // Atomic because the test reads it while the host's clock is adding to it.
    std::atomic<int64_t> frames{0};
};

void CountPull(void* user, int16_t* samples, int frameCount) {
    // A frame is two samples, one for each channel the tests open, so twice the frame count is
    // written.
    std::fill(samples, samples + 2 * frameCount, int16_t(0));
    static_cast<CPullCount*>(user)->frames += frameCount;
}

// The audio sink is pulled by the host's own clock as a sound card pulls it: at the real-time
// rate, never ahead of the time gone by, and no more once it is closed.
TEST(HeadlessHost, TheAudioSinkIsPulledAtTheRealTimeRateUntilItCloses) {
    constexpr int kRate = 22050;
    using Clock = std::chrono::steady_clock;
    CHeadlessHost host;
    CPullCount count;
    // Taken before the sink opens, so the measured time covers all the pulling.
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(host.OpenAudio(kRate, 2, &CountPull, &count));
    // A fifth of a second of sound, within a bound that a loaded machine meets.
    while (count.frames < kRate / 5 && Clock::now() < start + std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The count is read before the clock. In the other order, frames pulled in between could
    // exceed the time measured.
    const int64_t pulled = count.frames;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(pulled, kRate / 5);
    // A quarter of a second allows 22050 / 4 = 5512 frames, plus one for rounding.
    EXPECT_LE(pulled, static_cast<int64_t>(elapsed * kRate) + 1);
    host.CloseAudio();
    const int64_t closed = count.frames;
    // A clock still running would add about 1100 frames in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(count.frames, closed);
    // Eight samples hold four frames of two channels; a closed sink refuses the request.
    int16_t samples[8] = {};
    EXPECT_FALSE(host.PullAudio(samples, 4));
}

// With its clock off the sink gives the mix only to the test that asks for it.
TEST(HeadlessHost, WithItsClockOffTheAudioSinkIsPulledOnlyOnRequest) {
    CHeadlessHost host;
    // Must come before the opening, or the clock could pull frames before it is stopped.
    host.SetAudioClock(false);
    CPullCount count;
    ASSERT_TRUE(host.OpenAudio(22050, 2, &CountPull, &count));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(count.frames, 0);
    int16_t samples[8] = {};
    ASSERT_TRUE(host.PullAudio(samples, 4));
    // The count starts from the 0 checked above, so one request for four frames mixes exactly
    // four.
    EXPECT_EQ(count.frames, 4);
}

} // namespace
