/*
 * Builds small archives on disk, opens them with CBigFileArchive and checks the tree, the current
 * directory, the member handles and the error codes. Well-formed archives come from
 * CBigFileWriter; odd or damaged ones are put together word by word with the helpers below. A test
 * normally calls Init, then Open, then OpenEntry for a slot that Read, Seek and Tell work on until
 * CloseEntry. Relative paths start from the archive's current directory, which all its handles
 * share, so the tests also check that opening a member does not move it.
 */
#include "data_roots.h"

#include "foundation/bigfile_archive.h"
#include "foundation/platform_hooks.h"
#include "testing/bigfile_writer.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes the lowest byte first whatever the byte order of the host: 0x01020304 becomes 04 03 02
// 01.
void PutWord(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An archive from a hand-made listing, for trees the writer would never make.
std::string RawArchive(const std::string& data, const std::string& listing) {
    // The length is given so that exactly 16 bytes are taken. Four words follow, making a header
    // of 32 bytes: the word at byte 24 is the position of the listing and the one at byte 28 the
    // start of the data. With the data "abc" the listing starts at 32 + 3 = 35. Tests patch these
    // words by position, so the layout must not shift.
    std::string out("DralBF - 2.01.0\x1A", 16);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, static_cast<std::uint32_t>(32 + data.size()));
    PutWord(out, 32);
    return out + data + listing;
}

// The name is stored as a length and its letters, without a closing zero. What has to follow
// depends on the flags: a folder needs a count and its children, a file needs its record.
std::string Entry(const std::string& name, std::uint32_t flags) {
    std::string out;
    PutWord(out, static_cast<std::uint32_t>(name.size()));
    out += name;
    PutWord(out, flags);
    return out;
}

// The offset counts from the start of the data, not of the file: offset 1 in an archive whose data
// starts at 32 means byte 33.
std::string FileEntry(const std::string& name, std::uint32_t size, std::uint32_t offset) {
    std::string out = Entry(name, CBigFileBase::kFileFlag);
    PutWord(out, size);
    PutWord(out, 0);
    PutWord(out, offset);
    return out;
}

// A bare word as a string. Besides entry counts, tests use it for a name length or a patched
// header field.
std::string Count(std::uint32_t count) {
    std::string out;
    PutWord(out, count);
    return out;
}

class BigFileArchiveTest : public DataRootsTest {
protected:
    // With the default name a second call in the same test overwrites the first archive. EXPECT is
    // used because an ASSERT cannot stand in a function that returns a value.
    std::string Write(const std::string& bytes, const char* name = "test.bf") {
        std::string path = m_Base + "/" + name;
        EXPECT_TRUE(WriteHostFile(path, bytes));
        return path;
    }
    // "Data" and "data" must end up as one folder, so the root has three entries: ten.bin, Data
    // and Empty. The files are added out of order to make the sorting visible.
    std::string Sample() {
        CBigFileWriter writer;
        writer.AddFile("ten.bin", "0123456789");
        writer.AddFile("Data\\Scenes\\Room.txt", "room");
        writer.AddFile("data\\b.txt", "bee");
        writer.AddFile("Data\\a.txt", "ay");
        writer.AddFolder("Empty");
        return Write(writer.Build());
    }
    // Reads in pieces of the given size until a read gives no bytes, so a smaller chunk makes more
    // reads cross the places a test cares about. A member that cannot be opened gives the text
    // "<missing>", which a test can expect like any other result.
    std::string ReadMember(CBigFileArchive& archive, const char* path,
                           int mode = CBigFileArchive::kBinary, std::uint32_t chunk = 4096) {
        int slot = -1;
        if (!archive.OpenEntry(path, &slot, mode)) return "<missing>";
        std::string out;
        std::vector<char> buffer(chunk);
        std::uint32_t got = 0;
        while (archive.Read(slot, buffer.data(), chunk, &got) && got > 0)
            out.append(buffer.data(), got);
        archive.CloseEntry(slot);
        return out;
    }
};

