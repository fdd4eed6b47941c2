/*
 * Writes saves, reads them back and parses hand-made archive text, checking the exact bytes as
 * well as the refusal of bad input. A save goes through BeginSave, BeginSection, the value calls
 * and Close; until Close it exists under temporary names, so a failure leaves the previous save
 * alone. Reading goes the other way: ReadSaveHeader fills the header returned by GetSaveHeader and
 * leaves its reader behind GetCurrentArchive. Writer, current reader and hooks are global state,
 * which the fixture sets up and clears for each test.
 */
#include "data_roots.h"

#include "foundation/archive.h"
#include "foundation/platform_hooks.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A fixed clock makes the written bytes repeatable. The seven fields appear in this order in the
// UTC line, and reading gives them back by index: m_Utc[3] is 2026 and m_Utc[6] is 9.
CUtcTime FixedTime() {
    return CUtcTime{1, 14, 12, 2026, 6, 55, 9};
}

class FakeThumbnail : public CSaveThumbnail {
public:
    explicit FakeThumbnail(bool works = true) : m_Works(works) {}
    // With m_Works false the && stops before the write, so the file gets no bytes and the caller
    // sees a failure.
    bool WriteTga(CVirtualFile& file) const override { return m_Works && file.Write("TGA!", 4); }

private:
    bool m_Works;
};

// The loader is a free function without state of its own, so the path it was given is kept here
// for the test to compare.
std::string g_LoadedPath;
std::unique_ptr<CSaveThumbnail> LoadFake(const char* path) {
    g_LoadedPath = path;
    return std::make_unique<FakeThumbnail>();
}

class ArchiveTest : public DataRootsTest {
protected:
    void SetUp() override {
        DataRootsTest::SetUp();
        SetUtcTimeHook(FixedTime);
        m_Root = AddRoot("install");
        // Just player 1 gets a folder. The tests that use player 2 depend on USER02 being absent.
        std::filesystem::create_directories(m_Root + "/Profiles/USER01");
    }
    void TearDown() override {
        // A test stopped by a failed ASSERT may leave a save open. It is dropped here, before the
        // base class tears down the data roots, so that the next test starts with a closed writer.
        CArchiveWriter::CloseIfOpen();
        ReleaseSaveReader();
        SetUtcTimeHook(nullptr);
        SetSaveThumbnailLoader(nullptr);
        DataRootsTest::TearDown();
    }
    std::vector<std::string> Folder() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Root + "/Profiles/USER01")) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives names in no defined order, so they are sorted before a test
        // compares the list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A complete save of slot 3 with the interpreter's header keys.
    bool Save(char kind, bool autosave, unsigned quest) {
        FakeThumbnail thumbnail;
        // The chain stops at the first failure, and true means that Close succeeded too. Side,
        // Quest and Chapt are the keys that ReadSaveHeader turns into m_Side, m_Quest and
        // m_Chapter; the quest number varies so that a test can tell which save it has read.
        return BeginSave("Profiles\\", 1, 3, kind, &thumbnail, autosave) &&
               CArchiveWriter::BeginSection("Int") && CArchiveWriter::WriteUInt("Side", 1) &&
               CArchiveWriter::WriteUInt("Quest", quest) && CArchiveWriter::WriteUInt("Chapt", 2) &&
               CArchiveWriter::Close();
    }
    std::string m_Root;
};

TEST_F(ArchiveTest, SaveNames) {
    struct Case {
        const char* profiles;
        unsigned player;
        unsigned slot;
        char kind;
        bool autosave;
        const char* path;
    };
    // A separator is added after the profiles part when it lacks one, but not after an empty part.
    // Player and slot are padded to two digits, so 1 gives USER01 and 3 gives G03. An autosave has
    // AUTO in place of the letter G and the slot, and the kind letter keeps the case it was given
    // in.
    const Case cases[] = {
        {"Profiles\\", 1, 3, 'C', false, "Profiles\\USER01\\G03C.SAV"},
        {"Profiles", 1, 3, 'C', false, "Profiles\\USER01\\G03C.SAV"},
        {"Profiles\\", 1, 3, 'C', true, "Profiles\\USER01\\AUTOC.SAV"},
        {"", 12, 10, 'p', false, "USER12\\G10p.SAV"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeSavePath(c.profiles, c.player, c.slot, c.kind, c.autosave), c.path);
    }
}

