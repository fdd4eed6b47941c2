/*
 * Exercises the platform layer's paths, folders, drives, system version, dates, instance lock and
 * library loading against real files and processes. The file and drive tests share a fixture that
 * builds a small folder tree, hands the functions paths with backslashes and altered case, and
 * compares the answers with the true names on disk. Drives and the code page are state of the
 * process, so the fixture clears the drives afterwards and the locale test sets code page 1252
 * again. The lock test forks, because its claim concerns a second process.
 */
#include "platform/system.h"

#include "foundation/object_list.h"
#include "platform/code_page.h"
#include "user_locale.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Names in the tree mix upper and lower case, so a lookup that merely swapped the slashes would
// miss them on a case-sensitive file system.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        m_Root = std::filesystem::path(::testing::TempDir()) /
                 ("files-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, and a file left from an earlier run would change the expected
        // listings.
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root / "Data" / "Maps");
        std::filesystem::create_directories(m_Root / "Saves");
        // Each stream is a temporary that closes at the end of its statement, so the content is on
        // file before a test reads it.
        std::ofstream(m_Root / "Data" / "Maps" / "Castle.TGA") << "x";
        std::ofstream(m_Root / "Saves" / "Game1.sav") << "1";
        std::ofstream(m_Root / "Saves" / "game2.SAV") << "2";
        std::ofstream(m_Root / "Saves" / "notes.txt") << "n";
        // A folder that matches *.sav, which lets the listing tests tell skipping folders from
        // keeping them.
        std::filesystem::create_directories(m_Root / "Saves" / "Old.sav");
    }
    // Runs after a failed ASSERT too, so drives that point into the deleted tree do not reach the
    // next test.
    void TearDown() override {
        ClearDrives();
        std::filesystem::remove_all(m_Root);
    }

    std::string Names(const CObjectList& list) {
        // Joining the names in list order lets one string comparison check names, count and order;
        // an empty list gives an empty string.
        std::string names;
        for (CNamedObject* node : list) names += std::string(node->GetName()) + ";";
        return names;
    }

    std::filesystem::path m_Root;
};

TEST_F(Files, BackslashPathsFindFilesInAnyCase) {
    const std::string root = m_Root.string();
    struct CCase {
        std::string given;
        std::string expected;
    };
    // The root is given in its true case and the parts below it vary. A trailing backslash must
    // come back as a trailing slash.
    const CCase cases[] = {
        {root + "\\data\\MAPS\\castle.tga", root + "/Data/Maps/Castle.TGA"},
        {root + "/Data/Maps/Castle.TGA", root + "/Data/Maps/Castle.TGA"},
        {root + "\\DATA\\maps\\", root + "/Data/Maps/"},
        // What does not exist keeps the case it was given, from the first missing part on.
        {root + "\\data\\New\\File.txt", root + "/Data/New/File.txt"},
    };
    for (const CCase& c : cases) EXPECT_EQ(MapHostPath(c.given.c_str()), c.expected);
    // Opening the mapped path with a plain stream shows that it names the real file, beyond
    // matching the expected text.
    std::ifstream in(MapHostPath((root + "\\DATA\\MAPS\\CASTLE.TGA").c_str()));
    EXPECT_TRUE(in.good());
}