TEST_F(BigFileArchiveTest, SignatureCheck) {
    struct Case {
        std::string signature;
        bool ok;
    };
    // Six letters are compared without regard to case, and the sixteenth byte must be 0x1A. The
    // text between them is free, as the second row shows.
    const Case cases[] = {
        {std::string("DralBF - 2.01.0\x1A", 16), true},
        {std::string("dRALbf-anything\x1A", 16), true},
        {std::string("DralBF - 2.01.0\x1B", 16), false},
        {std::string("DralBX - 2.01.0\x1A", 16), false},
    };
    for (const Case& c : cases) {
        std::string bytes = RawArchive("", Count(0));
        bytes.replace(0, 16, c.signature);
        CBigFileArchive archive;
        archive.Init(CBigFileBase::kVersion);
        EXPECT_EQ(archive.Open(Write(bytes).c_str()), c.ok ? 1 : 0);
        if (!c.ok) {
            EXPECT_EQ(archive.GetLastError(), CBigFileBase::kErrSignature);
        }
        EXPECT_EQ(archive.IsOpen(), c.ok);
    }
}

TEST_F(BigFileArchiveTest, OpensNestedTreeIgnoringCase) {
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    EXPECT_STREQ(archive.GetBanner(), "Dral BigFile Library Version 2.05.2");
    EXPECT_EQ(ReadMember(archive, "DATA\\scenes\\room.TXT"), "room");
    // A drive prefix is dropped, a slash works like a backslash, and a leading backslash starts at
    // the root.
    EXPECT_EQ(ReadMember(archive, "C:\\Data\\a.txt"), "ay");
    EXPECT_EQ(ReadMember(archive, "Data/b.txt"), "bee");
    EXPECT_EQ(ReadMember(archive, "\\ten.bin"), "0123456789");
    EXPECT_EQ(ReadMember(archive, "Data\\Scenes"), "<missing>");
    EXPECT_EQ(ReadMember(archive, "Missing\\a.txt"), "<missing>");

    // The folder's entries come sorted whatever their order in the file.
    ASSERT_EQ(archive.ChangeDir("Data"), 1);
    CBigFileBase::CFindState state;
    std::vector<std::string> names;
    for (int more = archive.FindFirst(state); more; more = archive.FindNext(state)) {
        names.push_back(state.m_pEntry->m_Name);
    }
    // Files and folders are sorted together without regard to case. By plain byte values "Scenes"
    // would come first, since capitals sort before small letters.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "Scenes"}));
    // Running out of entries is reported through the error code as well, so after a finished
    // listing this value is the normal end.
    EXPECT_EQ(archive.GetLastError(), CBigFileBase::kErrNoEntry);
    // The current directory is still Data, so the path needs the leading backslash to reach a
    // folder of the root.
    ASSERT_EQ(archive.ChangeDir("\\Empty"), 1);
    EXPECT_EQ(archive.FindFirst(state), 0);
}

TEST_F(BigFileArchiveTest, SamePathTwiceKeepsTheTree) {
    std::string path = Sample();
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(path.c_str()), 1);
    // Overwriting the host file shows that the second Open with the same path does not read it
    // again: it succeeds and the old tree is still there. After Close the path is forgotten, and
    // Open meets the new content and fails.
    ASSERT_TRUE(WriteHostFile(path, "not an archive any more"));
    EXPECT_EQ(archive.Open(path.c_str()), 1);
    EXPECT_NE(archive.FindEntry("Data", CBigFileBase::kDirectoryFlag), nullptr);
    EXPECT_EQ(archive.Close(), 1);
    EXPECT_EQ(archive.Close(), 1);
    EXPECT_EQ(archive.Open(path.c_str()), 0);
    // A failed open is not remembered as open: the next one reads the file again.
    ASSERT_TRUE(WriteHostFile(path, CBigFileWriter().Build()));
    EXPECT_EQ(archive.Open(path.c_str()), 1);
}