TEST_F(ArchiveTest, WrittenSaveHasExactBytesAndThumbnail) {
    FakeThumbnail thumbnail;
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', &thumbnail, false));
    EXPECT_TRUE(CArchiveWriter::IsOpen());
    EXPECT_TRUE(CArchiveWriter::BeginSection("Adv"));
    EXPECT_TRUE(CArchiveWriter::BeginBlock());
    EXPECT_TRUE(CArchiveWriter::WriteUInt("Key", 5));
    EXPECT_TRUE(CArchiveWriter::EndBlock());
    EXPECT_TRUE(CArchiveWriter::WriteInt4("Pos", -1, 2, -3, 4));
    EXPECT_TRUE(CArchiveWriter::WriteUIntString("Name", 7, "un nom"));
    EXPECT_TRUE(CArchiveWriter::WriteUIntBool("Flag", 8, false));
    EXPECT_TRUE(CArchiveWriter::WriteBool("On", true));
    EXPECT_TRUE(CArchiveWriter::WriteUInt3("Three", 1, 2, 3));
    // Both files carry the .tmp ending until Close succeeds, so an older save under the final
    // names stays whole while the new one is being written.
    EXPECT_EQ(Folder(), (std::vector<std::string>{"G03C.SAV.tmp", "G03C.tga.tmp"}));
    ASSERT_TRUE(CArchiveWriter::Close());
    EXPECT_FALSE(CArchiveWriter::IsOpen());
    // The whole file is compared, so blank lines, tabs and CR LF ends count as part of the format.
    // In a section a line is the indent, the key, two tabs and the value; BeginBlock deepens the
    // indent from four blanks to eight and EndBlock takes it back.
    EXPECT_EQ(GetFile(m_Root + "/Profiles/USER01/G03C.SAV"),
              "TOC_ARC_FILE\r\n\r\n[HEAD]\r\n\r\n"
              "    VERSION\t4\r\n    REVISION\t56\r\n    UTC\t\t1 14 12 2026 6 55 9\r\n"
              "    USER\t1\r\n    SLOT\t3\r\n"
              "\r\n[Adv]\r\n\r\n"
              "\r\n    {\r\n        Key\t\t5\r\n    }\r\n"
              "    Pos\t\t-1 2 -3 4\r\n    Name\t\t7 \"un nom\"\r\n    Flag\t\t8 false\r\n"
              "    On\t\ttrue\r\n    Three\t\t1 2 3\r\n");
    EXPECT_EQ(GetFile(m_Root + "/Profiles/USER01/G03C.tga"), "TGA!");
    EXPECT_EQ(Folder(), (std::vector<std::string>{"G03C.SAV", "G03C.tga"}));

    // The slot argument of an autosave is not written: the header has no SLOT line, and the reader
    // relies on that to accept an autosave without one.
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 0, 'C', &thumbnail, true));
    ASSERT_TRUE(CArchiveWriter::Close());
    std::string autosave = GetFile(m_Root + "/Profiles/USER01/AUTOC.SAV");
    EXPECT_EQ(autosave.find("SLOT"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_Root + "/Profiles/USER01/AUTOC.tga"));
}

TEST_F(ArchiveTest, KindLetters) {
    ASSERT_TRUE(Save('C', false, 5));
    EXPECT_TRUE(SaveExists("Profiles\\", 1, 3, 'c', false));
    EXPECT_TRUE(SaveExists("Profiles\\", 1, 3, 'C', false));
    EXPECT_FALSE(SaveExists("Profiles\\", 1, 3, 'p', false));
    EXPECT_FALSE(SaveExists("Profiles\\", 1, 4, 'c', false));
    EXPECT_FALSE(SaveExists("Profiles\\", 2, 3, 'c', false));
    EXPECT_FALSE(SaveExists("Profiles\\", 1, 3, 'X', false));
    FakeThumbnail thumbnail;
    EXPECT_FALSE(BeginSave("Profiles\\", 1, 3, 'X', &thumbnail, false));
    EXPECT_FALSE(CArchiveWriter::IsOpen());
    // Saving again under the other case replaces the same file.
    ASSERT_TRUE(Save('c', false, 6));
    EXPECT_EQ(Folder(), (std::vector<std::string>{"G03C.SAV", "G03C.tga"}));
    ASSERT_TRUE(ReadSaveHeader("Profiles\\", 1, 3, 'C', false));
    EXPECT_EQ(GetSaveHeader().m_Quest, 6u);
}

