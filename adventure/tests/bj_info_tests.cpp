/*
 * Turns a BJInfo record into save text and reads it back. The fixture writes the record inside a
 * GBase section of a save file under a temporary root, then reopens that file through the archive
 * reader, so writing and reading are checked against each other as well as against literal text.
 * Save has to run before Restore, which opens the file Save left behind. The other two tests need
 * no file: one checks the conversion to thousandths alone, the other feeds the reader a
 * hand-written archive with most keys left out.
 */
#include "adventure/bj_info.h"
#include "adventure_test_util.h"
#include "foundation/archive.h"
#include "foundation/virtual_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes one record through the real save writer and reads the file back.
class BJInfoTest : public ::testing::Test {
protected:
    // The text of the record's block.
    std::string Save(const BJInfo& info) {
        // The arguments 1, 3 and 'C' show up in the path as USER01 and G03C.SAV, which the stream
        // below and Restore spell out, so all three places change together. The checks are EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(BeginSave("Profiles\\", 1, 3, 'C', nullptr, false));
        EXPECT_TRUE(CArchiveWriter::BeginSection("GBase"));
        EXPECT_TRUE(info.Save());
        EXPECT_TRUE(CArchiveWriter::Close());
        std::ifstream file(m_Root / "Profiles" / "USER01" / "G03C.SAV", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), {});
        // Cuts off the archive header and section name. What follows the block is kept, so the
        // comparison also fails on trailing text; without a brace the whole file is returned and
        // shows in the failure message.
        std::size_t block = text.find('{');
        return block == std::string::npos ? text : text.substr(block);
    }
    bool Restore(BJInfo& info) {
        if (!OpenArchive("Profiles\\USER01\\G03C.SAV")) return false;
        CArchiveReader& reader = *GetCurrentArchive();
        CString className;
        unsigned id = 0;
        // The section has to be found first, then NextObject enters the block and yields its class
        // name, and only then can the record read its own keys.
        if (!reader.FindSection("GBase") || !reader.NextObject(false, className, id)) return false;
        return className == "BJInfo" && info.Restore(reader);
    }
    // m_Root refers to a member of m_Save, and members are initialised in declaration order, so
    // m_Save stays first.
    CTempSaveRoot m_Save{"bj"};
    const std::filesystem::path& m_Root = m_Save.m_Root;
};

TEST(BJInfoThousandths, CutTowardZero) {
    // 0.7f is stored slightly below 0.7, so its exact product with 1000 is just under 700 and cuts
    // to 699; a product rounded to float would give 700. Values beyond the int range stop at its
    // limits: 3.0e9f would be 3e12 and becomes 2147483647.
    const std::pair<float, int> cases[] = {
        {-0.0004f, 0}, {1.2349f, 1234}, {0.7f, 699},          {-1.2349f, -1234},
        {1.0f, 1000},  {0.0f, 0},       {3.0e9f, 2147483647}, {-3.0e9f, -2147483647 - 1},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(BJInfo::ToThousandths(value), expected) << value;
    }
}

