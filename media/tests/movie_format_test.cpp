/*
 * Checks how a ZQV movie is opened, split into chunks and read ahead. BuildZqvMovie makes the
 * files as strings, whole or with chosen damage, and fmemopen lets the reader take them as
 * streams. Opening checks the header first; WalkMovieChunks then passes each chunk's tag and
 * payload to a callback until the data ends or a bad chunk stops it. The reader does not own a
 * stream it is given: it has to be closed or destroyed before the stream is closed.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/movie_options.h"
#include "media/movie_reader.h"
#include "testing/zqv_movie_writer.h"

namespace movie_format_test {

using namespace Tarrok;

namespace {

// Gives a movie with a header and no frames, as only the header checks are of interest.
std::string HeaderBytes(const char* tag, uint8_t bits, int16_t width, int16_t height,
                        uint32_t word28) {
    CZqvMovieHeader header;
    header.tag = tag;
    header.bitsPerPixel = bits;
    header.width = width;
    header.height = height;
    header.word28 = word28;
    return BuildZqvMovie(header, {});
}

// CheckMovieHeader accepts a UBB2 header of 8 bits, but opening the movie refuses it. With word28
// at zero both give kMovieWord28Zero, so opening runs the header check before it turns UBB2 away.
TEST(MovieFormatTest, HeaderCheckInItsOrder) {
    struct Case {
        const char* tag;
        uint8_t bits;
        int16_t width;
        int16_t height;
        uint32_t word28;
        int check; // CheckMovieHeader
        int open;  // what opening the movie gives
    };
    const Case cases[] = {
        {"ZQV6", 16, 512, 4, 1, 0, 0},
        {"ZQV6", 15, 1024, 768, 7, 0, 0},
        {"UBB2", 8, 320, 200, 1, 0, kMovieNotZqv6},
        {"UBB2", 8, 320, 200, 0, kMovieWord28Zero, kMovieWord28Zero},
        {"UBB2", 16, 640, 200, 1, kMovieBadDepth, kMovieBadDepth},
        {"ZQV5", 16, 512, 4, 1, kMovieNotZqv6, kMovieNotZqv6},
        {"ZQV6", 16, 512, 4, 0, kMovieWord28Zero, kMovieWord28Zero},
        {"ZQV6", 16, 700, 4, 1, kMovieBadWidth, kMovieBadWidth},
        {"ZQV6", 24, 640, 480, 1, kMovieBadDepth, kMovieBadDepth},
        {"ZQV6", 8, 640, 480, 1, kMovieBadDepth, kMovieBadDepth},
        // Heights nothing can hold are refused with the width.
        {"ZQV6", 16, 640, 0, 1, kMovieBadWidth, kMovieBadWidth},
        {"ZQV6", 16, 640, -4, 1, kMovieBadWidth, kMovieBadWidth},
        {"ZQV6", 16, 640, 1025, 1, kMovieBadWidth, kMovieBadWidth},
        {"ZQV6", 16, 640, 1024, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string bytes = HeaderBytes(c.tag, c.bits, c.width, c.height, c.word28);
        EXPECT_EQ(CheckMovieHeader(reinterpret_cast<const uint8_t*>(bytes.data())), c.check)
            << c.tag << ' ' << c.width << 'x' << c.height;
        // fmemopen wants a non-const buffer, but the "rb" mode only reads it. It works on the
        // string's own memory, so the string must outlive the stream.
        std::FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        CMovieReader reader;
        EXPECT_EQ(reader.OpenMovieStream(stream, CMovieOptions{}), c.open) << c.tag;
        reader.Close();
        std::fclose(stream);
    }
}

// A chunk's size counts its 8-byte head. Size 16 with padding 3 leaves 16 - 8 - 3 = 5 bytes of
// payload, while the file still holds 8. Padding may use up the whole 8 bytes but not exceed them,
// so 8 is usable and 9 is not.
TEST(MovieFormatTest, SpansPaddingAndSoundBytes) {
    struct Span {
        uint32_t size;
        int8_t padding;
        bool usable;
        uint32_t payload;
        uint32_t padded;
    };
    const Span spans[] = {
        {13, 0, true, 5, 8},  {13, -1, true, 5, 8}, {16, 3, true, 5, 8}, {16, 0, true, 8, 8},
        {8, 0, true, 0, 0},   {5, 0, false, 0, 0},  {0, 0, false, 0, 0}, {16, -1, false, 0, 0},
        {16, 9, false, 0, 0}, {16, 8, true, 0, 8},
    };
    for (const Span& s : spans) {
        EXPECT_EQ(ChunkSizeUsable(s.size, s.padding), s.usable) << s.size << ' ' << int(s.padding);
        // An unusable size must not reach the calls below: with a size of 5 the unsigned 5 - 8
        // would wrap to more than four billion.
        if (!s.usable) continue;
        EXPECT_EQ(PayloadSize(s.size - 8, s.padding), s.payload) << s.size;
        EXPECT_EQ(PaddedSize(s.size - 8), s.padded) << s.size;
    }
    struct Sound {
        uint8_t byte;
        int channels;
        int rate;
    };
    // The rows fit a top bit for stereo and the next two bits as a multiple of 22050: 0xE0 holds
    // 3, giving 66150. 0x9F holds 0 there, giving a rate of 0, and its low five bits change
    // nothing.
    for (const Sound& s :
         {Sound{0xC0, 2, 44100}, Sound{0x20, 1, 22050}, Sound{0xE0, 2, 66150}, Sound{0x9F, 2, 0}}) {
        EXPECT_EQ(MovieChannels(s.byte), s.channels) << int(s.byte);
        EXPECT_EQ(MovieSampleRate(s.byte), s.rate) << int(s.byte);
    }
    // The first 32 bytes are left out. In stereo 47040 / 32 = 1470 and 22050 / 1470 = 15; in mono
    // the divisor is 16, and 23520 / 16 is 1470 again.
    EXPECT_DOUBLE_EQ(SoundFramesPerSecond(22050, 2, 32 + 32 * 1470), 15.0);
    EXPECT_DOUBLE_EQ(SoundFramesPerSecond(22050, 1, 32 + 23520), 15.0);
    // 63 - 32 = 31 bytes are less than one unit of 32, and 20 bytes do not even cover the first
    // 32. Both give 0 instead of a division by zero or a wrapped size.
    EXPECT_DOUBLE_EQ(SoundFramesPerSecond(22050, 2, 63), 0.0);
    EXPECT_DOUBLE_EQ(SoundFramesPerSecond(22050, 2, 20), 0.0);
}

// Opens the bytes and walks them as the demultiplexer does.
struct CWalk {
    // The code that opening gave if it failed, otherwise the code the walk ended with.
    int end = 0;
    std::vector<std::pair<std::string, size_t>> chunks;
};
CWalk Walk(const std::string& bytes) {
    CWalk walk;
    std::FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    CMovieOptions options;
    // Three read chunks of 1 KB are small on purpose: a payload of 3000 bytes has to be put
    // together from several of them.
    options.readerChunks = 3;
    options.readerChunkKB = 1;
    {
        // The inner block destroys the reader before fclose, so nothing reads from the stream once
        // it is closed.
        CMovieReader reader;
        walk.end = reader.OpenMovieStream(stream, options);
        if (walk.end == 0)
            walk.end = WalkMovieChunks(reader, [&](uint16_t tag, const uint8_t*, size_t length) {
                // The tag's first letter is in the low byte.
                walk.chunks.emplace_back(std::string{char(tag), char(tag >> 8)}, length);
            });
    }
    std::fclose(stream);
    return walk;
}

TEST(MovieFormatTest, WalksChunksAndMendsDamage) {
    const std::string big(3000, 'x');
    const std::vector<CZqvMovieFrame> good = {
        {{{"AA", std::string(5, 'a')}, {"IV", big}}},
        {{{"BB", std::string(8, 'b'), 3}, {"IX", "pic"}}},
    };
    CWalk walk = Walk(BuildZqvMovie({}, good));
    EXPECT_EQ(walk.end, kMovieDataEnd);
    // BB was written with 8 bytes of which 3 are padding, so 5 arrive; the 3000 bytes of IV arrive
    // in one piece.
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"AA", 5}, {"IV", 3000}, {"BB", 5}, {"IX", 3}};
    EXPECT_EQ(walk.chunks, expected);

    // Chunks ahead of the damage are still delivered, and the damaged one is not. An unusable size
    // or padding ends with kMovieBadTag, like an unknown tag. Data that stops inside a chunk gives
    // kMovieCutShort, while a file that stops between frames ends normally, even if its header
    // promised more.
    struct Damage {
        const char* what;
        std::vector<CZqvMovieFrame> frames;
        int64_t total;
        size_t cut; // bytes cut off the end of the file
        int end;
        size_t chunks;
    };
    CZqvMovieChunk small{"IV", "abcd"};
    // Sets the stored size below the 8 bytes of the chunk head, whatever the payload is.
    small.sizeWord = 5;
    CZqvMovieChunk negative{"IV", "abcd", int8_t(-2)};
    CZqvMovieChunk huge{"IV", "abcd"};
    huge.sizeWord = 0x7FFFFFF0;
    const Damage cases[] = {
        {"unknown tag last", {{{{"AA", "x"}, {"ZZ", "y"}}}}, -1, 0, kMovieBadTag, 1},
        {"chunk size below 8", {{{{"AA", "x"}, small}}}, -1, 0, kMovieBadTag, 1},
        {"negative padding", {{{negative}}}, -1, 0, kMovieBadTag, 0},
        {"padding above span", {{{{"IV", "abcd", 5}}}}, -1, 0, kMovieBadTag, 0},
        {"size past the file", {{{{"AA", "x"}, huge}}}, -1, 0, kMovieCutShort, 1},
        {"payload cut by the file", {{{{"AA", "x"}, {"IV", big}}}}, -1, 100, kMovieCutShort, 1},
        {"file shorter than total",
         {{{{"AA", "x"}}}, {{{"IV", "y"}}}},
         100000,
         0,
         kMovieDataEnd,
         2},
        {"total ends mid-data",
         {{{{"AA", "x"}}}, {{{"IV", "y"}}}},
         64 + 4 + 12,
         0,
         kMovieDataEnd,
         1},
    };
    for (const Damage& d : cases) {
        CZqvMovieHeader header;
        header.totalSize = d.total;
        std::string bytes = BuildZqvMovie(header, d.frames);
        bytes.resize(bytes.size() - d.cut);
        walk = Walk(bytes);
        EXPECT_EQ(walk.end, d.end) << d.what;
        EXPECT_EQ(walk.chunks.size(), d.chunks) << d.what;
    }
}

TEST(MovieReaderTest, ReadsAheadInChunksAndEndsShortFiles) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "oathvale_reader_100k.bin";
    std::string bytes(100 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    CMovieReader reader;
    ASSERT_EQ(reader.OpenFile(path.string().c_str(), 64, 8192, 0), 0);
    std::string got(bytes.size(), '\0');
    EXPECT_EQ(reader.Read(got.data(), 1000), 0);
    size_t delivered = 0;
    // Asks for exactly the rest of the file. Reaching the end is reported along with the data, so
    // kMovieDataEnd does not mean that nothing was delivered.
    EXPECT_EQ(reader.Read(got.data() + 1000, bytes.size() - 1000, &delivered), kMovieDataEnd);
    EXPECT_EQ(delivered, bytes.size() - 1000);
    EXPECT_EQ(got, bytes);
    // 102400 / 8192 = 12.5, so there are 12 full chunks and a last one of 4096 bytes.
    EXPECT_EQ(reader.ChunksRead(), 13);
    EXPECT_EQ(reader.LastChunkBytes(), 4096u);
    reader.Close();
    // The file has 100 KB, so a start at 200 KB lies past its end; it is refused on opening, as is
    // a negative one.
    EXPECT_EQ(reader.OpenFile(path.string().c_str(), 4, 1024, 200 * 1024), kMovieBadOffset);
    EXPECT_EQ(reader.OpenFile(path.string().c_str(), 4, 1024, -1), kMovieBadOffset);
    EXPECT_EQ(reader.OpenFile("/nonexistent/movie.zqv", 4, 1024, 0), kMovieCannotOpen);
    // Data paths keep their case and separators as the data names them.
    std::string upper = path.string();
    // Only the file name is changed, not its directories. The file on disk is in lower case, so
    // the open below has to find it without regard to case.
    for (size_t i = upper.rfind('/') + 1; i < upper.size(); ++i)
        upper[i] = char(std::toupper(static_cast<unsigned char>(upper[i])));
    EXPECT_EQ(reader.OpenFile(upper.c_str(), 4, 1024, 0), 0);
    reader.Close();
    // A stream said to hold more than it does ends where it ends.
    std::FILE* stream = std::fopen(path.string().c_str(), "rb");
    ASSERT_EQ(reader.OpenStream(stream, 500000, 4, 1024), 0);
    std::string all(200 * 1024, '\0');
    // Asks for 200 KB of a stream announced as 500000 bytes; the count delivered is the real
    // 102400.
    EXPECT_EQ(reader.Read(all.data(), all.size(), &delivered), kMovieDataEnd);
    EXPECT_EQ(delivered, bytes.size());
    reader.Close();
    std::fclose(stream);
    std::filesystem::remove(path);
}

// Close has to return at once on a reader that was never opened and after each failed open, as
// there is no reading thread to wait for. It may also be called repeatedly.
TEST(MovieReaderTest, CloseNeverWaitsForAThreadThatDidNotStart) {
    CMovieReader reader;
    reader.Close();
    EXPECT_EQ(reader.OpenStream(nullptr, 10, 4, 1024), kMovieCannotOpen);
    reader.Close();
    EXPECT_EQ(reader.OpenMovieStream(nullptr, CMovieOptions{}), kMovieCannotOpen);
    EXPECT_EQ(reader.SetPriority(3), kMovieBadPriority);
    // A priority can be set with no movie open; 3 is out of range, -2 is accepted.
    EXPECT_EQ(reader.SetPriority(-2), 0);
}

} // namespace

} // namespace movie_format_test