TEST_F(ArchiveTest, FailedSaveKeepsThePreviousOne) {
    ASSERT_TRUE(Save('P', false, 1));
    std::string before = GetFile(m_Root + "/Profiles/USER01/G03P.SAV");

    // A value the format cannot hold fails the save.
    FakeThumbnail thumbnail;
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'P', &thumbnail, false));
    // The refusal sticks to the save: the next write fails although its own key and value are
    // fine, and Close then removes the temporary files instead of putting them in place.
    EXPECT_FALSE(CArchiveWriter::WriteString("Name", "say \"hi\""));
    EXPECT_FALSE(CArchiveWriter::WriteUInt("Later", 1));
    EXPECT_FALSE(CArchiveWriter::Close());
    EXPECT_EQ(GetFile(m_Root + "/Profiles/USER01/G03P.SAV"), before);
    EXPECT_EQ(Folder(), (std::vector<std::string>{"G03P.SAV", "G03P.tga"}));

    // A thumbnail that cannot be written leaves nothing open.
    FakeThumbnail broken(false);
    // BeginSave writes the thumbnail itself, so this failure shows at once. The writer is then
    // closed, and a later value call returns false.
    EXPECT_FALSE(BeginSave("Profiles\\", 1, 3, 'P', &broken, false));
    EXPECT_FALSE(CArchiveWriter::IsOpen());
    EXPECT_FALSE(CArchiveWriter::WriteUInt("Key", 1));
    EXPECT_EQ(Folder(), (std::vector<std::string>{"G03P.SAV", "G03P.tga"}));

    // A save never closed is abandoned.
    ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'P', &thumbnail, false));
    // Unlike Close, this throws the temporary files away, even though no write has failed.
    CArchiveWriter::CloseIfOpen();
    EXPECT_EQ(GetFile(m_Root + "/Profiles/USER01/G03P.SAV"), before);
    EXPECT_EQ(Folder(), (std::vector<std::string>{"G03P.SAV", "G03P.tga"}));

    // No player folder: nothing to write into.
    EXPECT_FALSE(BeginSave("Profiles\\", 2, 3, 'P', &thumbnail, false));
    EXPECT_FALSE(CArchiveWriter::Close());
}

TEST_F(ArchiveTest, TextsAndKeysTheFormatCannotHoldAreRefused) {
    FakeThumbnail thumbnail;
    struct Case {
        const char* what;
        bool (*write)();
    };
    // Each lambda captures nothing and so converts to a plain function pointer, which lets one
    // table hold different writer calls. The key rules differ by place: blanks at the end are
    // padding and allowed, but "I D  " still has a blank inside and is refused, as are a leading
    // blank and a key of blanks alone.
    const Case cases[] = {
        {"quote", [] { return CArchiveWriter::WriteString("Name", "a\"b"); }},
        {"line break", [] { return CArchiveWriter::WriteString("Name", "a\nb"); }},
        {"comment mark", [] { return CArchiveWriter::WriteUIntString("Name", 1, "a//b"); }},
        {"null text", [] { return CArchiveWriter::WriteString("Name", nullptr); }},
        {"blank in key", [] { return CArchiveWriter::WriteUInt("Two words", 1); }},
        {"blank in padded key", [] { return CArchiveWriter::WriteUInt("I D  ", 1); }},
        {"leading blank", [] { return CArchiveWriter::WriteUInt(" ID", 1); }},
        {"blanks only", [] { return CArchiveWriter::WriteUInt("   ", 1); }},
        {"empty key", [] { return CArchiveWriter::WriteUInt("", 1); }},
        {"brace key", [] { return CArchiveWriter::WriteUInt("{", 1); }},
        {"section bracket", [] { return CArchiveWriter::BeginSection("a]b"); }},
    };
    for (const Case& c : cases) {
        // A refused value fails the whole save, so each row needs a save of its own.
        ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'P', &thumbnail, false)) << c.what;
        EXPECT_FALSE(c.write()) << c.what;
        EXPECT_FALSE(CArchiveWriter::Close()) << c.what;
    }
    EXPECT_TRUE(Folder().empty());
    // Letters above 0x7F and the apostrophe are allowed, so the check must not reject text merely
    // for being outside ASCII.
    EXPECT_TRUE(CArchiveWriter::CanHoldText("caf\xe9 \xe0 l'aube"));
}

