/*
 * Checks how errors, warnings and debug output are formatted and handed on. The fixture installs
 * hooks that record each text in two global lists, and the tests compare those lists with what
 * they sent. Errors travel as exceptions instead, and the latest formatted message can also be
 * read back from a shared buffer.
 */
#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_Boxes;
std::vector<std::string> g_Lines;

class Reporting : public ::testing::Test {
protected:
    void SetUp() override {
        g_Boxes.clear();
        g_Lines.clear();
        // The plus sign turns the lambda into a plain function pointer, which cannot capture
        // anything; that is why the recorded texts live in globals.
        SetWarningBoxHook(+[](const char* text) { g_Boxes.emplace_back(text); });
        SetDebugSink(+[](const char* text) { g_Lines.emplace_back(text); });
    }
    void TearDown() override {
        SetWarningBoxHook(nullptr);
        SetDebugSink(nullptr);
    }
};

TEST_F(Reporting, ThrowErrorThrowsADomainErrorWithTheFormattedText) {
    try {
        ThrowError("CDecMan::ExitToZI():\nZI destination (#%d) inexistante...", 12);
        FAIL();
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "CDecMan::ExitToZI():\nZI destination (#12) inexistante...");
        EXPECT_STREQ(GetMessageBuffer(), error.what());
    }
}

TEST_F(Reporting, LongTextsAreKeptWhole) {
    const std::string long_(3000, 'z');
    try {
        ThrowError("%s,\n\n[ligne %u]: %s", "file.snr", 7u, long_.c_str());
    } catch (const std::domain_error& error) {
        EXPECT_EQ(std::string(error.what()), "file.snr,\n\n[ligne 7]: " + long_);
    }
    WarningMessage("%s", long_.c_str());
    EXPECT_EQ(g_Boxes.back(), long_);
}

TEST_F(Reporting, WarningsShowTheirTextAsFormattedOneBoxEach) {
    // The argument itself contains a percent sign. If the finished text were used as a format
    // string again, "%_d" would be interpreted and the name garbled.
    WarningMessage("File %s missing", "50%_done.tga");
    WarningMessage("second");
    EXPECT_EQ(g_Boxes, (std::vector<std::string>{"File 50%_done.tga missing", "second"}));
    EXPECT_STREQ(GetMessageBuffer(), "second");
}

TEST_F(Reporting, TheDebugStreamHandsOnWholeLines) {
    DebugStream() << "abc" << std::flush;
    EXPECT_TRUE(g_Lines.empty()); // a flush alone hands on nothing
    // The unfinished "abc" from the earlier statement is completed here, so separate calls have to
    // write into the same buffer.
    DebugStream() << "\n" << 42 << " more\n";
    EXPECT_EQ(g_Lines, (std::vector<std::string>{"abc\n", "42 more\n"}));
}

TEST_F(Reporting, TheDebugStreamCutsOverlongLinesIntoPieces) {
    CDebugStreamBuf buffer;
    std::ostream stream(&buffer);
    // A full buffer is handed on without a line feed; the ten characters left over follow with
    // theirs as a second piece.
    stream << std::string(CDebugStreamBuf::kSize + 10, 'q') << '\n';
    ASSERT_EQ(g_Lines.size(), 2u);
    EXPECT_EQ(g_Lines[0].size(), static_cast<size_t>(CDebugStreamBuf::kSize));
    EXPECT_EQ(g_Lines[1], std::string(10, 'q') + "\n");
    stream << "tail";
    // "tail" has no line feed, so it stays in the buffer until it is flushed explicitly.
    buffer.FlushLine(); // the end of the stream
    EXPECT_EQ(g_Lines.back(), "tail");
}

} // namespace
