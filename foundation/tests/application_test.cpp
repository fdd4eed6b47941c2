/*
 * Checks how a command line is cut into arguments, how a callback slot copies its callback, and
 * how CApplication calls its hooks and ends. The hooks append words to the shared g_Trace, so one
 * comparison shows both which hooks ran and in what order. Hooks and scheduler are global and
 * outlive a CApplication, so the fixture resets them around its tests. Paths that end the process
 * run as death tests, judged by exit code and stderr.
 */
#include "foundation/application.h"
#include "foundation/task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct SplitCase {
    const char* commandLine;
    std::vector<std::string> arguments;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheArgumentsOfTheOriginalEntry) {
    CArgumentTable table;
    table.Split(GetParam().commandLine);
    std::vector<std::string> got;
    for (int i = 0; i < table.GetCount(); ++i) got.emplace_back(table[i]);
    EXPECT_EQ(got, GetParam().arguments);
}

// Quotes inside a bare word are dropped, so a"b"c gives abc, but a quote that opens an argument
// also ends it: "quoted"letters gives two. An unclosed quote runs to the end of the line with its
// blanks, and "" gives one empty argument.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSplit,
    ::testing::Values(SplitCase{"", {}}, SplitCase{" \t  \t", {}},
                      SplitCase{"\"C:\\Program Files\\Oathvale\\game.exe\" word",
                                {"C:\\Program Files\\Oathvale\\game.exe", "word"}},
                      SplitCase{"a\"b\"c", {"abc"}},
                      SplitCase{"\"quoted\"letters", {"quoted", "letters"}},
                      SplitCase{"\"never closed  here", {"never closed  here"}},
                      SplitCase{"  one\ttwo   three ", {"one", "two", "three"}},
                      SplitCase{"\"\" x", {"", "x"}}));

TEST(CommandLineSplitLimits, ArgumentsPastTheTableAreDropped) {
    std::string line;
    for (int i = 0; i < 300; ++i) line += "x ";
    CArgumentTable table;
    table.Split(line.c_str());
    EXPECT_EQ(table.GetCount(), CArgumentTable::kMaxArguments);
}

int g_Calls;
int CountCall(int) {
    return ++g_Calls;
}
int Twice(int value) {
    return value * 2;
}

TEST(CallbackSlot, AssignmentClonesAndSelfAssignmentKeepsTheCallback) {
    CCallbackSlot<int, int> a(Twice);
    const auto* before = a.Get();
    // Source and target are one object here: an assignment that freed the old callback before
    // cloning the source would lose it.
    a = *&a;
    EXPECT_EQ(a.Get(), before);
    EXPECT_EQ(a.Call(4), 8);

    CCallbackSlot<int, int> b(CountCall);
    a = b;
    EXPECT_NE(a.Get(), b.Get()); // a clone, not a shared pointer
    g_Calls = 0;
    a.Call(0);
    EXPECT_EQ(g_Calls, 1);

    CCallbackSlot<int, int> empty;
    a = empty;
    EXPECT_FALSE(a.IsSet());
    EXPECT_EQ(a.Call(3), 0); // an empty slot does nothing
}

// The run of the application through its hooks, without ending the test process.
std::vector<std::string> g_Trace;

bool InitAddsTask(CApplication*) {
    g_Trace.push_back("init");
    return true;
}
void ExitTrace(CApplication*) {
    g_Trace.push_back("exit");
}
// Records its call before throwing, so the trace shows that the hook was entered.
void ExitThrows(CApplication*) {
    g_Trace.push_back("exit");
    throw std::runtime_error("exit failed");
}
bool InitThrows(CApplication*) {
    throw std::domain_error("bad data");
}
void ExceptionTrace(const std::exception& exception) {
    g_Trace.push_back(std::string("exception:") + exception.what());
}

class ApplicationRun : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScheduler();
        g_Trace.clear();
        SetExceptionHook(CExceptionHook(ExceptionTrace));
    }
    // An exit or exception hook left in place would fire in the next test that runs an
    // application.
    void TearDown() override {
        SetInitHook(CInitHook());
        SetExitHook(CExitHook());
        SetExceptionHook(CExceptionHook());
        ResetScheduler();
    }
};

TEST_F(ApplicationRun, InitThenSchedulerThenExitEndsWithZero) {
    SetInitHook(CInitHook(InitAddsTask));
    SetExitHook(CExitHook(ExitTrace));
    CApplication application;
    EXPECT_EQ(application.Run(0, nullptr), 0);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"init", "exit"}));
}

// The exception hook from SetUp is still in place, so an empty trace also shows that nothing was
// thrown.
TEST_F(ApplicationRun, WithoutHooksTheRunEndsAtOnce) {
    CApplication application;
    EXPECT_EQ(application.Run(0, nullptr), 0);
    EXPECT_TRUE(g_Trace.empty());
}

TEST_F(ApplicationRun, AnEscapingExceptionReachesTheHookOnceAndEndsWithAFailureCode) {
    SetInitHook(CInitHook(InitThrows));
    SetExitHook(CExitHook(ExitTrace));
    CApplication application;
    EXPECT_EQ(application.Run(0, nullptr), 1);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"exception:bad data"})); // no exit hook
}

TEST_F(ApplicationRun, AnExceptionOfTheExitHookIsCaughtLikeAnyOther) {
    SetExitHook(CExitHook(ExitThrows));
    CApplication application;
    EXPECT_EQ(application.Run(0, nullptr), 1);
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"exit", "exception:exit failed"}));
}

// Writes to stderr because a death test matches its pattern against the stderr of the child
// process.
void ExitPrints(CApplication*) {
    std::fputs("exit hook ran", stderr);
}

// EXPECT_EXIT runs the block in a child process, so the exit hook set there never reaches the
// other tests.
TEST(FatalExit, RunsTheExitHookAndEndsWithTheCode) {
    EXPECT_EXIT(
        {
            SetExitHook(CExitHook(ExitPrints));
            GetApplication().FatalExit(3);
        },
        ::testing::ExitedWithCode(3), "exit hook ran");
}

bool PrintArguments(CApplication*) {
    std::fprintf(stderr, "[%d|%s|%s]", GetArgumentCount(), GetArgumentTable()[0],
                 GetArgumentTable()[1]);
    return true;
}

// The blank needs quotes in the rebuilt command line. Without them "/opt/my" and "game/oathvale"
// would be separate arguments and the count 3 instead of 2.
void EnterWithBlankInProgramPath() {
    char program[] = "/opt/my game/oathvale";
    char word[] = "word";
    char* argv[] = {program, word};
    SetInitHook(CInitHook(PrintArguments));
    HostMain(2, argv);
}

TEST(HostMain, RebuildsAQuotedCommandLine) {
    EXPECT_EXIT(EnterWithBlankInProgramPath(), ::testing::ExitedWithCode(0),
                "\\[2\\|/opt/my game/oathvale\\|word\\]");
}

} // namespace