// Writers pad keys so that a block's values line up; the reader takes the first word.
TEST_F(ArchiveTest, PaddedKeysAreWrittenAsGivenAndReadByTheirWord) {
    struct Case {
        const char* key;
        const char* word;
        const char* line;
    };
    // The writer adds its two tabs after the key exactly as given, padding included, so "Sub\t"
    // ends up with three tabs before the value.
    const Case cases[] = {
        {"ID   ", "ID", "    ID   \t\t12\r\n"},
        {"Class ", "Class", "    Class \t\t12\r\n"},
        {"Done", "Done", "    Done\t\t12\r\n"},
        {"Sub\t", "Sub", "    Sub\t\t\t12\r\n"},
    };
    for (const Case& c : cases) {
        FakeThumbnail thumbnail;
        ASSERT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', &thumbnail, false)) << c.key;
        ASSERT_TRUE(CArchiveWriter::BeginSection("Adv"));
        ASSERT_TRUE(CArchiveWriter::WriteUInt(c.key, 12)) << c.key;
        ASSERT_TRUE(CArchiveWriter::Close()) << c.key;
        std::string text = GetFile(m_Root + "/Profiles/USER01/G03C.SAV");
        // Cutting the text at "[Adv]" leaves the header out of the comparison; what remains must
        // match to the last byte.
        EXPECT_EQ(text.substr(text.find("[Adv]")), std::string("[Adv]\r\n\r\n") + c.line) << c.key;

        CArchiveReader reader;
        reader.SetContent(text.c_str());
        ASSERT_TRUE(reader.FindSection("Adv"));
        CString key;
        CString value;
        bool end = true;
        ASSERT_TRUE(reader.NextKey(key, value, end)) << c.key;
        EXPECT_EQ(key, c.word);
        EXPECT_EQ(value, "12");
        CKeywordArg values[1];
        int count = 0;
        ASSERT_TRUE(reader.ReadValues("Adv", c.word, "u", values, count)) << c.key;
        EXPECT_EQ(values[0].m_UInt, 12u);
        // The padding is no part of the key read back.
        EXPECT_EQ(reader.FindKey(c.key, value), std::strcmp(c.key, c.word) == 0) << c.key;
    }
}

// The tests depend on this layout: two plain keys, an object with an ID and an inner block, an
// object without an ID, a key behind both blocks, and then a second section.
const char kArchive[] = "TOC_ARC_FILE\r\n\r\n[HEAD]\r\n\r\n    VERSION\t4\r\n"
                        "[Adv]\r\n"
                        "    First\t\t1\r\n    Second\t\t-2 \"deux mots\" true\r\n"
                        "    {\r\n        Class\t\t\"Door\"\r\n        ID   \t\t12\r\n"
                        "        {\r\n            Inner\t\t1\r\n        }\r\n"
                        "        Open\t\tfalse\r\n    }\r\n"
                        "    {\r\n        Class\t\t\"Perso\"\r\n    }\r\n"
                        "    Last\t\t3\r\n"
                        "[Int]\r\n    Side\t\t1\r\n";

