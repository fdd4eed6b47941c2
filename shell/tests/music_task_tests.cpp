/*
 * Checks the music task, a process that plays one streamed file through the installed audio link.
 * Begin takes a slot and starts the stream, Stop asks for a fade that later Run calls carry out,
 * and StopNow gives the slot back at once. The fake link's slots and its list of calls show what
 * the task did. The link has to be installed before Begin and is removed again after each test.
 */
#include "shell/audio_link.h"
#include "shell/music_task.h"
#include "shell_fixture.h"
#include "testing/fake_audio_link.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class MusicTaskTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetAudioLink(&m_Audio);
    }
    // The link is a member of the fixture, so the global pointer to it is cleared before the
    // fixture goes.
    void TearDown() override {
        SetAudioLink(nullptr);
        ShellTest::TearDown();
    }
    CFakeAudioLink m_Audio;
};

// The path is folder, name and ".QMS" joined, fixed at construction, while the slot stays -1 until
// Begin. Finding no free slot is reported by an exception and not by a false result.
TEST_F(MusicTaskTest, TwoTasksTakeTheTwoSlotsAndAThirdFails) {
    CMusicTask first("Sound\\Music\\", "ACCUEIL2", 80);
    CMusicTask second("Sound\\Music\\", "THEME", 60);
    CMusicTask third("Sound\\Music\\", "OTHER", 50);
    EXPECT_STREQ(first.m_Path.c_str(), "Sound\\Music\\ACCUEIL2.QMS");
    EXPECT_EQ(first.m_Slot, -1);
    EXPECT_STREQ(first.GetName(), "MusicTask");
    ASSERT_TRUE(first.Begin());
    ASSERT_TRUE(second.Begin());
    EXPECT_EQ(first.m_Slot, 0);
    EXPECT_EQ(second.m_Slot, 1);
    EXPECT_EQ(m_Audio.m_Slots[0].path, "Sound\\Music\\ACCUEIL2.QMS");
    EXPECT_EQ(m_Audio.m_Slots[0].loops, 0);
    EXPECT_EQ(m_Audio.m_Slots[0].volume, 80);
    EXPECT_TRUE(m_Audio.m_Slots[0].playing);
    EXPECT_TRUE(m_Audio.m_Slots[1].playing);
    try {
        third.Begin();
        ADD_FAILURE() << "a third task found a slot";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Impossible d'allouer un canal de stream !");
    }
    // Gives both slots back while the link is still installed.
    first.StopNow();
    second.StopNow();
}

// Stop only marks the task; the fade, the wait and the freeing of the slot happen in the Run calls
// that follow, so a stopped task still has to be run.
TEST_F(MusicTaskTest, StopFadesAndFinishesOnceTheStreamHasStopped) {
    CMusicTask task("", "ACCUEIL2", 100);
    ASSERT_TRUE(task.Begin());
    EXPECT_EQ(task.Run(), 1);
    EXPECT_FALSE(task.IsFinished());
    task.Stop();
    EXPECT_TRUE(task.m_bStopping);
    std::vector<bool> finished;
    for (int i = 0; i < 5; ++i) {
        // Run goes on returning 1 after the task has finished, so the owner has to ask IsFinished
        // to learn that it is over.
        EXPECT_EQ(task.Run(), 1);
        finished.push_back(task.IsFinished());
    }
    // Two updates of fading, then the stream stops and the next run frees the slot.
    EXPECT_EQ(finished, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_FALSE(m_Audio.HasStream(0));
    // Five runs give one fade and one delete: further runs neither restart the fade nor free the
    // slot twice.
    EXPECT_EQ(m_Audio.m_Calls,
              (std::vector<std::string>{"open 0 ACCUEIL2.QMS", "play 0", "fade 0", "delete 0"}));
}

TEST_F(MusicTaskTest, StopNowFreesTheSlotAtOnce) {
    CMusicTask task("", "A", 100);
    ASSERT_TRUE(task.Begin());
    EXPECT_TRUE(task.SetVolume(40, true));
    EXPECT_EQ(m_Audio.m_Slots[0].volume, 40);
    EXPECT_TRUE(task.StopNow());
    EXPECT_TRUE(task.IsFinished());
    EXPECT_FALSE(m_Audio.HasStream(0));
    EXPECT_EQ(m_Audio.m_Calls.back(), "delete 0");
    // The stream is stopped first and deleted after that.
    EXPECT_EQ(m_Audio.m_Calls[m_Audio.m_Calls.size() - 2], "stop 0");
    // The slot is free for the next task.
    CMusicTask next("", "B", 100);
    ASSERT_TRUE(next.Begin());
    EXPECT_EQ(next.m_Slot, 0);
    next.StopNow();
}

// With streaming switched off the task still begins and ends like any other, so callers need no
// special case. It holds no slot, SetVolume answers false and the link sees no call.
TEST_F(MusicTaskTest, StreamingOffRunsSilently) {
    m_Audio.m_bStreaming = false;
    CMusicTask task("", "ACCUEIL2", 100);
    EXPECT_TRUE(task.Begin());
    EXPECT_EQ(task.m_Slot, -1);
    EXPECT_FALSE(task.SetVolume(50, false));
    task.Stop();
    // Even with nothing to fade, Stop takes effect only at the next Run. StopNow, tried on the
    // other task below, needs none.
    EXPECT_FALSE(task.IsFinished());
    EXPECT_EQ(task.Run(), 1);
    EXPECT_TRUE(task.IsFinished());
    EXPECT_TRUE(m_Audio.m_Calls.empty());

    CMusicTask other("", "X", 100);
    EXPECT_TRUE(other.Begin());
    EXPECT_TRUE(other.StopNow());
    EXPECT_TRUE(other.IsFinished());
}

TEST_F(MusicTaskTest, AFileThatDoesNotOpenLeavesTheTaskSilent) {
    m_Audio.m_bOpenFails = true;
    CMusicTask task("", "MISSING", 100);
    EXPECT_TRUE(task.Begin());
    // Unlike with streaming off, the task has taken slot 0, but there is no stream in it.
    // SetVolume therefore fails, and a stop still completes in one run.
    EXPECT_EQ(task.m_Slot, 0);
    EXPECT_FALSE(task.SetVolume(10, false));
    task.Stop();
    task.Run();
    EXPECT_TRUE(task.IsFinished());
}

TEST_F(MusicTaskTest, RunsAsAProcess) {
    auto* task = new CMusicTask("", "ACCUEIL2", 100);
    ASSERT_TRUE(AddProcess(task, true, false, true));
    EXPECT_EQ(FindProcess("MusicTask"), task);
    task->StopNow();
    // Taken off the list before the delete, since the list deletes the processes it still holds
    // when it is cleared.
    RemoveProcess(task);
    delete task;
}

} // namespace
