/*
 * Checks file access through CVirtualFile, first on plain folders and then with archives in front
 * of them. The disk tests build a small tree under one or two roots, open paths in game spelling
 * and compare the bytes found on the host. The archive tests share a fixture that writes one
 * archive per root and leaves BigFile mode off, so each test turns it on after its files are in
 * place. A root's index is the order in which it was added.
 */
#include "data_roots.h"

#include "testing/bigfile_writer.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using VirtualFileTest = DataRootsTest;

// The buffer takes its length from GetSize, so the file must already be open. A failed ReadAll
// marks the test failed without stopping it, and the string keeps its full length.
std::string ReadWhole(CVirtualFile& file) {
    std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
    EXPECT_TRUE(file.ReadAll(bytes.data()));
    return bytes;
}

TEST_F(VirtualFileTest, DataPathsUseBackslashesAndIgnoreCase) {
    std::string root = AddRoot("install");
    PutFile(root + "/Data/Catalogs/Tales.CAT", "tales");
    struct Case {
        const char* path;
        bool found;
    };
    // A doubled separator and a "." part are ignored, while the last two rows miss one letter or
    // one folder and must not match by prefix or by file name alone.
    const Case cases[] = {
        {"Data\\Catalogs\\Tales.CAT", true}, {"data\\catalogs\\tales.cat", true},
        {"DATA/CATALOGS/TALES.CAT", true},   {"Data\\\\Catalogs\\.\\Tales.cat", true},
        {"Data\\Catalogs\\Tales.ca", false}, {"Data\\Tales.cat", false},
    };
    for (const Case& c : cases) {
        CVirtualFile file;
        EXPECT_EQ(file.Open(c.path, kVfRead | kVfShareRead), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(ReadWhole(file), "tales") << c.path;
        }
    }
}

TEST_F(VirtualFileTest, PathsLeavingTheRootAreRefused) {
    std::string root = AddRoot("install");
    PutFile(m_Base + "/secret.txt", "secret");
    PutFile(root + "/Data/a.txt", "a");
    // The last path leads back to Data\a.txt, which exists inside the root, and is still refused:
    // a ".." part is rejected even when the result would stay inside.
    const char* refused[] = {"..\\secret.txt", "Data\\..\\..\\secret.txt",
                             "\\secret.txt",   "/tmp/secret.txt",
                             "C:\\secret.txt", "Data\\..\\Data\\a.txt"};
    for (const char* path : refused) {
        CVirtualFile file;
        EXPECT_FALSE(file.Open(path, kVfRead | kVfShareRead, true)) << path;
        // EACCES tells a refused path apart from one that was looked up and not found.
        EXPECT_EQ(file.GetLastError(), EACCES) << path;
        CVirtualFile created;
        EXPECT_FALSE(created.Open(path, kVfCreate | kVfShareNone | kVfWrite, true)) << path;
        EXPECT_FALSE(CVirtualFile::Exists(path, 0, true)) << path;
    }
    // A creation that slipped through would have emptied or replaced this file.
    EXPECT_EQ(GetFile(m_Base + "/secret.txt"), "secret");
}

TEST_F(VirtualFileTest, FindRootOfEmptyPathIsRootZeroWithoutLooking) {
    // The only root added here does not exist on the host, so the 0 for the empty path cannot come
    // from a lookup; a real name gives -1.
    GetDataRoots().Add("/nonexistent-folder-for-oathvale\\");
    EXPECT_EQ(CVirtualFile::FindRoot(""), 0);
    EXPECT_EQ(CVirtualFile::FindRoot("x.txt"), -1);
}

TEST_F(VirtualFileTest, CreatedFileGoesToFirstRootHoldingItsFolder) {
    std::string install = AddRoot("install");
    std::string disc = AddRoot("disc");
    // Only the second root gets the folder, so the new file must land in root 1 although root 0
    // comes first.
    std::filesystem::create_directories(disc + "/Saves");
    CVirtualFile file;
    ASSERT_TRUE(file.Open("saves\\game.sav", kVfCreate | kVfShareNone | kVfWrite, true));
    EXPECT_EQ(file.GetRoot(), 1);
    EXPECT_TRUE(file.Write("abc", 3));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(GetFile(disc + "/Saves/game.sav"), "abc");

    // A folder that no root has refuses the creation.
    CVirtualFile nowhere;
    EXPECT_FALSE(nowhere.Open("Missing\\game.sav", kVfCreate | kVfShareNone | kVfWrite, true));
    // Creating under another case replaces the existing file instead of adding a second one.
    CVirtualFile again;
    ASSERT_TRUE(again.Open("SAVES\\GAME.SAV", kVfCreate | kVfShareNone | kVfWrite, true));
    EXPECT_TRUE(again.Write("x", 1));
    again.Close();
    EXPECT_EQ(GetFile(disc + "/Saves/game.sav"), "x");
    // One directory entry proves that GAME.SAV reused game.sav; on a host that respects case a
    // second file would make this 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disc + "/Saves"), {}), 1);
}