TEST_F(BigFileArchiveTest, ReadsStopAtTheMemberEnd) {
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    int slot = -1;
    ASSERT_EQ(archive.OpenEntry("ten.bin", &slot), 1);
    EXPECT_EQ(archive.GetSize(slot), 10);
    char buffer[16];
    std::uint32_t got = 0;
    // Asking for 16 bytes of a 10-byte member succeeds with a short count, so callers must look at
    // got and not just at the result.
    EXPECT_EQ(archive.Read(slot, buffer, 16, &got), 1);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(buffer, got), "0123456789");
    EXPECT_EQ(archive.IsEof(slot), 1);
    EXPECT_EQ(archive.Tell(slot), 10);
    EXPECT_EQ(archive.Write(slot, buffer, 1), 0);
    EXPECT_EQ(archive.Read(slot, nullptr, 1, &got), 0);
    EXPECT_EQ(archive.GetLastError(), CBigFileBase::kErrNullArgument);
    archive.CloseEntry(slot);
    // The slot was closed just before, so a stale number gives an error result and does not reach
    // another member.
    EXPECT_EQ(archive.Read(slot, buffer, 1, &got), 0);
    EXPECT_EQ(archive.Tell(slot), -1);
}

TEST_F(BigFileArchiveTest, SeekCountsBackFromTheEnd) {
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    int slot = -1;
    ASSERT_EQ(archive.OpenEntry("ten.bin", &slot), 1);
    struct Case {
        std::int64_t distance;
        int origin;
        int ok;
        std::int64_t position;
    };
    // Origin 2 counts backwards, unlike fseek: distance 4 in ten bytes lands on 6, and -1 would
    // lie past the end and is refused. The rows share one slot, and a refused seek keeps the
    // position the row before it left: after 3 + 2 = 5, a step of -6 leaves 5. The unknown origin
    // 9 succeeds and lands on 0.
    const Case cases[] = {{4, 2, 1, 6},   {0, 2, 1, 10}, {-1, 2, 0, 10}, {11, 2, 0, 10},
                          {3, 0, 1, 3},   {2, 1, 1, 5},  {-6, 1, 0, 5},  {11, 0, 0, 5},
                          {10, 0, 1, 10}, {7, 9, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(archive.Seek(slot, c.distance, c.origin), c.ok) << c.distance << " " << c.origin;
        EXPECT_EQ(archive.Tell(slot), c.position) << c.distance << " " << c.origin;
    }
    char byte = 0;
    std::uint32_t got = 0;
    // The end-of-data flag comes from a read at the end, and a seek clears it again.
    archive.Seek(slot, 0, 2);
    archive.Read(slot, &byte, 1, &got);
    EXPECT_EQ(archive.IsEof(slot), 1);
    archive.Seek(slot, 1, 2);
    EXPECT_EQ(archive.IsEof(slot), 0);
}

TEST_F(BigFileArchiveTest, ChangeDirRules) {
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    struct Case {
        const char* path;
        int ok;
        const char* lands; // a member found from there afterwards
    };
    // A refused path must not move part of the way. "Data\" fails on its trailing separator, and
    // ten.bin is still found, so the current directory is the root and not Data. An empty name
    // between two separators is refused too.
    const Case cases[] = {
        {"Data\\Scenes", 1, "Room.txt"},
        {"\\", 1, "ten.bin"},
        {"", 1, "ten.bin"},
        {"ten.bin", 0, "ten.bin"},
        {"Data\\\\Scenes", 0, "ten.bin"},
        {"Data\\", 0, "ten.bin"},
        {"\\Data/scenes", 1, "Room.txt"},
        {"Nowhere", 0, "ten.bin"},
    };
    for (const Case& c : cases) {
        // Each row starts from the root, so the result does not depend on the row before it.
        archive.ChangeDir("\\");
        EXPECT_EQ(archive.ChangeDir(c.path), c.ok) << c.path;
        EXPECT_NE(archive.FindFile(c.lands), nullptr) << c.path;
    }
    EXPECT_EQ(archive.ChangeDir(nullptr), 0);
    EXPECT_EQ(archive.GetLastError(), CBigFileBase::kErrNullArgument);
}

TEST_F(BigFileArchiveTest, DirectoryStackLimits) {
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    EXPECT_EQ(archive.PopDir(), 0);
    EXPECT_EQ(archive.GetLastError(), CBigFileBase::kErrStackEmpty);
    EXPECT_EQ(archive.DropDir(), 0);
    for (int i = 0; i < CBigFileBase::kStackSize; ++i) ASSERT_EQ(archive.PushDir(), 1) << i;
    EXPECT_EQ(archive.PushDir(), 0);
    EXPECT_EQ(archive.GetLastError(), CBigFileBase::kErrStackFull);
    // With the stack full no member can be opened, and the stack stays as it was.
    int slot = -1;
    // OpenEntry needs a free place on this stack for itself while it looks up the path, so it
    // fails here although the member exists.
    EXPECT_EQ(archive.OpenEntry("ten.bin", &slot), 0);
    EXPECT_EQ(archive.GetStackDepth(), CBigFileBase::kStackSize);
    EXPECT_EQ(archive.DropDir(), 1);
    EXPECT_EQ(archive.PopDir(), 1);
}

TEST_F(BigFileArchiveTest, FailedOpenEntryLeavesTheStackAsFound) {
    // Two handles are enough to fill this archive, which lets "a.txt" fail for want of a slot
    // while the other paths fail in the lookup.
    CBigFileArchive archive(2);
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    ASSERT_EQ(archive.ChangeDir("Data"), 1);
    // Starting from depth 1 shows both kinds of mistake: an entry left behind would give 2 and one
    // taken too many 0.
    archive.PushDir();
    int slots[2];
    ASSERT_EQ(archive.OpenEntry("a.txt", &slots[0]), 1);
    ASSERT_EQ(archive.OpenEntry("Scenes\\Room.txt", &slots[1]), 1);
    const char* failing[] = {"a.txt", "Missing\\a.txt", "nothing.txt", "Scenes"};
    for (const char* path : failing) {
        int slot = -1;
        EXPECT_EQ(archive.OpenEntry(path, &slot), 0) << path; // a.txt: no free slot left
        EXPECT_EQ(archive.GetStackDepth(), 1) << path;
        // b.txt lies in Data, so finding it proves that the current directory was put back after
        // the failed lookup.
        EXPECT_NE(archive.FindFile("b.txt"), nullptr) << path;
    }
    EXPECT_EQ(archive.OpenEntry(nullptr, &slots[0]), 0);
    EXPECT_EQ(archive.OpenEntry("a.txt", nullptr), 0);
    EXPECT_EQ(archive.GetLastErrorDetail(), 2);
}

TEST_F(BigFileArchiveTest, NameOfBothKindsIsFoundForEither) {
    // A folder M and a file m are equal when case is ignored, and both orders in the listing are
    // tried. A search that gave up at the first equal name of the wrong kind would fail in one of
    // them.
    for (bool folderFirst : {true, false}) {
        CBigFileArchive archive;
        archive.Init(CBigFileBase::kVersion);
        std::string listing = Count(7) + FileEntry("a", 1, 0) + FileEntry("b", 1, 0) +
                              FileEntry("y", 1, 0) + FileEntry("z", 1, 0);
        std::string folder = Entry("M", CBigFileBase::kDirectoryFlag) + Count(0);
        std::string file = FileEntry("m", 1, 0);
        listing += folderFirst ? folder + file : file + folder;
        listing += FileEntry("c", 1, 0) + FileEntry("n", 1, 0);
        ASSERT_EQ(archive.Open(Write(RawArchive("x", listing)).c_str()), 1);
        EXPECT_NE(archive.FindFile("M"), nullptr) << folderFirst;
        EXPECT_NE(archive.FindEntry("m", CBigFileBase::kDirectoryFlag), nullptr) << folderFirst;
        EXPECT_EQ(archive.ChangeDir("m"), 1) << folderFirst;
    }
}

TEST_F(BigFileArchiveTest, AddEntryMergesFoldersAndRefusesSecondFile) {
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    CBigFileRecord record{1, 0, 0};
    // The folder exists already, so this merges with it and adds nothing; a folder needs no
    // record. The same call for an existing file name is refused.
    EXPECT_EQ(archive.AddEntry("DATA", CBigFileBase::kDirectoryFlag, nullptr), 1);
    EXPECT_EQ(archive.AddEntry("TEN.BIN", CBigFileBase::kFileFlag, &record), 0);
    EXPECT_EQ(archive.AddEntry("new.bin", CBigFileBase::kFileFlag, &record), 1);
    EXPECT_EQ(archive.FindFile("NEW.bin")->m_Size, 1u);
    CBigFileBase::CFindState state;
    int count = 0;
    for (int more = archive.FindFirst(state); more; more = archive.FindNext(state)) ++count;
    // The three entries of the sample plus new.bin; the merged DATA and the refused TEN.BIN add
    // none.
    EXPECT_EQ(count, 4);
}

// Counts, lengths, depths and offsets come from the file: each wrong one is the archive's error.
TEST_F(BigFileArchiveTest, UntrustedSizesGiveTheArchiveError) {
    std::string header = RawArchive("", Count(0));
    struct Case {
        const char* what;
        std::string bytes;
        int error;
        int detail;
    };
    std::string badTree = header;
    // Bytes 24 to 27 hold the position of the listing. 0x7FFFFFFF lies far past the end, which
    // gives the position error and not a read error.
    badTree.replace(24, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    // The detail number tells how far reading got: 1 for the header, 2 for an entry count, 3 for a
    // name, 4 for the flags, 5 for a file record. The huge count and the huge name length must end
    // in an error because the bytes are not there, without first trusting the number for an
    // allocation.
    const Case cases[] = {
        {"short header", header.substr(0, 20), CBigFileBase::kErrRead, 1},
        {"tree beyond the file", badTree, CBigFileBase::kErrPosition, 0},
        {"huge entry count", RawArchive("", Count(0xFFFFFFFF)), CBigFileBase::kErrRead, 2},
        {"huge name length", RawArchive("", Count(1) + Count(0xFFFFFFF0) + "ab"),
         CBigFileBase::kErrRead, 3},
        {"missing flags", RawArchive("", Count(1) + Count(1) + "a"), CBigFileBase::kErrRead, 4},
        {"no kind", RawArchive("", Count(1) + Entry("a", 0)), CBigFileBase::kErrRead, 4},
        {"both kinds", RawArchive("", Count(1) + Entry("a", 3) + Count(0)), CBigFileBase::kErrRead,
         4},
        {"short record", RawArchive("", Count(1) + Entry("a", 2) + Count(1)),
         CBigFileBase::kErrRead, 5},
        {"same file twice",
         RawArchive("abc", Count(2) + FileEntry("a", 1, 0) + FileEntry("A", 1, 1)),
         CBigFileBase::kErrRead, 5},
    };
    for (const Case& c : cases) {
        CBigFileArchive archive;
        archive.Init(CBigFileBase::kVersion);
        EXPECT_EQ(archive.Open(Write(c.bytes).c_str()), 0) << c.what;
        EXPECT_EQ(archive.GetLastError(), c.error) << c.what;
        EXPECT_EQ(archive.GetLastErrorDetail(), c.detail) << c.what;
        EXPECT_FALSE(archive.IsOpen()) << c.what;
    }
    CBigFileArchive archive;
    EXPECT_EQ(archive.Open((m_Base + "/missing.bf").c_str()), 0);
    EXPECT_EQ(archive.GetLastError(), CBigFileBase::kErrOpen);
    EXPECT_EQ(archive.Open(nullptr), 0);
    EXPECT_EQ(archive.GetLastError(), CBigFileBase::kErrNullArgument);
}

// A record whose range runs past the end of the archive is listed as read; its reads give the
// bytes that exist, short, with the end-of-data flag, and are not failures.
TEST_F(BigFileArchiveTest, MembersPastTheEndAreListedAndReadShort) {
    struct Case {
        const char* what;
        std::uint32_t size;
        std::uint32_t offset;
        std::uint32_t dataOffset;
    };
    // In the wrapping row, 32 + 2 + 0xFFFFFFFF is 2^32 + 33, which cut to 32 bits would look like
    // byte 33, inside the file. Range sums therefore need 64 bits.
    const Case cases[] = {
        {"member beyond the file", 2, 1000, 32},
        {"member size wraps", 0xFFFFFFFF, 2, 32},
        {"tail past the end", 400, 1, 32},
        {"data offset beyond the file", 3, 0, 5000},
    };
    for (const Case& c : cases) {
        std::string bytes =
            RawArchive("abc", Count(2) + FileEntry("a", c.size, c.offset) + FileEntry("b", 3, 0));
        bytes.replace(28, 4, Count(c.dataOffset));
        CBigFileArchive archive;
        archive.Init(CBigFileBase::kVersion);
        ASSERT_EQ(archive.Open(Write(bytes).c_str()), 1) << c.what;
        const CBigFileRecord* record = archive.FindFile("a");
        ASSERT_NE(record, nullptr) << c.what;
        EXPECT_EQ(record->m_Size, c.size) << c.what;
        EXPECT_EQ(record->m_Offset, c.offset) << c.what;

        std::uint64_t start = std::uint64_t{c.dataOffset} + c.offset;
        // The listing follows the data, so a member that is too long runs on into it. The archive
        // has 81 bytes; the tail row starts at 33 and gets the remaining 48, which fit the buffer
        // of 64 in one read. The start is checked first because substr throws beyond the end of
        // the string.
        std::string present = start < bytes.size() ? bytes.substr(start, c.size) : std::string();
        int slot = -1;
        ASSERT_EQ(archive.OpenEntry("a", &slot), 1) << c.what;
        EXPECT_EQ(archive.GetSize(slot), c.size) << c.what;
        std::vector<char> buffer(64, '\0');
        // A value that no row expects, so a count of 0 must have been written by Read.
        std::uint32_t got = 99;
        EXPECT_EQ(archive.Read(slot, buffer.data(), 64, &got), 1) << c.what;
        EXPECT_EQ(std::string(buffer.data(), got), present) << c.what;
        EXPECT_EQ(archive.IsEof(slot), 1) << c.what;
        EXPECT_EQ(archive.Tell(slot), static_cast<std::int64_t>(present.size())) << c.what;
        EXPECT_EQ(archive.Read(slot, buffer.data(), 64, &got), 1) << c.what;
        EXPECT_EQ(got, 0u) << c.what;
        archive.CloseEntry(slot);
        // "b" has a valid range as long as the data offset is right, so a bad neighbour must not
        // spoil it.
        if (c.dataOffset == 32) {
            EXPECT_EQ(ReadMember(archive, "b"), "abc") << c.what;
        }
    }
}

// The listing is read without recursion: no depth is too deep, and -5500 stays the directory
// stack's error alone.
TEST_F(BigFileArchiveTest, DeepTreesOpenAndTheirDeepestMemberReads) {
    std::string path;
    CBigFileWriter writer;
    for (int i = 0; i < 1000; ++i) path += "level\\";
    writer.AddFile(path + "deep.txt", "bottom");
    writer.AddFile("top.txt", "top");
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Write(writer.Build()).c_str()), 1);
    EXPECT_EQ(ReadMember(archive, (path + "DEEP.txt").c_str()), "bottom");
    EXPECT_EQ(ReadMember(archive, "top.txt"), "top");
    // The path ends in a backslash, which ChangeDir refuses, so the last character is cut off.
    ASSERT_EQ(archive.ChangeDir(path.substr(0, path.size() - 1).c_str()), 1);
    EXPECT_NE(archive.FindFile("deep.txt"), nullptr);
    // Walking down 1000 levels leaves nothing on the directory stack.
    EXPECT_EQ(archive.GetStackDepth(), 0);
    // Write uses the same file name again below. Without this Close, Open would see the path it
    // already has open and keep the old tree.
    archive.Close();

    // Far deeper than any machine stack would take as recursion.
    const int depth = 100000;
    std::string listing;
    // A level takes 13 bytes: 4 for the count, 4 for the name length, 1 for the letter and 4 for
    // the flags. The extra 64 leave room for the last count and the file entry.
    listing.reserve(depth * 13 + 64);
    for (int i = 0; i < depth; ++i) listing += Count(1) + Entry("d", CBigFileBase::kDirectoryFlag);
    listing += Count(1) + FileEntry("x", 3, 0);
    std::string deepPath;
    deepPath.reserve(depth * 2 + 1);
    for (int i = 0; i < depth; ++i) deepPath += "d\\";
    ASSERT_EQ(archive.Open(Write(RawArchive("abc", listing)).c_str()), 1);
    EXPECT_EQ(ReadMember(archive, (deepPath + "x").c_str()), "abc");
}