TEST_F(Files, FoldersAndFileLists) {
    const std::string root = m_Root.string();
    EXPECT_TRUE(DirectoryExists((root + "\\data").c_str()));
    EXPECT_FALSE(DirectoryExists((root + "\\Saves\\Game1.sav").c_str()));
    EXPECT_FALSE(DirectoryExists((root + "\\nowhere").c_str()));
    EXPECT_TRUE(CreateDir((root + "\\Saves\\New").c_str()));
    EXPECT_TRUE(DirectoryExists((root + "/saves/new").c_str()));
    // The folder exists by now, and creating it again reports false.
    EXPECT_FALSE(CreateDir((root + "\\Saves\\New").c_str()));

    struct CCase {
        const char* pattern;
        bool skipFolders;
        bool result;
        const char* names;
    };
    // The expected order is by byte value: G (0x47), O (0x4F), g (0x67), so Old.sav stands between
    // the two games. The folder New made above is in Saves as well but matches none of these
    // patterns.
    const CCase cases[] = {
        {"\\saves\\*.sav", false, true, "Game1.sav;Old.sav;game2.SAV;"},
        {"\\saves\\*.sav", true, true, "Game1.sav;game2.SAV;"},
        {"\\saves\\game?.*", true, true, "Game1.sav;game2.SAV;"},
        {"\\saves\\Old*", true, true, ""}, // only a folder matched: nothing appended, still true
        {"\\saves\\*.zip", false, false, ""},
        {"\\nowhere\\*.*", false, false, ""},
    };
    for (const CCase& c : cases) {
        CObjectList list;
        EXPECT_EQ(ListFiles((root + c.pattern).c_str(), c.skipFolders, list), c.result)
            << c.pattern;
        EXPECT_EQ(Names(list), c.names) << c.pattern;
    }
}

TEST_F(Files, FolderOfPathAndCopies) {
    const std::string root = m_Root.string();
    char folder[512];
    // The file name is dropped, the folder comes back in its case on disk, and the closing slash
    // stays.
    ASSERT_TRUE(GetFolderOfPath((root + "\\saves\\game1.sav").c_str(), folder, sizeof folder));
    EXPECT_EQ(std::string(folder), root + "/Saves/");
    // "/Saves/" alone fills eight bytes with its terminator, so no room is left for the root and
    // the call must fail.
    char small[8];
    EXPECT_FALSE(GetFolderOfPath((root + "\\saves\\game1.sav").c_str(), small, sizeof small));

    const std::string copy = root + "/Saves/copy.sav";
    // With a read-only source, a copy that took over the permissions would lack the owner's write
    // bit checked below.
    std::filesystem::permissions(m_Root / "Saves" / "Game1.sav",
                                 std::filesystem::perms::owner_read);
    ASSERT_TRUE(CopyFileNormal((root + "\\SAVES\\GAME1.SAV").c_str(), copy.c_str()));
    EXPECT_TRUE((std::filesystem::status(copy).permissions() &
                 std::filesystem::perms::owner_write) != std::filesystem::perms::none);
    // The target exists from the first copy, so its "1" must be replaced by "2".
    ASSERT_TRUE(CopyFileNormal((root + "/Saves/game2.SAV").c_str(), copy.c_str()));
    std::ifstream in(copy);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "2");
    EXPECT_FALSE(CopyFileNormal((root + "/Saves/missing").c_str(), copy.c_str()));
}

TEST_F(Files, DrivesAreConfiguredFolders) {
    // The drive is added as a lower-case d, yet reported as D below.
    AddDrive('d', (m_Root / "Data").c_str(), "VALEOATH1", CDriveKind::CdRom);
    AddDrive('E', m_Root.c_str(), "USB", CDriveKind::Removable);
    // Room for exactly the letter, colon, backslash and terminator.
    char root[4];
    ASSERT_TRUE(FindCdDrive(root));
    EXPECT_STREQ(root, "D:\\");
    // Labels match in any case. The last argument, when true, limits the search to CD drives,
    // which is why USB is found only with false.
    EXPECT_TRUE(FindDriveByLabel("valeoath1", root, true));
    EXPECT_STREQ(root, "D:\\");
    EXPECT_FALSE(FindDriveByLabel("USB", root, true));
    EXPECT_TRUE(FindDriveByLabel("usb", root, false));
    EXPECT_STREQ(root, "E:\\");
    EXPECT_TRUE(IsCdDrive("d:\\maps"));
    EXPECT_FALSE(IsCdDrive("E:\\"));
    EXPECT_TRUE(IsRemovableDrive("E:\\x"));
    char label[16];
    EXPECT_TRUE(GetVolumeLabel("D:\\", label, sizeof label));
    EXPECT_STREQ(label, "VALEOATH1");
    // VALEOATH1 needs ten bytes with its terminator; four are refused.
    EXPECT_FALSE(GetVolumeLabel("D:\\", label, 4));
    // The drive's folder takes the place of D:, and the rest is matched in any case like other
    // paths.
    EXPECT_EQ(MapHostPath("D:\\MAPS\\castle.tga"),
              (m_Root / "Data" / "Maps" / "Castle.TGA").string());
    EXPECT_FALSE(EjectCd('D'));
    EXPECT_FALSE(OpenCdDevice('D'));
}