TEST_F(VirtualFileTest, ReadsCountOnlyWhenComplete) {
    std::string root = AddRoot("install");
    PutFile(root + "/ten.bin", "0123456789");
    CVirtualFile file;
    ASSERT_TRUE(file.Open("ten.bin", kVfRead | kVfShareRead));
    EXPECT_TRUE(file.IsOnDisk());
    char buffer[16] = {};
    // A read of zero bytes succeeds even with a null buffer and leaves the position at 0.
    EXPECT_TRUE(file.Read(nullptr, 0));
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_TRUE(file.Read(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Four of the ten bytes are already read, so a request for 16 finds 6: the call fails, but the
    // count still reports the 6 that arrived.
    EXPECT_FALSE(file.Read(buffer, 16));
    EXPECT_EQ(file.GetBytesTransferred(), 6u);
    EXPECT_FALSE(file.Write("x", 1)); // opened for reading
    EXPECT_EQ(file.GetSize(), 10);
}

TEST_F(VirtualFileTest, PrintfWritesLongTextsWhole) {
    std::string root = AddRoot("install");
    // The formatted text is 3000 + 1 + 2 = 3003 characters, which shows any cut made by a shorter
    // formatting buffer.
    std::string longText(3000, 'z');
    CVirtualFile file;
    ASSERT_TRUE(file.Open("out.txt", kVfCreate | kVfShareNone | kVfWrite, true));
    EXPECT_TRUE(file.Printf("%s|%d", longText.c_str(), 42));
    file.Close();
    EXPECT_EQ(GetFile(root + "/out.txt"), longText + "|42");
}

TEST_F(VirtualFileTest, ExistsAndSizesOnDisk) {
    std::string root = AddRoot("install");
    PutFile(root + "/Movies/Intro.zqv", "12345");
    std::int64_t size = 0;
    EXPECT_TRUE(CVirtualFile::GetFileSize("movies\\intro.zqv", size, 0, true));
    EXPECT_EQ(size, 5);
    // A folder exists but has no size, so the same name fails here and passes Exists below.
    EXPECT_FALSE(CVirtualFile::GetFileSize("movies", size, 0, true));
    EXPECT_TRUE(CVirtualFile::Exists("MOVIES", 0, true));
    EXPECT_TRUE(CVirtualFile::Exists("Movies\\", 0, true, true));
    // Only one root was added, so index 1 names none.
    EXPECT_FALSE(CVirtualFile::Exists("Movies", 1, true));
}

// Gives each root its own archive, with file names in different case, and puts Data\ten.bin both
// in the first archive and on disk. The two copies hold letters and digits, so the bytes read tell
// which source answered.
class BigFileModeTest : public DataRootsTest {
protected:
    void SetUp() override {
        DataRootsTest::SetUp();
        m_Install = AddRoot("install");
        m_Disc = AddRoot("disc");
        CBigFileWriter installArchive;
        installArchive.AddFile("Data\\ten.bin", "ABCDEFGHIJ");
        installArchive.AddFile("Data\\only.txt", "archive");
        // These two folders differ by one letter so that, with a final backslash, their paths are
        // four and three characters long, on either side of the strip limit.
        installArchive.AddFolder("abc");
        installArchive.AddFolder("ab");
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a half-built fixture.
        ASSERT_TRUE(installArchive.WriteTo(m_Install + "/OVL_DD.BF"));
        CBigFileWriter discArchive;
        discArchive.AddFile("Disc\\d.txt", "disc");
        ASSERT_TRUE(discArchive.WriteTo(m_Disc + "/ovl_cd.bf"));
        PutFile(m_Install + "/Data/ten.bin", "0123456789");
    }
    std::string m_Install;
    std::string m_Disc;
};

TEST_F(BigFileModeTest, ArchiveMemberWinsUnlessDiskIsForced) {
    SetBigFileMode(true);
    ASSERT_TRUE(IsBigFileMode());
    CVirtualFile member;
    ASSERT_TRUE(member.Open("data\\TEN.bin", kVfRead | kVfShareRead));
    EXPECT_FALSE(member.IsOnDisk());
    EXPECT_EQ(ReadWhole(member), "ABCDEFGHIJ");
    CVirtualFile disk;
    ASSERT_TRUE(disk.Open("data\\TEN.bin", kVfRead | kVfShareRead, true));
    EXPECT_TRUE(disk.IsOnDisk());
    EXPECT_EQ(ReadWhole(disk), "0123456789");

    CVirtualFile onDisc;
    ASSERT_TRUE(onDisc.Open("Disc\\D.TXT", kVfRead | kVfShareRead));
    EXPECT_EQ(onDisc.GetRoot(), 1);
    EXPECT_EQ(ReadWhole(onDisc), "disc");
}

// A reader on another thread gets a file of its own, at the member's data.
TEST_F(BigFileModeTest, ArchiveMemberFileOfItsOwn) {
    EXPECT_EQ(OpenArchiveMember(0, "Data\\ten.bin"), nullptr); // not in BigFile mode
    SetBigFileMode(true);
    const struct {
        int root;
        const char* path;
        const char* start; // null: not found
    } cases[] = {{0, "data\\TEN.bin", "ABCDEFGHIJ"}, {1, "Disc\\d.txt", "disc"},
                 {1, "Data\\ten.bin", nullptr},      {0, "Data\\none.bin", nullptr},
                 {2, "Data\\ten.bin", nullptr},      {-1, "Data\\ten.bin", nullptr}};
    for (const auto& c : cases) {
        std::FILE* file = OpenArchiveMember(c.root, c.path);
        if (!c.start) {
            EXPECT_EQ(file, nullptr) << c.root << " " << c.path;
            continue;
        }
        ASSERT_NE(file, nullptr) << c.path;
        char bytes[16] = {};
        // Only the member's own length is read; nothing here relies on the stream ending where the
        // member ends.
        const size_t length = std::strlen(c.start);
        EXPECT_EQ(std::fread(bytes, 1, length, file), length);
        EXPECT_EQ(std::string(bytes, length), c.start);
        // The caller owns the returned stream and must close it.
        std::fclose(file);
    }
}

TEST_F(BigFileModeTest, ArchiveMembersAreReadOnly) {
    SetBigFileMode(true);
    // The read flag alone is refused too: a member opens only with a share flag beside it, as the
    // successful open below has.
    const std::uint32_t refused[] = {kVfWrite | kVfShareRead, kVfReadWrite | kVfShareRead,
                                     kVfCreate | kVfWrite | kVfShareNone, kVfRead, kVfRead | 0x50};
    for (std::uint32_t flags : refused) {
        CVirtualFile file;
        EXPECT_FALSE(file.Open("Data\\ten.bin", flags)) << flags;
    }
    CVirtualFile file;
    ASSERT_TRUE(file.Open("Data\\ten.bin", kVfRead | kVfShareNone));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Printf("x"));
}

// From the end, a distance is added to the end wherever the file lives.
TEST_F(BigFileModeTest, SeekMeansTheSameOnDiskAndInArchive) {
    // Overwrites the fixture's digits with the archive's bytes, so one table of expected letters
    // serves both passes.
    PutFile(m_Install + "/Data/ten.bin", "ABCDEFGHIJ");
    struct Step {
        std::int64_t distance;
        int origin;
        std::int64_t position; // -1: refused
        char next;             // the byte read there, 0 at the end
    };
    // Origins 0, 1 and 2 are start, current position and end. In ten bytes, -4 from the end gives
    // 10 - 4 = 6, the letter G; 2 from the current position gives 5 because the step before left
    // it at 3.
    const Step steps[] = {{3, 0, 3, 'D'}, {2, 1, 5, 'F'},   {-4, 2, 6, 'G'},
                          {0, 2, 10, 0},  {-10, 2, 0, 'A'}, {-1, 0, -1, 0}};
    SetBigFileMode(true);
    for (bool forceDisk : {true, false}) {
        CVirtualFile file;
        ASSERT_TRUE(file.Open("Data\\ten.bin", kVfRead | kVfShareRead, forceDisk));
        for (const Step& step : steps) {
            std::int64_t position = file.Seek(step.distance, step.origin);
            EXPECT_EQ(position, step.position) << forceDisk << " " << step.distance;
            if (position < 0) continue;
            EXPECT_EQ(file.Tell(), step.position);
            char byte = 0;
            EXPECT_EQ(file.Read(&byte, 1), step.next != 0);
            if (step.next) {
                EXPECT_EQ(byte, step.next);
            }
            // Takes back the byte just read, so that the relative step starts from the checked
            // position; without it, 2 from the current position would give 6 instead of 5.
            file.Seek(-1, 1);
        }
    }
}

TEST_F(BigFileModeTest, ExistsTestsFoldersOrFilesOfTheArchive) {
    SetBigFileMode(true);
    std::int64_t size = 0;
    EXPECT_TRUE(CVirtualFile::GetFileSize("Data\\only.txt", size, 0));
    EXPECT_EQ(size, 7);
    EXPECT_FALSE(CVirtualFile::GetFileSize("Data\\only.txt", size, 1));
    EXPECT_TRUE(CVirtualFile::Exists("data\\only.txt", 0));
    // Forcing the disk bypasses the archive, and this file was never written to the folder.
    EXPECT_FALSE(CVirtualFile::Exists("data\\only.txt", 0, true));
    // With the strip flag the path is a folder; one of four characters or more loses its final
    // backslash, one of three keeps it and cannot be entered.
    EXPECT_TRUE(CVirtualFile::Exists("abc\\", 0, false, true));
    EXPECT_FALSE(CVirtualFile::Exists("ab\\", 0, false, true));
    EXPECT_TRUE(CVirtualFile::Exists("ab", 0, false, true));
    EXPECT_EQ(CVirtualFile::FindRoot("Disc\\d.txt"), 1);
    EXPECT_EQ(CVirtualFile::FindRoot("Disc\\d.txt", true), -1);
}

// Streaming threads read members while the main thread walks the archive's folders.
TEST_F(BigFileModeTest, MembersReadFromThreadsDuringFolderTests) {
    SetBigFileMode(true);
    // Readers only raise this flag, and the main thread checks it once they have finished.
    std::atomic<bool> wrong = false;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                CVirtualFile file;
                char bytes[10];
                // Reads ABCD, then seeks to 10 - 3 = 7 and reads HIJ behind it, giving ABCDHIJ. A
                // position shared between threads would mix up these bytes.
                if (!file.Open("Data\\ten.bin", kVfRead | kVfShareRead) || !file.Read(bytes, 4) ||
                    file.Seek(-3, 2) != 7 || !file.Read(bytes + 4, 3) ||
                    std::string(bytes, 7) != "ABCDHIJ") {
                    wrong = true;
                }
            }
        });
    }
    for (int round = 0; round < 400; ++round) {
        EXPECT_TRUE(CVirtualFile::Exists("abc\\", 0, false, true));
        EXPECT_TRUE(CVirtualFile::Exists("Data\\only.txt", 0));
    }
    // Joining comes first because the readers hold a reference to the flag, and destroying a
    // thread that is still joinable ends the program.
    for (auto& reader : readers) reader.join();
    EXPECT_FALSE(wrong);
}