TEST_F(BigFileArchiveTest, TextModeDropsCarriageReturns) {
    CBigFileWriter writer;
    writer.AddFile("t.txt", "a\r\nb\rc\r\n\r\n");
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Write(writer.Build()).c_str()), 1);
    // A carriage return is dropped just in front of a line feed, so the lone one between b and c
    // stays. With chunks of 1 the pair is split between two reads, and the result must still be
    // the same; nor may a read return 0 bytes while text is left, since ReadMember would stop
    // there.
    for (std::uint32_t chunk : {1u, 2u, 3u, 64u}) {
        EXPECT_EQ(ReadMember(archive, "t.txt", CBigFileArchive::kText, chunk), "a\nb\rc\n\n")
            << chunk;
        EXPECT_EQ(ReadMember(archive, "t.txt", CBigFileArchive::kBinary, chunk),
                  "a\r\nb\rc\r\n\r\n")
            << chunk;
    }
}

TEST_F(BigFileArchiveTest, HandlesOnSeveralThreadsReadTheirOwnBytes) {
    CBigFileWriter writer;
    std::vector<std::string> members;
    for (int i = 0; i < 4; ++i) {
        members.push_back(std::string(50000, static_cast<char>('a' + i)));
        writer.AddFile("m" + std::to_string(i), members.back());
    }
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Write(writer.Build()).c_str()), 1);
    // Sized before the threads start, so each thread writes its own element and the vector never
    // moves under them.
    std::vector<std::string> results(members.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The index is captured by value because the loop changes it while threads are running.
        // Each member is filled with a letter of its own, so a file position shared between
        // handles would show as mixed letters.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                // 97 does not divide 50000: 515 full reads leave 45 bytes, so each pass also ends
                // with a short read.
                results[i] = ReadMember(archive, ("m" + std::to_string(i)).c_str(),
                                        CBigFileArchive::kBinary, 97);
                // The members lie in the root, so this changes no lookup; it makes the threads use
                // the shared current directory at the same time as the opens.
                archive.ChangeDir("\\");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(results, members);
}

