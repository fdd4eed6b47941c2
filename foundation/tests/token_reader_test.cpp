/*
 * Checks the reader that walks a text word by word across its lines, drops comments and keeps only
 * the leading letters, digits and underscores of each word. All calls move one shared position, so
 * the calls in a test must follow the order of the words in its text. The end of the file is known
 * only after a read has found no further word. An empty result does not prove the end, because a
 * word such as "(x)" also gives an empty value.
 */
#include "data_roots.h"

#include "foundation/errors.h"
#include "foundation/token_reader.h"
#include "recorded_warnings.h"

#include <string>
#include <vector>

namespace {

class TokenReaderTest : public DataRootsTest {
protected:
    void SetUp() override {
        DataRootsTest::SetUp();
        g_Warnings.clear();
        SetWarningBoxHook(RecordWarning);
    }
    void TearDown() override {
        SetWarningBoxHook(nullptr);
        DataRootsTest::TearDown();
    }
};

std::vector<std::string> AllWords(CTokenReader& reader) {
    std::vector<std::string> words;
    // The end is tested after the read and not by an empty word, since "-5" and "(x)" give empty
    // words in the middle of a text.
    for (;;) {
        CString word = reader.NextWord();
        if (reader.IsEOF()) break;
        words.emplace_back(word.c_str());
    }
    return words;
}

TEST_F(TokenReaderTest, WordsAcrossLinesTakeTheirLeadingValue) {
    CTokenReader reader;
    // A value stops at the first character that cannot belong to it: "12ab-c" gives "12ab" and
    // "__a.b" gives "__a". The 7 stands in a comment and is not seen.
    reader.SetContent("  MAIN fond_1 // a comment 7\r\n\r\n\t-5 (x) 12ab-c\n__a.b\ttrailing");
    EXPECT_EQ(AllWords(reader),
              (std::vector<std::string>{"MAIN", "fond_1", "", "", "12ab", "__a", "trailing"}));
    EXPECT_TRUE(reader.IsEOF());
    EXPECT_TRUE(reader.NextWord().IsEmpty());
    EXPECT_TRUE(reader.IsEOF());
}

TEST_F(TokenReaderTest, LineEndIsSeenAfterTheLastWordOfALine) {
    CTokenReader reader;
    reader.SetContent("a b\nc\n");
    std::vector<bool> ends;
    for (int i = 0; i < 3; ++i) {
        reader.NextWord();
        // Asked after each word: b and c are the last words on their lines, a is not.
        ends.push_back(reader.AtLineEnd());
    }
    EXPECT_EQ(ends, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(reader.GetLineNumber(), 2);
}

TEST_F(TokenReaderTest, ReadersOfValues) {
    CTokenReader reader;
    // NextWord(true) drops the first character, so "Vx" gives "x". For ReadBool only 1, True and
    // Vrai are true here; the spelling in small letters is false, and so is 2.
    reader.SetContent("Vx abc 1 True Vrai true vrai 2 key 42 -7 99999999999999 x 8");
    EXPECT_EQ(reader.NextWord(true), CString("x"));
    EXPECT_EQ(reader.NextWord(true), CString("bc"));
    const bool expected[] = {true, true, true, false, false, false};
    for (bool value : expected) EXPECT_EQ(reader.ReadBool(), value);
    // With true, ReadInt first passes over one word, here "key", and then reads 42. ReadWord(true)
    // below skips "x" in the same way.
    EXPECT_EQ(reader.ReadInt(true), 42);
    EXPECT_EQ(reader.ReadInt(), 0); // "-7": the minus sign is not part of a value
    // A number too large for an int is held at the largest int instead of wrapping.
    EXPECT_EQ(reader.ReadInt(), 2147483647);
    EXPECT_EQ(reader.ReadWord(true), CString("8"));
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_TRUE(reader.IsEOF());
}

TEST_F(TokenReaderTest, DroppingTheFirstCharacterOfAShortValueGivesNothing) {
    CTokenReader reader;
    // "a" has nothing left once its first character is dropped, and "-" has an empty value to
    // begin with.
    reader.SetContent("a - bc");
    EXPECT_EQ(reader.NextWord(true), CString(""));
    EXPECT_EQ(reader.NextWord(true), CString(""));
    EXPECT_EQ(reader.NextWord(true), CString("c"));
}

TEST_F(TokenReaderTest, OverLongWordsAndLinesAreCutWithAWarningNamingFileAndLine) {
    const std::string root = AddRoot("data");
    const std::string word(300, 'w');
    const std::string line = "x " + std::string(1100, 'y');
    PutFile(root + "/Long.txt", "first\n" + word + " next\n" + line + "\n");
    CTokenReader reader("long.txt");
    EXPECT_EQ(reader.NextWord(), CString("first"));
    // The word of 300 characters is cut to kMaxValue, and its remainder is dropped, so the read
    // after it gives "next".
    EXPECT_EQ(reader.NextWord().GetLength(), CTokenReader::kMaxValue);
    ASSERT_EQ(g_Warnings.size(), 1u);
    EXPECT_NE(g_Warnings[0].find("long.txt"), std::string::npos) << g_Warnings[0];
    EXPECT_NE(g_Warnings[0].find("[ligne 2]"), std::string::npos) << g_Warnings[0];
    EXPECT_EQ(reader.NextWord(), CString("next"));
    EXPECT_EQ(reader.NextWord(), CString("x"));
    // The line is cut at 1023 characters first, so the word left holds 1021 of them.
    EXPECT_EQ(reader.NextWord().GetLength(), CTokenReader::kMaxValue);
    ASSERT_EQ(g_Warnings.size(), 3u);
    EXPECT_NE(g_Warnings[1].find("[ligne 3]"), std::string::npos) << g_Warnings[1];
    EXPECT_TRUE(reader.NextWord().IsEmpty());
    EXPECT_TRUE(reader.IsEOF());
}

TEST_F(TokenReaderTest, AMissingFileReadsAsEndOfFile) {
    AddRoot("data");
    CTokenReader reader("absent.txt");
    // Constructing the reader with the name of an absent file does not yet report the end; the
    // first read finds nothing, gives 0 and sets it.
    EXPECT_FALSE(reader.IsEOF());
    EXPECT_EQ(reader.ReadInt(), 0);
    EXPECT_TRUE(reader.IsEOF());
}

} // namespace
