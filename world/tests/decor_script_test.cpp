/*
 * Checks how CDecorScript reads a decor script and how it answers queries about it. The tests
 * build a text with CDecorScriptWriter, or spell it out where the exact characters or lines
 * matter, and load it. They then go from section to object to item line, either by pointers
 * (FindSection, FindObject, GetItem) or by numbers in one call (GetValues, CountItems and the
 * sound queries). Loading has three outcomes that are kept apart: true, false for a wrong header
 * or an absent file, and a std::domain_error that names the line. The data roots and the debug
 * sink outlive a script, so the test that sets one also clears it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "testing/decor_script_writer.h"
#include "world/decor_script.h"

namespace {

// Global because the debug sink is a plain function pointer: the lambda that fills this list
// cannot capture a local one.
std::vector<std::string> g_DebugLines;

// Loads a text and returns the error's text, or "" when it loads.
std::string LoadError(const std::string& text) {
    CDecorScript script;
    try {
        // The returned bool is dropped, so "" only means that nothing was thrown. A text refused
        // for its header would give "" too, which is why the error cases all begin with
        // SCRIPT_DECOR.
        script.LoadContent(text);
    } catch (const std::domain_error& error) {
        // Only std::domain_error is turned into text; an exception of another type leaves the
        // helper and fails the test.
        return error.what();
    }
    return "";
}

std::string LineError(unsigned line, const char* message) {
    // The tests compare the whole string, so the accent, the two line breaks and the full stop in
    // the message all count.
    return std::string("Script décor,\n\n[ligne ") + std::to_string(line) + "]: " + message;
}

// A null item gives a value no case expects, so an absent line shows up as a failed comparison
// instead of a crash.
uint32_t Value(const CScriptLine* item, int index) {
    return item ? item->GetArg(index).m_UInt : 0xDEADBEEF;
}

// A section word is accepted when it begins with a known name, whatever its case: INTERIOR passes
// through IN, and zinterieur through ZINTER. A word shorter than the name, such as ZI, matches
// nothing.
TEST(DecorScript, SectionNamesMatchByPrefixInTableOrder) {
    struct Case {
        const char* name;
        int kind; // -1: syntax error
    } cases[] = {
        {"IN", CDecorScript::kStart},
        {"INTERIOR", CDecorScript::kStart},
        {"land", CDecorScript::kLand},
        {"LANDSCAPE", CDecorScript::kLand},
        {"ZINTER", CDecorScript::kZone},
        {"zinterieur", CDecorScript::kZone},
        {"ZI", -1},
        {"MOD", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDecorScriptWriter writer;
        writer.Section(c.name).Def(1).Item("ID", {7}).End();
        CDecorScript script;
        if (c.kind < 0) {
            EXPECT_EQ(LoadError(writer.Text()), LineError(2, "Erreur de syntaxe."));
            continue;
        }
        ASSERT_TRUE(script.LoadContent(writer.Text()));
        // Asks for ID 7 under each kind, so a section filed under two kinds, or under the wrong
        // one, fails. The loop relies on the kinds being consecutive from kStart to kZone.
        for (int kind = CDecorScript::kStart; kind <= CDecorScript::kZone; ++kind)
            EXPECT_EQ(script.FindSection(kind, 7) != nullptr, kind == c.kind);
    }
}

// BSND, BSND_E, BSNDD and BSNDD_E begin alike, unlike section names they must not match by prefix.
// Each line starts with its own number (3, 4, 5, 6), so a line stored under a neighbouring keyword
// changes both a count and a first value.
TEST(DecorScript, KeywordsMatchWholeWordsWithoutCase) {
    CDecorScriptWriter writer;
    writer.Section("LAND")
        .Def(1)
        .Item("ID", {4})
        .Mod(2)
        .Item("OBJ", {1, "Chaise", 11, 1})
        .Item("OBJF", {2, "Table", 12, 0})
        .Item("BSND", {3, 11, 80, 50, 10, 1, "vent"})
        .Item("BSND_E", {4, 11, 80, 50, 10, 1, "vent_e"})
        .Item("BSNDD", {5, 11, 80, 50, 10, 1, "eau", 150, 3000})
        .Item("BSNDD_E", {6, 11, 80, 50, 10, 1, "eau_e", 250, 4000})
        .Line("trig 3 12 1")
        .Line("Toland 9 5 6 1 extra words are ignored")
        .End();
    CDecorScript script;
    ASSERT_TRUE(script.LoadContent(writer.Text()));
    const CDecorObject* module =
        script.FindObject(script.FindSection(CDecorScript::kLand, 4), CDecorScript::kMod, 2);
    ASSERT_NE(module, nullptr);

    struct Case {
        int keyword;
        int count;
        uint32_t first;
    } cases[] = {
        {CDecorScript::kOBJ, 1, 1},   {CDecorScript::kOBJF, 1, 2},
        {CDecorScript::kBSND, 1, 3},  {CDecorScript::kBSND_E, 1, 4},
        {CDecorScript::kBSNDD, 1, 5}, {CDecorScript::kBSNDD_E, 1, 6},
        {CDecorScript::kTRIG, 1, 3},  {CDecorScript::kTOLAND, 1, 9},
        {CDecorScript::kTODEC, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CDecorScript::kKeywordTable[c.keyword].m_Keyword);
        EXPECT_EQ(module->GetItems(c.keyword).GetCount(), c.count);
        if (c.count) {
            // An id of -1 asks for no particular item; each keyword here has at most one.
            EXPECT_EQ(Value(script.GetItem(module, c.keyword, -1), 0), c.first);
        }
    }

    const CScriptLine* trig = script.GetItem(module, CDecorScript::kTRIG, 3);
    ASSERT_NE(trig, nullptr);
    EXPECT_EQ(Value(trig, 1), 12u);
    EXPECT_EQ(Value(trig, 2), 1u);
    bool isText = false;
    const CScriptLine* obj = script.GetItem(module, CDecorScript::kOBJ, 1);
    EXPECT_STREQ(obj->GetArg(1, &isText).m_pString, "Chaise");
    EXPECT_TRUE(isText);
    // The flag is still true from the text argument, so this call has to write false itself for
    // the check below to pass.
    obj->GetArg(2, &isText);
    EXPECT_FALSE(isText);
    const CScriptLine* distance = script.GetItem(module, CDecorScript::kBSNDD, -1);
    EXPECT_STREQ(distance->GetArg(6).m_pString, "eau");
    EXPECT_EQ(Value(distance, 8), 3000u);
    EXPECT_EQ(script.GetItem(module, CDecorScript::kTRIG, 4), nullptr);
}

// The first section gets 12, then 13, from its [def] object, and 99 from [mod] must not count. The
// second section has an ID only in [mod], so it keeps number 0 and is found under that.
TEST(DecorScript, SectionIdComesFromTheDefObjectOnly) {
    CDecorScriptWriter writer;
    writer.Section("ZINTER")
        .Mod(1)
        .Item("ID", {99})
        .Item("FILE", {"salle"})
        .Def(1)
        .Item("ID", {12})
        .Item("ID", {13})
        .End()
        .Section("ZINTER")
        .Mod(1)
        .Item("ID", {55})
        .End();
    CDecorScript script;
    ASSERT_TRUE(script.LoadContent(writer.Text()));
    // The last ID of a [def] object names the section; an ID in a [mod] object is only stored.
    const CDecorSection* zone = script.FindSection(CDecorScript::kZone, 13);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(script.FindSection(CDecorScript::kZone, 99), nullptr);
    EXPECT_EQ(script.FindSection(CDecorScript::kZone, 55), nullptr);
    EXPECT_NE(script.FindSection(CDecorScript::kZone, 0), nullptr);
    const CDecorObject* module = script.FindObject(zone, CDecorScript::kMod, 1);
    EXPECT_EQ(Value(script.GetItem(module, CDecorScript::kID, -1), 0), 99u);
    // Null in gives null out, which lets FindSection, FindObject and GetItem be nested without a
    // check at each step.
    EXPECT_EQ(script.FindObject(nullptr, CDecorScript::kMod, 1), nullptr);
    EXPECT_EQ(script.GetItem(nullptr, CDecorScript::kID, -1), nullptr);
}

TEST(DecorScript, QueriesFindTheFirstOfTwoObjectsWithOneNumber) {
    CDecorScriptWriter writer;
    writer.Section("LAND")
        .Def(1)
        .Item("ID", {3})
        .Mod(2)
        .Item("FILE", {"premier"})
        .Item("PBOX", {1, 10, 0})
        .Item("PBOX", {2, 20, 5})
        .Def(4)
        .Mod(2)
        .Item("FILE", {"second"})
        .Mod(5)
        .Item("FILE", {"troisieme"})
        .End();
    CDecorScript script;
    ASSERT_TRUE(script.LoadContent(writer.Text()));
    const CDecorSection* land = script.FindSection(CDecorScript::kLand, 3);
    EXPECT_STREQ(
        script.GetItem(script.FindObject(land, CDecorScript::kMod, 2), CDecorScript::kFILE, -1)
            ->GetArg(0)
            .m_pString,
        "premier");
    // With -1 the first object of that kind is taken: [mod,2], not the [def,1] that stands before
    // it.
    EXPECT_EQ(script.FindObject(land, CDecorScript::kMod, -1)->GetNumber(), 2u);
    EXPECT_EQ(script.FindObject(land, CDecorScript::kDef, 4)->GetNumber(), 4u);

    CKeywordArg values[3] = {};
    // The 1 before the array is a position counted from 0, not an id, so it picks the second PBOX
    // line: 2, 20, 5. The array's size is not passed; it must have room for the keyword's values.
    ASSERT_TRUE(script.GetValues(CDecorScript::kLand, 3, CDecorScript::kMod, 2, CDecorScript::kPBOX,
                                 1, values));
    EXPECT_EQ(values[0].m_UInt, 2u);
    EXPECT_EQ(values[1].m_UInt, 20u);
    EXPECT_EQ(values[2].m_UInt, 5u);
    // Two PBOX lines fill positions 0 and 1, so position 2 fails, as does a module number that
    // does not exist.
    EXPECT_FALSE(script.GetValues(CDecorScript::kLand, 3, CDecorScript::kMod, 2,
                                  CDecorScript::kPBOX, 2, values));
    EXPECT_FALSE(script.GetValues(CDecorScript::kLand, 3, CDecorScript::kMod, 9,
                                  CDecorScript::kPBOX, 0, values));

    int items = -1, count = -1;
    ASSERT_TRUE(script.CountItems(CDecorScript::kLand, 3, CDecorScript::kMod, 2,
                                  CDecorScript::kPBOX, items, count));
    EXPECT_EQ(items, 2);
    EXPECT_EQ(count, 3);
    count = -1;
    // No item: the object still answers, the value count is left as it was.
    ASSERT_TRUE(script.CountItems(CDecorScript::kLand, 3, CDecorScript::kMod, 2,
                                  CDecorScript::kDOOR, items, count));
    EXPECT_EQ(items, 0);
    EXPECT_EQ(count, -1);
    // 4 is the number of a [def] object here, not a section's ID, so no section answers.
    EXPECT_FALSE(script.CountItems(CDecorScript::kLand, 4, CDecorScript::kMod, 2,
                                   CDecorScript::kPBOX, items, count));

    // The area loader's walk: [mod] objects only, in file order, repeated numbers included.
    std::vector<uint32_t> walked;
    // NextModule takes no argument and goes on from where the last call stopped, so two walks over
    // one script cannot be interleaved.
    for (CDecorObject* module = script.FirstModule(land); module; module = script.NextModule())
        walked.push_back(module->GetNumber());
    EXPECT_EQ(walked, (std::vector<uint32_t>{2, 2, 5}));
}

// With the alternative set on, the _E keywords are read and the plain ones are not used in their
// place: module 1 has BSND but no BSND_E, so its positional count drops from 1 to 0. DOORANGLE has
// the same value in both modes.
TEST(DecorScript, AlternativeSoundSetReadsTheOtherKeywords) {
    CDecorScriptWriter writer;
    writer.Section("LAND")
        .Def(1)
        .Item("ID", {1})
        .Mod(1)
        .Item("BSND", {3, 11, 80, 50, 10, 1, "vent"})
        .Item("BSNDD", {5, 11, 80, 50, 10, 1, "eau", 150, 3000})
        .Item("BSNDD_E", {6, 11, 80, 50, 10, 1, "eau_e", 250, 4000})
        .Item("SNDDIST", {300, 3000})
        .Item("ROLLOFF", {25})
        .Item("DOORANGLE", {55})
        .Mod(2)
        .Item("SNDDIST_E", {100, 1000})
        .End();
    struct Case {
        bool alternative;
        int positional, distance;
        uint32_t distanceId;
        uint32_t minimum, maximum;
        uint32_t rolloff;
    } cases[] = {
        {false, 1, 1, 5, 300, 3000, 25},
        {true, 0, 1, 6, 0, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alternative);
        CDecorScript script;
        script.SetAlternativeSound(c.alternative);
        ASSERT_TRUE(script.LoadContent(writer.Text()));
        int count = -1;
        ASSERT_TRUE(script.CountPositionalSounds(CDecorScript::kLand, 1, 1, count));
        EXPECT_EQ(count, c.positional);
        ASSERT_TRUE(script.CountDistanceSounds(CDecorScript::kLand, 1, 1, count));
        EXPECT_EQ(count, c.distance);
        CKeywordArg values[9] = {};
        ASSERT_TRUE(script.GetDistanceSound(CDecorScript::kLand, 1, 1, 0, values));
        EXPECT_EQ(values[0].m_UInt, c.distanceId);
        EXPECT_EQ(script.GetPositionalSound(CDecorScript::kLand, 1, 1, 0, values),
                  c.positional > 0);
        uint32_t minimum = 0, maximum = 0, rolloff = 0, angle = 0;
        // Module 1 has only SNDDIST and module 2 only SNDDIST_E, so exactly one of them answers in
        // each mode. On failure the two outputs must keep the 0 they were given.
        EXPECT_EQ(script.GetSoundDistance(CDecorScript::kLand, 1, 1, minimum, maximum),
                  !c.alternative);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
        EXPECT_EQ(script.GetSoundDistance(CDecorScript::kLand, 1, 2, minimum, maximum),
                  c.alternative);
        // Module 1 has no alternative rolloff line, yet the call succeeds and gives 10. A module
        // that does not exist, such as 3, makes it fail.
        ASSERT_TRUE(script.GetRolloff(CDecorScript::kLand, 1, 1, rolloff));
        EXPECT_EQ(rolloff, c.rolloff);
        EXPECT_FALSE(script.GetRolloff(CDecorScript::kLand, 1, 3, rolloff));
        ASSERT_TRUE(script.GetDoorAngle(CDecorScript::kLand, 1, 1, angle));
        EXPECT_EQ(angle, 55u);
        // Module 2 exists but has no DOORANGLE; unlike the rolloff, the angle has no fallback
        // value.
        EXPECT_FALSE(script.GetDoorAngle(CDecorScript::kLand, 1, 2, angle));
    }
}

TEST(DecorScript, ErrorsNameTheirLine) {
    struct Case {
        const char* what;
        std::string text;
        // Empty when the text must load without an error.
        std::string error;
    } cases[] = {
        {"END outside a section", "SCRIPT_DECOR\n\nSECTION END\n",
         LineError(3, "Erreur de parité.")},
        {"unknown section", "SCRIPT_DECOR\nSECTION ZI\n", LineError(2, "Erreur de syntaxe.")},
        {"end of file inside a section", "SCRIPT_DECOR\nSECTION LAND\n[def,1]\nID 3\n\n",
         LineError(5, "Erreur de parité.")},
        {"another section inside a section", "SCRIPT_DECOR\nSECTION LAND\nSECTION ZINTER\n",
         LineError(3, "Erreur de syntaxe.")},
        {"keyword before any object", "SCRIPT_DECOR\nSECTION LAND\nID 3\nSECTION END\n",
         LineError(3, "Erreur de syntaxe.")},
        {"unknown keyword", "SCRIPT_DECOR\nSECTION LAND\n[mod,1]\nOBJX 1 \"a\" 2 3\n",
         LineError(4, "Erreur de syntaxe.")},
        {"too few values", "SCRIPT_DECOR\nSECTION LAND\n[mod,1]\n// note\nOBJ 1 \"a\" 2\n",
         LineError(5, "Erreur de syntaxe.")},
        {"text without quotes", "SCRIPT_DECOR\nSECTION LAND\n[mod,1]\nFILE salle\n",
         LineError(4, "Erreur de syntaxe.")},
        {"header without number", "SCRIPT_DECOR\nSECTION LAND\n[mod,]\n",
         LineError(3, "Erreur de syntaxe.")},
        {"header of another kind", "SCRIPT_DECOR\nSECTION LAND\n[obj,1]\n",
         LineError(3, "Erreur de syntaxe.")},
        {"header number with a minus sign", "SCRIPT_DECOR\nSECTION LAND\n[mod,-2]\n",
         LineError(3, "Erreur de syntaxe.")},
        {"header number with a plus sign after an object",
         "SCRIPT_DECOR\nSECTION LAND\n[mod,1]\nFILE \"a\"\n[mod, +2]\n",
         LineError(5, "Erreur de syntaxe.")},
        {"lines outside sections are skipped",
         "SCRIPT_DECOR\nanything\n[mod,1]\nSECTION LAND\n[ Mod , 1 ]\nFILE \"a\"\nSECTION END\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadError(c.text), c.error);
    }
}

TEST(DecorScript, HeaderAndFile) {
    CDecorScript script;
    // The header is case-sensitive, unlike keywords, and a wrong one gives false rather than an
    // exception. A comment may stand before it, and words may follow it on its line.
    EXPECT_FALSE(script.LoadContent("script_decor\nSECTION LAND\n"));
    EXPECT_FALSE(script.LoadContent(""));
    EXPECT_TRUE(script.LoadContent("// made by hand\nSCRIPT_DECOR v2\n"));

    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/oathvale-decor-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    GetDataRoots().Add((base + "\\").c_str());
    CDecorScriptWriter writer;
    writer.Section("IN").Def(1).Item("AREA", {0, 12}).End();
    std::filesystem::create_directories(base + "/Decor");
    writer.WriteFile(base + "/Decor/Q007.sdc");
    CString path;
    // Gives Decor\Q007.sdc. The file was created with forward slashes, so the lookup has to accept
    // backslashes on this platform too.
    path.Format("%sQ%03u.sdc", "Decor\\", 7u);
    EXPECT_TRUE(script.Load(path.c_str()));
    CKeywordArg values[2] = {};
    // The [def] object has no ID line, so the section is asked for under 0.
    EXPECT_TRUE(script.GetValues(CDecorScript::kStart, 0, CDecorScript::kDef, 1,
                                 CDecorScript::kAREA, 0, values));
    EXPECT_EQ(values[1].m_UInt, 12u);
    EXPECT_FALSE(script.Load("Decor\\Q008.sdc"));
    // A failed Load also drops what was loaded before: section 0 answered just above and is gone
    // now.
    EXPECT_EQ(script.FindSection(CDecorScript::kStart, 0), nullptr);
    // The roots are shared by the whole process; left in place, they would point later tests at a
    // deleted directory.
    ClearDataRoots();
    std::filesystem::remove_all(base);
}

TEST(DecorScript, NumbersReadAsPercentU) {
    g_DebugLines.clear();
    // The unary plus turns the lambda into a plain function pointer.
    SetDebugSink(+[](const char* text) { g_DebugLines.emplace_back(text); });
    CDecorScript script;
    const bool loaded = script.LoadContent(
        "SCRIPT_DECOR\nSECTION LAND\n[def,1]\nID 3\n[mod,1]\nTRIG -1 x12 7abc\nCAM 2 3 1\n"
        "SECTION END\n");
    // The sink is removed before the first ASSERT, which returns from the test on failure and
    // would leave it installed. That is why the result is kept in a variable.
    SetDebugSink(nullptr);
    ASSERT_TRUE(loaded);
    const CDecorObject* module =
        script.FindObject(script.FindSection(CDecorScript::kLand, 3), CDecorScript::kMod, 1);
    const CScriptLine* trig = script.GetItem(module, CDecorScript::kTRIG, -1);
    // -1 wraps to 2^32 - 1 as an unsigned value, and GetId reads it back as -1. A header number,
    // by contrast, may not have a sign.
    EXPECT_EQ(Value(trig, 0), 4294967295u);
    EXPECT_EQ(trig->GetId(), -1);
    EXPECT_EQ(Value(trig, 1), 0u);
    EXPECT_EQ(Value(trig, 2), 7u);
    // x12 has no leading digit, so it reads as 0 and is reported with its line. 7abc gives 7 from
    // its leading digit and is not reported, hence exactly one message.
    ASSERT_EQ(g_DebugLines.size(), 1u);
    EXPECT_NE(g_DebugLines[0].find("[ligne 6]"), std::string::npos) << g_DebugLines[0];
    EXPECT_NE(g_DebugLines[0].find("\"x12\""), std::string::npos) << g_DebugLines[0];
}

} // namespace