// A member whose record runs past the end of its archive does not keep BigFile mode off: it
// opens, and its reads give the bytes that exist.
TEST_F(BigFileModeTest, MemberPastTheEndReadsShort) {
    CBigFileWriter writer;
    writer.AddFile("Data\\cut.bin", "ABCDEFGHIJ");
    // The tree comes first in this layout, so the member's data lies at the end and the cut hits G
    // to J instead of the records.
    std::string bytes = writer.BuildTreeFirst();
    bytes.resize(bytes.size() - 4); // the member's last four bytes are gone
    // Replaces the fixture's archive before the mode is turned on.
    ASSERT_TRUE(WriteHostFile(m_Install + "/OVL_DD.BF", bytes));
    SetBigFileMode(true);
    ASSERT_TRUE(IsBigFileMode());
    CVirtualFile file;
    ASSERT_TRUE(file.Open("Data\\cut.bin", kVfRead | kVfShareRead));
    // The size comes from the member's record, so it stays 10 although only 6 bytes are left.
    EXPECT_EQ(file.GetSize(), 10);
    char buffer[10] = {};
    EXPECT_FALSE(file.Read(buffer, 10)); // short: the file layer's callers see the failure
    EXPECT_EQ(file.GetBytesTransferred(), 6u);
    EXPECT_EQ(std::string(buffer, 6), "ABCDEF");
}

TEST_F(BigFileModeTest, MissingArchiveLeavesModeOff) {
    // The first root's archive is still there; one missing archive is enough to make the switch
    // throw and leave the mode off, after which opens go to the disk copy.
    std::filesystem::remove(m_Disc + "/ovl_cd.bf");
    EXPECT_THROW(SetBigFileMode(true), std::domain_error);
    EXPECT_FALSE(IsBigFileMode());
    CVirtualFile file;
    EXPECT_TRUE(file.Open("Data\\ten.bin", kVfRead | kVfShareRead));
    EXPECT_TRUE(file.IsOnDisk());
}

} // namespace
