/*
 * Exercises the INI calls, the registry-style calls and the application path lookup against real
 * files in a scratch folder. The fixture points XDG_CONFIG_HOME at a folder named after the
 * running test, so the registry folder lies inside it and no test sees another's values. INI tests
 * write a text and pass its path, while registry tests locate registry.ini through
 * GetRegistryFolder and read it raw where the stored bytes matter. The atomic write hook is state
 * shared by the whole process: two tests use it to stop or count writes, and TearDown clears it.
 */
#include "platform/settings.h"

#include "atomic_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep two runs of the test binary at the same time out
        // of each other's folder.
        m_Folder = std::filesystem::path(::testing::TempDir()) /
                   ("settings-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of the same name; its old values
        // would upset the checks on defaults.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        ::setenv("XDG_CONFIG_HOME", m_Folder.c_str(), 1);
    }
    void TearDown() override {
        // The hook outlives the fixture object, so a counting or exiting hook left in place would
        // run during the next test's writes.
        SetAtomicWriteHook(nullptr);
        std::filesystem::remove_all(m_Folder);
    }

    std::string WriteIni(const char* text) {
        const std::filesystem::path path = m_Folder / "VALEOATH.INI";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // text is on disk before the path is returned.
        std::ofstream(path) << text;
        return path.string();
    }

    // Reads the file afresh on each call. A file that cannot be opened gives an empty string, not
    // an error.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_Folder;
};

// Each entry is an edge case: blanks before a key, words after a number, blanks inside quotes, an
// empty value, values of 15 and 14 characters, and a second [display] that differs from the first
// only in case.
const char* const kIni = "; settings of the game\n"
                         "[Display]\n"
                         "Width = 800\n"
                         "  Depth=-16 bits\n"
                         "Name=\"  quoted  \"\n"
                         "Empty=\n"
                         "Fifteen=123456789012345\n"
                         "Fourteen=12345678901234\n"
                         "[display]\n"
                         "Width=1024\n"
                         "[Other]\n"
                         "width=1\n";

TEST_F(SettingsFiles, ProfileStringReads) {
    const std::string file = WriteIni(kIni);
    // The size is what the call is told, not the true size of the buffer; text is what the buffer
    // must hold afterwards, on failure too.
    struct CCase {
        const char* section;
        const char* key;
        uint32_t size;
        const char* fallback;
        bool result;
        const char* text;
    };
    // A value passes only up to size minus 2 characters. Fifteen characters and a terminator would
    // just fit 16 bytes, yet that counts as full, so 14 pass at size 16 and fail at size 15. A
    // missing key is no failure: the default is copied and the result is true, provided it fits.
    const CCase cases[] = {
        {"Display", "Width", 16, "x", true, "800"},
        {"DISPLAY", "wIdTh", 16, "x", true, "800"},       // case ignored; the first section wins
        {"Display", "Name", 16, "x", true, "  quoted  "}, // quotes kept the blanks
        {"Display", "Missing", 16, "dflt", true, "dflt"},
        {"Display", "Missing", 16, nullptr, true, ""},
        {"Nowhere", "Width", 16, "dflt", true, "dflt"},
        {"Display", "Empty", 16, "dflt", true, ""},
        // A value that fills the buffer is refused: the default and false.
        {"Display", "Fifteen", 16, "dflt", false, "dflt"},
        {"Display", "Fourteen", 16, "dflt", true, "12345678901234"},
        {"Display", "Fourteen", 15, "dflt", false, "dflt"},
        // A default that does not fit is cut, never written past the buffer.
        {"Display", "Missing", 4, "defaults", false, "def"},
        {"Other", "WIDTH", 16, "x", true, "1"},
    };
    for (const CCase& c : cases) {
        char buffer[64];
        // The real buffer is larger than any size in the table, so the byte at index size exists
        // and must still be '#' after the call.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(IniGetString(file.c_str(), c.section, c.key, buffer, c.size, c.fallback),
                  c.result)
            << c.section << "/" << c.key << "/" << c.size;
        EXPECT_STREQ(buffer, c.text) << c.section << "/" << c.key;
        EXPECT_EQ(buffer[c.size], '#') << "written past the buffer";
    }
    char buffer[8] = "keep";
    // A file that does not exist reads like a missing key: default and true.
    EXPECT_TRUE(IniGetString((m_Folder / "missing.ini").c_str(), "A", "B", buffer, 8, "none"));
    EXPECT_STREQ(buffer, "none");
}

