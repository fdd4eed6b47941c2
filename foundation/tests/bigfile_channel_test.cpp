/*
 * Exercises reading members out of one packed archive through a channel object. Before each test
 * the fixture builds a small archive in a fresh temporary folder, so the cases share its contents
 * but no state. Lookup takes backslash paths, ignores letter case and tells a file from a folder
 * of the same name. Once found, a member's bytes are reached by a raw stdio file, by integer
 * handles or by a standard stream, and the last two must stop at the member's end although the
 * archive goes on.
 */
#include "data_roots.h"

#include "foundation/bigfile_channel.h"
#include "foundation/bigfile_stream_buf.h"
#include "testing/bigfile_writer.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

class BigFileChannelTest : public DataRootsTest {
protected:
    void SetUp() override {
        DataRootsTest::SetUp();
        CBigFileWriter writer;
        writer.AddFile("ten.bin", "0123456789");
        writer.AddFile("Movies\\Intro.zqv", "MOVIEDATA");
        writer.AddFile("Movies\\intro.vid", "VID");
        writer.AddFile("Scenes\\room.txt", "line one\r\nline two\r\n");
        // Shares its last name with the file under Movies, which lets the lookups below prove that
        // the kind of entry matters as well as its name.
        writer.AddFolder("Scenes\\Intro.zqv");
        m_Path = m_Base + "/OVL_DD.BF";
        ASSERT_TRUE(writer.WriteTo(m_Path));
    }
    std::string m_Path;
};

TEST_F(BigFileChannelTest, MissingArchiveThrows) {
    try {
        CBigFile::CChannel channel((m_Base + "/none.bf").c_str(), 1);
        FAIL();
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "CBigFile::CChannel::CChannel(): open() failed...");
    }
}

TEST_F(BigFileChannelTest, ExistsTellsFoldersFromFiles) {
    CBigFile::CChannel channel(m_Path.c_str(), 0);
    EXPECT_EQ(channel.GetId(), 0);
    EXPECT_STREQ(channel.GetName(), m_Path.c_str());
    struct Case {
        const char* path;
        bool folder;
        bool exists;
    };
    const Case cases[] = {
        {"Movies\\Intro.zqv", true, false},
        {"Movies\\Intro.zqv", false, true},
        {"movies", true, true},
        {"movies", false, false},
        {"Scenes\\Intro.zqv", true, true},
        {"Scenes\\Intro.zqv", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channel.Exists(c.path, c.folder), c.exists) << c.path << " " << c.folder;
        // A lookup has to leave the archive's folder stack as it found it, on a miss as well as on
        // a hit; otherwise one lookup would shift the starting folder of the next.
        EXPECT_EQ(channel.GetArchive().GetStackDepth(), 0);
    }
}

TEST_F(BigFileChannelTest, FindEntryGivesFileRecords) {
    CBigFile::CChannel channel(m_Path.c_str(), 0);
    CBigFileRecord record;
    ASSERT_TRUE(channel.FindEntry("TEN.BIN", record));
    EXPECT_EQ(record.m_Size, 10u);
    EXPECT_EQ(record.m_Offset, 0u);
    // The path is cut at its last backslash only: a slash belongs to the name.
    struct Case {
        const char* path;
        std::uint32_t size; // 0: not found
    };
    // For "\\Movies/intro.vid" the cut leaves the root as folder and "Movies/intro.vid" as name,
    // which no entry has, so it misses.
    const Case cases[] = {
        {"\\Movies\\intro.ZQV", 9}, {"Movies\\intro.vid", 3}, {"Movies/intro.vid", 0},
        {"\\Movies/intro.vid", 0},  {"Scenes\\intro.zqv", 0}, // a folder there
        {"Nowhere\\ten.bin", 0},
    };
    for (const Case& c : cases) {
        // Resetting the record keeps the size of an earlier hit from showing up after a miss,
        // where 0 is expected.
        record = CBigFileRecord{};
        EXPECT_EQ(channel.FindEntry(c.path, record), c.size != 0) << c.path;
        EXPECT_EQ(record.m_Size, c.size) << c.path;
        EXPECT_EQ(channel.GetArchive().GetStackDepth(), 0);
    }

    // A stream of its own, positioned at the member's bytes.
    ASSERT_TRUE(channel.FindEntry("Movies\\Intro.zqv", record));
    std::FILE* file = channel.GetFile();
    ASSERT_NE(file, nullptr);
    // Record offsets count from the start of the data area (the first member has offset 0), so the
    // channel's data offset must be added to get a position in the archive file.
    ASSERT_EQ(std::fseek(file, channel.GetDataOffset() + record.m_Offset, SEEK_SET), 0);
    char bytes[9];
    ASSERT_EQ(std::fread(bytes, 1, 9, file), 9u);
    EXPECT_EQ(std::string(bytes, 9), "MOVIEDATA");
    // The caller owns the file it was handed and has to close it.
    std::fclose(file);
}

