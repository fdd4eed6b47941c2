/*
 * Runs the narrative interpreter over scripts a test writes as text, with clock, host and warnings
 * under the test's control. The setters store script text in the recording host, LoadAll builds an
 * interpreter over that host and loads it, and Step then advances script and clock together.
 * Scripts therefore have to be set before loading. The disk fixture adds real files below a
 * temporary data root. Shown warnings collect in one list shared by the whole test program, so it
 * is emptied before each test.
 */
#pragma once

#include "foundation/errors.h"
#include "foundation/task.h"
#include "foundation/virtual_file.h"
#include "script/interp.h"
#include "script/script_parser.h"
#include "testing/script_host_fake.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Warnings shown while a test runs.
inline std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

// Time stands still until a test changes m_Now, so waits can be checked to an exact poll.
class CManualClock : public CClockSource {
public:
    double Now() override { return m_Now; }
    double m_Now = 100.0;
};

// Runs the callable, which must stop with the fatal script error; answers the warning shown.
template <class F> std::string FatalWarning(F&& run) {
    // Emptied first, so the answer cannot be a warning left from earlier steps of the test.
    Warnings().clear();
    try {
        run();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Script narratif: erreur fatale");
        return Warnings().empty() ? std::string("(no warning)") : Warnings().back();
    }
    return "(no error)";
}

inline std::string LineError(const char* path, unsigned line, const std::string& message) {
    return std::string(path) + ",\n\n[ligne " + std::to_string(line) + "]: " + message;
}

// A host with a game header, a quest header and chapter scripts of the celte side, under the
// folder "S\", and an interpreter over it.
class ScriptTest : public ::testing::Test {
protected:
    static constexpr const char* kGame = "S\\G2H_C.snr";
    static constexpr const char* kQuest = "S\\Q01H_C.snr";

    void SetUp() override {
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        Warnings().clear();
        SetClockSource(&m_Clock);
        // Default headers, one quest with one chapter, let a test supply just a chapter body.
        SetGame("");
        SetQuest(1, "");
    }
    void TearDown() override {
        // The interpreter goes first, while the clock and warning hook it may use are still
        // installed.
        m_pInterp.reset();
        SetClockSource(nullptr);
        SetWarningBoxHook(nullptr);
    }

    static std::string ChapterPath(unsigned quest, unsigned chapter) {
        char name[32];
        std::snprintf(name, sizeof name, "S\\Q%02uC%02u_C.snr", quest, chapter);
        return name;
    }
    static std::string QuestPath(unsigned quest) {
        char name[32];
        std::snprintf(name, sizeof name, "S\\Q%02uH_C.snr", quest);
        return name;
    }

    // Declarations go inside SECTION DECLARE; the rest follows.
    void SetGame(const std::string& declarations, const std::string& rest = "",
                 unsigned quests = 1) {
        // Each declaration must end with a newline, because "SECTION END" is appended directly
        // after it.
        m_Host.m_Files[kGame] = "SCRIPT_GHEAD\nSECTION DECLARE\n_NBR " + std::to_string(quests) +
                                "\n_FIRST 1\n" + declarations + "SECTION END\n" + rest;
    }
    void SetQuest(unsigned quest, const std::string& declarations, const std::string& rest = "",
                  unsigned chapters = 1) {
        m_Host.m_Files[QuestPath(quest)] = "SCRIPT_QHEAD\nSECTION DECLARE\n_NBR " +
                                           std::to_string(chapters) + "\n_FIRST 1\n_AREA 10\n" +
                                           declarations + "SECTION END\n" + rest;
    }
    void SetChapter(unsigned quest, unsigned chapter, const std::string& body) {
        m_Host.m_Files[ChapterPath(quest, chapter)] = "SCRIPT_CHAPTER\n" + body;
    }
    // Loads quest 1 chapter 1 with this body.
    int Load(const std::string& chapterBody) {
        SetChapter(1, 1, chapterBody);
        return LoadAll();
    }
    int LoadAll() {
        // A second load replaces the interpreter but keeps the host, with its files and recorded
        // calls.
        m_pInterp = std::make_unique<CInterp>(m_Host, "S\\", 0);
        return m_pInterp->LoadScripts(kScriptNone, true);
    }
    uint32_t Var(const char* name) {
        int number = m_pInterp->FindVariable(2, name);
        EXPECT_GE(number, 0) << name;
        return m_pInterp->GetVar(static_cast<uint32_t>(number));
    }
    void Tick(double seconds = 0.1) { m_Clock.m_Now += seconds; }
    int Step(bool run = true) {
        int result = m_pInterp->Step(run);
        // The clock moves after the step, so the first Step runs at 100.0 and the next at 100.1.
        Tick();
        return result;
    }
    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const auto& call : m_Host.m_Calls) names.push_back(call.name);
        return names;
    }

    CManualClock m_Clock;
    CRecordingScriptHost m_Host;
    // Declared after the host, so it is destroyed before the host it refers to.
    std::unique_ptr<CInterp> m_pInterp;
};

// Data roots in a temporary folder, for the readers and writers that work on files.
class DiskScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The process id keeps test programs running at the same time out of each other's folders.
        m_Root = std::filesystem::temp_directory_path() /
                 ("oathvale_script_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Root);
        ClearDataRoots();
        GetDataRoots().Add((m_Root.string() + "\\").c_str());
    }
    void TearDown() override {
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
        ScriptTest::TearDown();
    }
    // A file under the root; the path uses backslashes.
    void WriteFile(std::string path, const std::string& bytes) {
        // Backslashes become slashes so that parent_path finds the folder part and it can be
        // created.
        for (char& c : path)
            if (c == '\\') c = '/';
        std::filesystem::path host = m_Root / path;
        std::filesystem::create_directories(host.parent_path());
        // Binary mode keeps line ends and zero bytes as given; the temporary stream closes the
        // file at the end of the statement.
        std::ofstream(host, std::ios::binary) << bytes;
    }
    // UTF-16 little-endian with its byte order mark, for plain ASCII text: "A" becomes FF FE 41
    // 00.
    static std::string Wide(const std::string& text) {
        std::string bytes = "\xFF\xFE";
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    }

    std::filesystem::path m_Root;
};