TEST_F(SettingsFiles, ProfileIntegerReads) {
    const std::string file = WriteIni(kIni);
    EXPECT_EQ(IniGetInt(file.c_str(), "Display", "Width", 7), 800);
    // Parsing takes the sign and digits of "-16 bits" and stops at the blank.
    EXPECT_EQ(IniGetInt(file.c_str(), "Display", "Depth", 7), -16);
    // The default is for absent keys only. A key that is there but holds no number, or nothing at
    // all, gives 0 and not 7.
    EXPECT_EQ(IniGetInt(file.c_str(), "Display", "Name", 7), 0);
    EXPECT_EQ(IniGetInt(file.c_str(), "Display", "Missing", 7), 7);
    EXPECT_EQ(IniGetInt(file.c_str(), "Display", "Empty", 7), 0);
}

TEST_F(SettingsFiles, ProfileWritesKeepTheRest) {
    const std::string file = WriteIni(kIni);
    // The write must land in the first [Display] despite the different case. Had it gone to the
    // second one or to a new section, the read below would still give 800.
    EXPECT_TRUE(IniSetInt(file.c_str(), "display", "WIDTH", 640));
    EXPECT_TRUE(IniSetString(file.c_str(), "New", "Key", "value"));
    EXPECT_TRUE(IniSetString(file.c_str(), "Display", "Empty", nullptr));
    EXPECT_EQ(IniGetInt(file.c_str(), "Display", "Width", 0), 640);
    char buffer[32];
    EXPECT_TRUE(IniGetString(file.c_str(), "New", "Key", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "value");
    // An empty value would come back as ""; getting the default shows that the null text removed
    // the key itself.
    EXPECT_TRUE(IniGetString(file.c_str(), "Display", "Empty", buffer, sizeof buffer, "gone"));
    EXPECT_STREQ(buffer, "gone");
    const std::string text = Read(file);
    // Comments and untouched sections must come through the three rewrites byte for byte.
    EXPECT_NE(text.find("; settings of the game\n"), std::string::npos);
    EXPECT_NE(text.find("[Other]\nwidth=1\n"), std::string::npos);
}

TEST_F(SettingsFiles, RegistryValues) {
    const char* company = "Dral";
    const char* product = "Oathvale 2";
    // Reading a missing section creates it and gives the default.
    EXPECT_EQ(RegGetInt(company, product, "Options", "Volume", 42), 42);
    const std::filesystem::path file =
        std::filesystem::path(GetRegistryFolder(company, product)) / "registry.ini";
    EXPECT_NE(Read(file).find("[Options]"), std::string::npos);

    EXPECT_TRUE(RegSetInt(company, product, "Options", "Volume", -3));
    EXPECT_EQ(RegGetInt(company, product, "options", "VOLUME", 0), -3);
    // Quotes, brackets, the equals sign and the newline could be mistaken for file syntax, so this
    // text only comes back whole if storing and reading agree on how to protect them.
    EXPECT_TRUE(RegSetString(company, product, "Options", "Player", "Éloïse = \"the\" [first]\n"));
    char buffer[256];
    EXPECT_TRUE(RegGetString(company, product, "Options", "Player", buffer, sizeof buffer, "x"));
    EXPECT_STREQ(buffer, "Éloïse = \"the\" [first]\n");

    // A value of another type is not read as this one.
    EXPECT_EQ(RegGetInt(company, product, "Options", "Player", 9), 9);
    EXPECT_FALSE(RegGetString(company, product, "Options", "Volume", buffer, sizeof buffer, "d"));
    EXPECT_STREQ(buffer, "d");

    // 300 characters into 256 bytes: the first 255 and false.
    const std::string longText(300, 'z');
    EXPECT_TRUE(RegSetString(company, product, "Options", "Long", longText.c_str()));
    // Here a long value is cut to fit, where IniGetString would drop it and give the default.
    EXPECT_FALSE(RegGetString(company, product, "Options", "Long", buffer, 256, "d"));
    EXPECT_EQ(std::string(buffer), std::string(255, 'z'));
    const std::string exact(255, 'y');
    EXPECT_TRUE(RegSetString(company, product, "Options", "Exact", exact.c_str()));
    // 255 characters and the terminator fill the 256 bytes exactly, and that still succeeds,
    // unlike in IniGetString.
    EXPECT_TRUE(RegGetString(company, product, "Options", "Exact", buffer, 256, "d"));

    EXPECT_TRUE(RegSetString(company, product, "Options", "Blank", ""));
    // An empty text is a stored value, so the result is true. A missing one gives false along with
    // the default, where IniGetString reports true.
    EXPECT_TRUE(RegGetString(company, product, "Options", "Blank", buffer, 256, "d"));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(RegGetString(company, product, "Options", "Missing", buffer, 256, "dflt"));
    EXPECT_STREQ(buffer, "dflt");

    // A null text deletes the value; a null name the whole section.
    EXPECT_TRUE(RegSetString(company, product, "Options", "Blank", nullptr));
    EXPECT_FALSE(RegGetString(company, product, "Options", "Blank", buffer, 256, "d"));
    EXPECT_TRUE(RegSetString(company, product, "Options", nullptr, nullptr));
    // Volume was never deleted by name, so the default 5 shows that it went with its section.
    EXPECT_EQ(RegGetInt(company, product, "Options", "Volume", 5), 5);
    EXPECT_FALSE(RegGetString(company, product, "Options", "Long", buffer, 256, "d"));
}

TEST_F(SettingsFiles, RegistryNamesStayInsideTheFolder) {
    EXPECT_TRUE(RegSetInt("../../evil", "..", "S", "V", 1));
    const std::string folder = GetRegistryFolder("../../evil", "..");
    // Searching backwards from position 0 is a prefix test. The prefix alone would also accept a
    // path that climbs out again further on, hence the search for "/../" as well.
    EXPECT_EQ(folder.rfind(m_Folder.string(), 0), 0u);
    EXPECT_EQ(folder.find("/../"), std::string::npos);
    EXPECT_EQ(RegGetInt("../../evil", "..", "S", "V", 0), 1);
}

TEST_F(SettingsFiles, RegistryFileSurvivesACrashMidWrite) {
    ASSERT_TRUE(RegSetString("Dral", "Oathvale 2", "Save", "Name", "before"));
    const std::filesystem::path file =
        std::filesystem::path(GetRegistryFolder("Dral", "Oathvale 2")) / "registry.ini";
    const std::string old = Read(file);
    // The crash happens in a child process, so the hook set there and the early exit leave this
    // process untouched.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Status 3 can only come from the hook, while 0 means the write returned without stopping;
        // the check on the status tells them apart. _exit skips the exit handlers inherited from
        // the parent.
        SetAtomicWriteHook([] { ::_exit(3); });
        RegSetString("Dral", "Oathvale 2", "Save", "Name", std::string(10000, 'n').c_str());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3) << "the write did not stop midway";
    // The stopped write must leave the former bytes whole, neither cut short nor mixed with the
    // 10000 new characters.
    EXPECT_EQ(Read(file), old);
    char buffer[64];
    EXPECT_TRUE(RegGetString("Dral", "Oathvale 2", "Save", "Name", buffer, sizeof buffer, ""));
    EXPECT_STREQ(buffer, "before");
}