TEST_F(ArchiveTest, KeysAreFoundInAnyOrder) {
    CArchiveReader reader;
    reader.SetContent(kArchive);
    ASSERT_TRUE(reader.CheckHeader());
    ASSERT_TRUE(reader.FindSection("Adv"));
    CString value;
    // Second is asked for before First although it stands after it, so each search has to start at
    // the top of the section and not where the last one ended.
    ASSERT_TRUE(reader.FindKey("Second", value));
    EXPECT_EQ(value, "-2 \"deux mots\" true");
    ASSERT_TRUE(reader.FindKey("First", value));
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(reader.FindKey("Last", value)); // beyond a nested block
    // Side does exist, but in [Int]; a search must not run on into the next section.
    EXPECT_FALSE(reader.FindKey("Side", value));
    CKeywordArg values[3];
    int count = 0;
    // One letter stands for each value: d for a signed number, s for a quoted string, b for true
    // or false, which arrives in m_Int as 1 or 0.
    ASSERT_TRUE(reader.FindKeyValues("Second", "dsb", values, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values[0].m_Int, -2);
    EXPECT_STREQ(values[1].m_pString, "deux mots");
    EXPECT_EQ(values[2].m_Int, 1);
    // The string has to be compared before this call, and the type letters are the same as in the
    // parse, since they tell which values are strings.
    CArchiveReader::FreeValues(values, "dsb");
    ASSERT_TRUE(reader.ReadValues("Int", "Side", "u", values, count));
    EXPECT_EQ(values[0].m_UInt, 1u);
    // The reader now stands in [Int]. With true the search goes on from there and cannot reach
    // [Adv], which lies behind it; with false it starts again from the top. Section names are
    // matched with their case.
    EXPECT_FALSE(reader.FindSection("Adv", true));
    EXPECT_TRUE(reader.FindSection("Adv", false));
    EXPECT_FALSE(reader.FindSection("adv", false));
}

TEST_F(ArchiveTest, ObjectsAndBlocksInFileOrder) {
    CArchiveReader reader;
    reader.SetContent(kArchive);
    ASSERT_TRUE(reader.FindSection("Adv"));
    CString className;
    unsigned id = 0;
    ASSERT_TRUE(reader.NextObject(true, className, id));
    EXPECT_EQ(className, "Door");
    EXPECT_EQ(id, 12u);
    CString key;
    CString value;
    bool end = false;
    std::vector<std::string> keys;
    while (reader.NextKey(key, value, end) && !end) keys.emplace_back(key.c_str());
    // NextObject has already read Class and ID, yet NextKey lists them again, so looking at an
    // object does not use up its keys. Inner is not in the list because nested blocks are stepped
    // over. The end flag marks the closing brace of the block.
    EXPECT_TRUE(end);
    EXPECT_EQ(keys, (std::vector<std::string>{"Class", "ID", "Open"}));
    EXPECT_FALSE(reader.NextObject(true, className, id)); // the second object has no ID
    // The failed NextObject does not block the way: SkipBlock still gets past the second object,
    // and the next key is the one after it.
    ASSERT_TRUE(reader.SkipBlock());
    ASSERT_TRUE(reader.NextKey(key, value, end));
    EXPECT_EQ(key, "Last");
    EXPECT_FALSE(reader.NextKey(key, value, end)); // the next section
    EXPECT_FALSE(reader.SkipBlock());
}

TEST_F(ArchiveTest, ParseValuesCases) {
    struct Case {
        const char* text;
        const char* types;
        bool ok;
        int count;
    };
    // Surplus text is ignored, so "5 6" read as "u" succeeds, but too few values fail with count 0
    // even when the first one was good. The number rows sit on the limits: 4294967295 is the
    // largest unsigned value and one more is refused. Twenty nines exceed 64 bits as well, so the
    // overflow has to be caught while the digits are being read.
    const Case cases[] = {
        {"12 \"a b\"", "us", true, 2},
        {"", "", true, 0},
        {"", "u", false, 0},
        {"5", "", true, 0},
        {"5 6", "u", true, 1},
        {"5", "uu", false, 0},
        {"true false", "bb", true, 2},
        {"yes", "b", false, 0},
        {"-7", "d", true, 1},
        {"-7", "u", false, 0},
        {"x1", "d", false, 0},
        {"-", "d", false, 0},
        {"4294967295", "u", true, 1},
        {"4294967296", "u", false, 0},
        {"99999999999999999999", "u", false, 0},
        {"2147483647 -2147483648", "dd", true, 2},
        {"2147483648", "d", false, 0},
        {"\"\"", "s", true, 1},
        {"unquoted", "s", false, 0},
        {"\"open", "s", false, 0},
        {"\"a\" \"b", "ss", false, 0},
        {"1", "z", false, 0},
    };
    for (const Case& c : cases) {
        CKeywordArg values[4];
        // Starting at -1 shows that the count is set to 0 on failure and not just left alone.
        int count = -1;
        EXPECT_EQ(CArchiveReader::ParseValues(c.text, c.types, values, count), c.ok)
            << c.text << " " << c.types;
        EXPECT_EQ(count, c.count) << c.text << " " << c.types;
        // This runs after failed parses too. In the row with a good string followed by an open
        // one, the values must still be fit to free.
        CArchiveReader::FreeValues(values, c.types);
    }
    CKeywordArg values[2];
    int count = 0;
    ASSERT_TRUE(CArchiveReader::ParseValues("4294967295 -2147483648", "ud", values, count));
    EXPECT_EQ(values[0].m_UInt, 4294967295u);
    // 2147483648 does not fit an int, so the smallest value is spelled as a subtraction.
    EXPECT_EQ(values[1].m_Int, -2147483647 - 1);
}

TEST_F(ArchiveTest, HeaderOfASaveAndOfAnAutosave) {
    // Both saves name slot 3, but the autosave goes to AUTOC.SAV, so neither replaces the other.
    // Quests 4 and 5 tell them apart below.
    ASSERT_TRUE(Save('C', false, 4));
    ASSERT_TRUE(Save('C', true, 5));
    ASSERT_TRUE(ReadSaveHeader("Profiles\\", 1, 3, 'c', false));
    const CSaveHeader& header = GetSaveHeader();
    EXPECT_EQ(header.m_Version, 4u);
    EXPECT_EQ(header.m_Revision, 56u);
    EXPECT_EQ(header.m_Player, 1u);
    EXPECT_EQ(header.m_Slot, 3u);
    EXPECT_EQ(header.m_Utc[3], 2026u);
    EXPECT_EQ(header.m_Utc[6], 9u);
    EXPECT_EQ(header.m_Side, 1u);
    EXPECT_EQ(header.m_Quest, 4u);
    EXPECT_EQ(header.m_Chapter, 2u);
    EXPECT_NE(header.m_Date[0], 0);
    EXPECT_NE(header.m_Time[0], 0);
    ASSERT_NE(GetCurrentArchive(), nullptr);
    CString value;
    EXPECT_TRUE(GetCurrentArchive()->FindKey("Quest", value)); // positioned in "Int"

    SetSaveThumbnailLoader(LoadFake);
    EXPECT_NE(LoadSaveThumbnail(), nullptr);
    // The loader gets the path without an extension, and with the kind letter as the caller of
    // ReadSaveHeader gave it, here a small c.
    EXPECT_EQ(g_LoadedPath, "Profiles\\USER01\\G03c");

    ASSERT_TRUE(ReadSaveHeader("Profiles\\", 1, 0, 'C', true));
    // The file has no SLOT line, so the slot comes from this constant and not from the 0 passed
    // in.
    EXPECT_EQ(GetSaveHeader().m_Slot, kAutosaveSlot);
    EXPECT_EQ(GetSaveHeader().m_Quest, 5u);
    // A failed read also drops the reader of the earlier successful one, so GetCurrentArchive
    // cannot return an archive that does not belong to the last request.
    EXPECT_FALSE(ReadSaveHeader("Profiles\\", 1, 9, 'C', false));
    EXPECT_EQ(GetCurrentArchive(), nullptr);
}

TEST_F(ArchiveTest, IncompleteHeadersFail) {
    // The text ends while still inside [HEAD], so a row can append a SLOT line before the [Int]
    // section follows.
    const std::string head = "TOC_ARC_FILE\r\n\r\n[HEAD]\r\n\r\n    VERSION\t4\r\n"
                             "    UTC\t\t1 2 3 4 5 6 7\r\n    USER\t1\r\n";
    const std::string interpreter = "\r\n[Int]\r\n\r\n    Side\t\t0\r\n    Quest\t\t1\r\n"
                                    "    Chapt\t\t1\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool autosave;
        bool ok;
    };
    const Case cases[] = {
        {"autosave without SLOT", head + interpreter, true, true},
        {"save without SLOT", head + interpreter, false, false},
        {"save with SLOT", head + "    SLOT\t3\r\n" + interpreter, false, true},
        {"without Int", head + "    SLOT\t3\r\n", false, false},
        {"short UTC",
         "TOC_ARC_FILE\r\n[HEAD]\r\n    VERSION\t4\r\n    UTC\t\t1 2 3\r\n"
         "    USER\t1\r\n" +
             interpreter,
         true, false},
        {"not an archive", "SOMETHING\r\n" + head.substr(14) + interpreter, true, false},
        {"value too large", head + "    SLOT\t4294967296\r\n" + interpreter, false, false},
    };
    for (const Case& c : cases) {
        std::string name = c.autosave ? "AUTOC.SAV" : "G03C.SAV";
        PutFile(m_Root + "/Profiles/USER01/" + name, c.text);
        EXPECT_EQ(ReadSaveHeader("Profiles\\", 1, 3, 'C', c.autosave), c.ok) << c.what;
        EXPECT_EQ(GetCurrentArchive() != nullptr, c.ok) << c.what;
    }
}

} // namespace