TEST(SystemServices, OsKindOfEachVersion) {
    struct CCase {
        int platform;
        uint32_t major, minor, build;
        int kind;
    };
    // Rows hold platform, major, minor, build and the expected kind. The first two differ in the
    // build alone, 950 against 1111, and the last shows that an unknown platform gives 0.
    const CCase cases[] = {{1, 4, 0, 950, 2},  {1, 4, 0, 1111, 3}, {1, 4, 10, 1998, 4},
                           {2, 5, 0, 2195, 5}, {2, 4, 0, 1381, 6}, {0, 3, 10, 0, 1},
                           {7, 1, 0, 0, 0}};
    for (const CCase& c : cases)
        EXPECT_EQ(OsKindOfVersion(c.platform, c.major, c.minor, c.build), c.kind);
    // The same kind as the table's row for platform 2, version 5.0.
    EXPECT_EQ(GetOsKind(), 5);
}

TEST(SystemServices, TimeIsFormattedAsLocal) {
    int dayOfWeek, day, month, year, hour, minute, second;
    GetUtcTime(dayOfWeek, day, month, year, hour, minute, second);
    EXPECT_GE(year, 2024);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    char text[64];
    EXPECT_TRUE(
        FormatLocalDate(dayOfWeek, day, month, year, hour, minute, second, text, sizeof text));
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_TRUE(
        FormatLocalTime(dayOfWeek, day, month, year, hour, minute, second, text, sizeof text));
    // Two bytes hold one character and the terminator, too few for a time.
    EXPECT_FALSE(FormatLocalTime(dayOfWeek, day, month, year, hour, minute, second, text, 2));
}