TEST_F(BigFileChannelTest, ReadIsTrueOnlyForTheFullCount) {
    CBigFile::CChannel channel(m_Path.c_str(), 0);
    int handle = channel.OpenEntry("ten.bin");
    ASSERT_GE(handle, 0);
    char buffer[16] = {};
    EXPECT_TRUE(channel.Read(handle, buffer, 6));
    // With origin 2 a positive offset counts back from the end: 10 - 10 = 0, so the next read
    // starts at the first byte again. The standard stream below uses the opposite sign.
    EXPECT_EQ(channel.Seek(handle, 10, 2), 1);
    // Asking for 16 of 10 bytes reports false but still delivers the 10 and leaves the position at
    // the end.
    EXPECT_FALSE(channel.Read(handle, buffer, 16));
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(channel.Tell(handle), 10);
    EXPECT_EQ(channel.GetSize(handle), 10);
    channel.CloseEntry(handle);
    EXPECT_EQ(channel.OpenEntry("missing"), -1);
}

TEST_F(BigFileChannelTest, StreamEndsAfterTheLastByte) {
    CBigFile::CChannel channel(m_Path.c_str(), 0);
    auto stream = channel.OpenStream();
    ASSERT_TRUE(stream->Open("ten.bin", std::ios::in | std::ios::binary));
    // A stream that already has a member open refuses a second one. The error state is cleared
    // afterwards so that the reads from the first member can go on.
    EXPECT_FALSE(stream->Open("Movies\\Intro.zqv", std::ios::in | std::ios::binary));
    stream->clear();
    std::string text;
    char c = 0;
    while (stream->get(c)) text.push_back(c);
    EXPECT_EQ(text, "0123456789");
    EXPECT_TRUE(stream->eof());

    // Seeking is the standard stream's: from the end a negative offset moves back.
    stream->clear();
    stream->seekg(-4, std::ios::end);
    EXPECT_EQ(stream->tellg(), 6);
    char tail[8] = {};
    // From position 10 - 4 = 6 only four of the eight bytes asked for remain. The short read sets
    // the fail flag, which has to be cleared before the next seek can work.
    stream->read(tail, 8);
    EXPECT_EQ(stream->gcount(), 4);
    EXPECT_EQ(std::string(tail, 4), "6789");
    stream->clear();
    stream->seekg(2);
    stream->get(c);
    EXPECT_EQ(c, '2');
    EXPECT_EQ(stream->tellg(), 3);
    // The position is 3 after reading '2', so moving on by 3 lands on 6.
    stream->seekg(3, std::ios::cur);
    stream->get(c);
    EXPECT_EQ(c, '6');
    // Position 20 lies past the member's 10 bytes, and the seek fails instead of running into
    // other archive data.
    stream->seekg(20);
    EXPECT_TRUE(stream->fail());

    stream->Close();
    stream->clear();
    ASSERT_TRUE(stream->Open("Movies\\Intro.zqv"));
    std::string movie;
    *stream >> movie;
    EXPECT_EQ(movie, "MOVIEDATA");
}

TEST_F(BigFileChannelTest, TextStreamReadsLines) {
    CBigFile::CChannel channel(m_Path.c_str(), 0);
    auto stream = channel.OpenStream();
    // Without the binary flag each CR LF pair arrives as a single line feed, so the lines below
    // carry no trailing carriage return.
    ASSERT_TRUE(stream->Open("scenes\\ROOM.txt", std::ios::in));
    std::string line;
    ASSERT_TRUE(std::getline(*stream, line));
    EXPECT_EQ(line, "line one");
    ASSERT_TRUE(std::getline(*stream, line));
    EXPECT_EQ(line, "line two");
    EXPECT_FALSE(std::getline(*stream, line));

    auto missing = channel.OpenStream();
    EXPECT_FALSE(missing->Open("scenes\\none.txt"));
    EXPECT_TRUE(missing->fail());
}

} // namespace