// Storing the options sets ten values at once, most of them as they were: a value set to what the
// file holds leaves the file alone, one that changes is written.
TEST_F(SettingsFiles, RegistryRewritesOnlyAChangedValue) {
    // Static, so that the hook can count without capturing anything.
    static int writes = 0;
    const char* company = "Dral";
    const char* product = "Oathvale 2";
    ASSERT_TRUE(RegSetInt(company, product, "Options", "display size", 1));
    ASSERT_TRUE(RegSetString(company, product, "Options", "sound drv", "_none_"));
    SetAtomicWriteHook([] { ++writes; });
    struct CCase {
        const char* what;
        std::function<bool()> set;
        int written;
    };
    // The cases run in this order on the same stored values: "sound drv" goes from "_none_" to
    // "Primary" to 0. Moved below "another number", "the same number" would find 0 in the file and
    // cause a write.
    const CCase cases[] = {
        {"the same number",
         [&] { return RegSetInt(company, product, "Options", "display size", 1); }, 0},
        {"the same text",
         [&] { return RegSetString(company, product, "Options", "sound drv", "_none_"); }, 0},
        {"another number",
         [&] { return RegSetInt(company, product, "Options", "display size", 0); }, 1},
        {"another text",
         [&] { return RegSetString(company, product, "Options", "sound drv", "Primary"); }, 1},
        {"a number where a text was",
         [&] { return RegSetInt(company, product, "Options", "sound drv", 0); }, 1},
        {"a new value", [&] { return RegSetInt(company, product, "Options", "warp cache", 1); }, 1},
    };
    for (const CCase& test : cases) {
        writes = 0;
        EXPECT_TRUE(test.set()) << test.what;
        EXPECT_EQ(writes, test.written) << test.what;
    }
    EXPECT_EQ(RegGetInt(company, product, "Options", "display size", 9), 0);
    EXPECT_EQ(RegGetInt(company, product, "Options", "sound drv", 9), 0);
    EXPECT_EQ(RegGetInt(company, product, "Options", "warp cache", 9), 1);
}

TEST_F(SettingsFiles, AppPathFitsOrFails) {
    ::setenv("OATHVALE_APP_PATH", "/opt/oathvale", 1);
    char buffer[32] = "unchanged";
    EXPECT_TRUE(GetAppPath("VALEOATH.EXE", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/opt/oathvale");
    // "/opt/oathvale" needs 14 bytes with its terminator, so 8 are too few. On failure the buffer
    // keeps its old content; nothing is cut to fit.
    char small[8] = "keep";
    EXPECT_FALSE(GetAppPath("VALEOATH.EXE", small, sizeof small));
    EXPECT_STREQ(small, "keep");
    ::unsetenv("OATHVALE_APP_PATH");
}

} // namespace