TEST_F(BJInfoTest, BlockTextAndRoundTrip) {
    BJInfo info;
    info.SetEvent(0x08888888u);
    info.SetSub(12);
    info.m_Player = 1;
    info.m_PlayerName = "Hero";
    info.m_PlayerFrame.m_Position[0] = 1.2349f;
    info.m_PlayerFrame.m_Position[1] = -0.0004f;
    info.m_PlayerFrame.m_Position[2] = 0.7f;
    info.m_NPC = 40;
    info.m_NPCState = "pause";
    info.m_NPCFrame.m_Rotation[1] = 0.5f;
    info.m_NPCFrame.m_Rotation[3] = 0.5f;
    info.m_NPCDead = true;
    info.m_CTR = true;
    info.m_Scenario[0] = 1;
    info.m_Scenario[1] = 5;
    info.m_Scenario[2] = 2;
    info.m_Target = 40;
    info.m_Area = 110;
    info.m_Module = 3;
    // Fields left alone above are written too: Fight as false, and the player's rotation as 0 0 0
    // 1000 because its fourth component is constructed as 1. The event is written in decimal,
    // 0x08888888 being 143165576.
    const std::string expected = "{\r\n"
                                 "        Class   \t\t\"BJInfo\"\r\n"
                                 "        Event   \t\t143165576\r\n"
                                 "        Sub     \t\t12\r\n"
                                 "        Player  \t\t1 \"Hero\"\r\n"
                                 "        PlTrans \t\t1234 0 699\r\n"
                                 "        PlRotat \t\t0 0 0 1000\r\n"
                                 "        NPC     \t\t40 \"pause\"\r\n"
                                 "        NPCTrans\t\t0 0 0\r\n"
                                 "        NPCRotat\t\t0 500 0 500\r\n"
                                 "        NPCDead \t\ttrue\r\n"
                                 "        Fight   \t\tfalse\r\n"
                                 "        CTR     \t\ttrue\r\n"
                                 "        Scenario\t\t1 5 2\r\n"
                                 "        Target  \t\t40\r\n"
                                 "        Area    \t\t110\r\n"
                                 "        Module  \t\t3\r\n"
                                 "    }\r\n";
    EXPECT_EQ(Save(info), expected);

    BJInfo back;
    ASSERT_TRUE(Restore(back));
    EXPECT_EQ(back.GetEvent(), 0x08888888u);
    EXPECT_EQ(back.GetSub(), 12u);
    EXPECT_EQ(back.m_Player, 1u);
    EXPECT_STREQ(back.m_PlayerName.c_str(), "Hero");
    // The round trip loses what the cut dropped: 1.2349 is written as 1234 and comes back as
    // 1.234, and -0.0004 comes back as plain 0.
    EXPECT_FLOAT_EQ(back.m_PlayerFrame.m_Position[0], 1.234f);
    EXPECT_EQ(back.m_PlayerFrame.m_Position[1], 0.0f);
    EXPECT_FLOAT_EQ(back.m_PlayerFrame.m_Position[2], 0.699f);
    EXPECT_FLOAT_EQ(back.m_NPCFrame.m_Rotation[1], 0.5f);
    EXPECT_FLOAT_EQ(back.m_PlayerFrame.m_Rotation[3], 1.0f);
    EXPECT_EQ(back.m_NPC, 40u);
    EXPECT_STREQ(back.m_NPCState.c_str(), "pause");
    EXPECT_TRUE(back.m_NPCDead);
    EXPECT_FALSE(back.m_Fight);
    EXPECT_TRUE(back.m_CTR);
    EXPECT_EQ(back.m_Scenario[1], 5u);
    EXPECT_EQ(back.m_Target, 40u);
    EXPECT_EQ(back.m_Area, 110u);
    EXPECT_EQ(back.m_Module, 3u);
}

TEST(BJInfoRestore, MissingKeysKeepTheirValuesAndModuleIsOne) {
    CArchiveReader reader;
    reader.SetContent("TOC_ARC_FILE\r\n[GBase]\r\n{\r\nClass \"BJInfo\"\r\nSub 7\r\n"
                      "Fight true\r\n}\r\n");
    ASSERT_TRUE(reader.FindSection("GBase"));
    CString className;
    unsigned id = 0;
    ASSERT_TRUE(reader.NextObject(false, className, id));
    BJInfo info;
    // Both fields are set before the read to tell two rules apart: Area without a key keeps its
    // 44, while Module without a key is put to 1 in spite of the 9.
    info.m_Area = 44;
    info.m_Module = 9;
    ASSERT_TRUE(info.Restore(reader));
    EXPECT_EQ(info.GetSub(), 7u);
    EXPECT_EQ(info.GetEvent(), BJInfo::kNone);
    EXPECT_EQ(info.m_Area, 44u) << "no Area key: the constructed value";
    EXPECT_EQ(info.m_Module, 1u) << "no Module key";
    EXPECT_TRUE(info.m_Fight);
    EXPECT_EQ(info.m_Scenario[1], BJInfo::kNone);
}

} // namespace