// A UTC time shown as the local date and time in the format of the user's locale, whichever of
// its variables names it, in the code page: characters that the code page lacks become '?'. The
// process's own locale, whose numbers the readers of scripts and settings expect, stays C.
TEST(SystemServices, DatesAndTimesInTheUsersLocale) {
    // Clears the locale and time zone variables now and restores them when the test is left,
    // including by a failed ASSERT.
    CUserLocale user;
    ASSERT_TRUE(CUserLocale::Installed("de_DE.UTF-8"));
    ASSERT_TRUE(CUserLocale::Installed("el_GR.UTF-8"));
    struct CCase {
        const char* variable;
        const char* locale;
        int codePage;
        const char* date;
        const char* time;
    };
    // An empty locale removes the variable, so the first row formats with none of them set, month
    // first and a two-digit year.
    const CCase cases[] = {
        {"LANG", "", 1252, "12/16/26", "14:45:07"},
        {"LANG", "de_DE.UTF-8", 1252, "16.12.2026", "14:45:07"},
        {"LC_TIME", "de_DE.UTF-8", 1252, "16.12.2026", "14:45:07"},
        {"LC_ALL", "de_DE.UTF-8", 1252, "16.12.2026", "14:45:07"},
        // Greek afternoons: the code page of the Greek letters, or none.
        {"LC_ALL", "el_GR.UTF-8", 1253, "16/12/2026", "02:45:07 \xEC\xEC"},
        {"LC_ALL", "el_GR.UTF-8", 1252, "16/12/2026", "02:45:07 ??"},
        // The Chinese preset's code page has them, two bytes each.
        {"LC_ALL", "el_GR.UTF-8", 936, "16/12/2026", "02:45:07 \xA6\xCC\xA6\xCC"},
        // A locale that the system lacks formats as C.
        {"LC_ALL", "xx_YY.UTF-8", 1252, "12/16/26", "14:45:07"},
    };
    // POSIX counts offsets westwards, so CET-1 is one hour ahead of UTC with no summer time:
    // 13:45:07 becomes 14:45:07.
    CUserLocale::Set("TZ", "CET-1");
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.locale);
        CUserLocale::Set(c.variable, c.locale);
        ASSERT_TRUE(SetCodePage(c.codePage));
        char date[64] = {};
        char time[64] = {};
        // 16 December 2026, 13:45:07 UTC, a Wednesday.
        EXPECT_TRUE(FormatLocalDate(3, 16, 12, 2026, 13, 45, 7, date, sizeof date));
        EXPECT_TRUE(FormatLocalTime(3, 16, 12, 2026, 13, 45, 7, time, sizeof time));
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
        // Under a German number format strtof would stop at the point and return 1, so 1.5 shows
        // that the process's own locale is untouched.
        EXPECT_EQ(std::strtof("1.5", nullptr), 1.5f);
        // Removed again so that the next row is decided by its own variable alone.
        CUserLocale::Set(c.variable, "");
    }
    // The header's buffer counts bytes, so two-byte characters need room for both; the text reads
    // back whole.
    CUserLocale::Set("LC_ALL", "el_GR.UTF-8");
    ASSERT_TRUE(SetCodePage(936));
    char time[64] = {};
    // "02:45:07 " takes nine bytes, the two letters four and the terminator one: 14 fit, 13 do
    // not.
    EXPECT_FALSE(FormatLocalTime(3, 16, 12, 2026, 13, 45, 7, time, 13));
    ASSERT_TRUE(FormatLocalTime(3, 16, 12, 2026, 13, 45, 7, time, 14));
    EXPECT_EQ(AnsiToWideString(time), u"02:45:07 \u03BC\u03BC");
    CUserLocale::Set("LC_ALL", "");
    // The CUserLocale object restores variables but not the code page.
    SetCodePage(1252);
}

TEST(SystemServices, SingleInstanceLockHeldAgainstASecondProcess) {
    // The process id keeps simultaneous runs of this test from sharing a lock.
    const std::string name = "_OATHVALE_test_" + std::to_string(::getpid());
    // False means that the lock was free and is now held here; true means that it was already
    // taken.
    ASSERT_FALSE(SingleInstanceLock(name.c_str()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, 1 for a lock already taken. _exit leaves without
    // running the exit handlers inherited from the test program.
    if (child == 0) ::_exit(SingleInstanceLock(name.c_str()) ? 1 : 0);
    int status = 0;
    // Waiting here ensures that the child has asked before the parent unlocks.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the second process ran";
    // A second call in this process also finds the lock taken and keeps the first.
    EXPECT_TRUE(SingleInstanceLock(name.c_str()));
    SingleInstanceUnlock();
    // A fresh child, forked after the unlock, must get the lock and exit with 0.
    const pid_t after = ::fork();
    ASSERT_GE(after, 0);
    if (after == 0) ::_exit(SingleInstanceLock(name.c_str()) ? 1 : 0);
    ASSERT_EQ(::waitpid(after, &status, 0), after);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "released with the unlock";
}

TEST(SystemServices, LibraryLoading) {
    void* library = LoadDll("libm.so.6");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(GetDllProc(library, "cos"), nullptr);
    EXPECT_EQ(GetDllProc(library, "no_such_entry"), nullptr);
    EXPECT_TRUE(FreeDll(library));
    // A library that cannot be found gives null, and freeing null below reports false.
    EXPECT_EQ(LoadDll("KX6_512.dll"), nullptr);
    EXPECT_FALSE(FreeDll(nullptr));
}

} // namespace