int g_BoxCount = 0;
std::string g_BoxTitle;
std::string g_BoxText;
// Keeps copies of both texts, so they can be compared after the hook has been removed.
int RecordBox(const char* title, const char* text) {
    ++g_BoxCount;
    g_BoxTitle = title;
    g_BoxText = text;
    return 1;
}

TEST_F(BigFileArchiveTest, OtherVersionWarnsAndGoesOn) {
    SetMessageBoxHook(RecordBox);
    CBigFileArchive archive;
    EXPECT_EQ(archive.Init(2052), 1);
    EXPECT_EQ(g_BoxCount, 0);
    // A different version is worth one message but no failure: Init still returns 1, and the
    // archive opens and gives out handles below.
    EXPECT_EQ(archive.Init(2051), 1);
    // Removed before the checks, because a failed ASSERT would leave the test early with the hook
    // still set.
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(g_BoxCount, 1);
    EXPECT_EQ(g_BoxTitle, "WARNING...");
    EXPECT_EQ(g_BoxText, "DRALBF.H reports to be at version 2052\nand LIBRARY indicates version "
                         "2051.\nCheck out for updated library\nat technical direction offices.");
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    int slot = -1;
    EXPECT_EQ(archive.OpenEntry("ten.bin", &slot), 1);
}

TEST_F(BigFileArchiveTest, HandleTableHasItsCapacity) {
    CBigFileArchive archive;
    archive.Init(CBigFileBase::kVersion);
    ASSERT_EQ(archive.Open(Sample().c_str()), 1);
    std::vector<int> slots;
    int slot = -1;
    while (archive.OpenEntry("ten.bin", &slot)) slots.push_back(slot);
    EXPECT_EQ(slots.size(), 256u);
    archive.CloseEntry(slots[17]);
    EXPECT_EQ(archive.OpenEntry("ten.bin", &slot), 1);
    // All other slots are taken, so the one just freed is the one that must be given out again.
    EXPECT_EQ(slot, 17);
    // Closing a slot number outside the table counts as success and changes nothing for the
    // caller.
    EXPECT_EQ(archive.CloseEntry(9999), 1);
    EXPECT_EQ(archive.Close(), 1);
    // Close succeeds with handles still open and ends them all, so an old slot number then gives
    // -1.
    EXPECT_EQ(archive.Tell(slot), -1);
}

} // namespace
