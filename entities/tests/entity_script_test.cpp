/*
 * Checks the parser of entity definition scripts and the look-ups on what it parsed. Definitions
 * builds one script with an entry of each category and the line forms that need care; LoadError
 * loads a text from memory and turns a syntax error into a string. The header and syntax tests use
 * short texts of their own, and the last test goes through real files. Loading can fail in two
 * ways: false for a wrong header or a missing file, an exception for a script that is broken
 * inside.
 */
#include "entities/entity_script.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "model_data_roots.h"
#include "testing/entity_script_writer.h"

namespace {

// Loads text and returns the error text of a syntax error ("" when it loaded).
std::string LoadError(CEntityScript& script, const std::string& text, bool* loaded = nullptr) {
    // When LoadContent throws, the caller's bool keeps its old value, so it means something only
    // with an empty error text.
    try {
        const bool result = script.LoadContent("Entite.cfg", text);
        if (loaded) *loaded = result;
        return "";
    } catch (const std::domain_error& error) {
        return error.what();
    }
}

CEntityScriptWriter Definitions() {
    CEntityScriptWriter w;
    w.Section("Config").Number("Unit", 10);
    w.Section("Path").Text("Mesh", "Models\\").Text("Texture", "Textures\\");
    w.Section("Squelette humain").Number("ID", 1).Text("Auto", "humain.aut");
    w.Section("typeXYZ").Number("ID", 7).Text("Mesh", "garde").Number("Radius", 30);
    // Keywords match whatever their case and extra blanks are skipped: this must read as a
    // rotation of 90.
    w.Raw("  rotation   90").Number("Taille", 120);
    w.Section("Entite Garde").Number("ID", 3).Number("ID", 12).Text("Type", "typeXYZ");
    w.Raw("// a comment line").Raw("");
    // Arguments in order: id, file, volume, probability, delay. The second line is read back as id
    // 6, "souffle", volume 60, probability 50, delay 2.
    w.GlobSound(5, "pas", 80, 100, 0).GlobSound(6, "souffle", 60, 50, 2);
    w.GlobSound(9, "cri", 100, 20, 1, "GlobSoundEx");
    w.StatSound(1, "marche", "pas_marche", 90, 100, 0);
    // Id, state, file, volume, probability, then the start and loop flags; a line of this kind has
    // no delay.
    w.SyncSound(2, "frappe", "coup", 100, 75, 1, 0);
    // Belongs to the alternative set, which the sound look-ups use only while m_bAlternative is
    // true.
    w.GlobSound(7, "alt", 50, 100, 0, "GlobSound_E");
    w.Section("VFX feu").Number("ID", 2).Text("Effet", "feu.eff");
    return w;
}

TEST(EntityScript, ReadsEveryCategoryIntoItsEntries) {
    CEntityScript script;
    bool loaded = false;
    ASSERT_EQ(LoadError(script, Definitions().Build(), &loaded), "");
    ASSERT_TRUE(loaded);
    const int counts[kEntityCategoryCount] = {1, 1, 1, 1, 1, 1};
    for (int c = 0; c < kEntityCategoryCount; ++c)
        EXPECT_EQ(script.m_Entries[c].GetCount(), counts[c]) << GetEntityCategoryWord(c);

    // A category word matches as a prefix whatever its case; the entry keeps the whole text.
    CEntityScriptEntry* type = script.FindEntry(kEntityType, 7);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), "typeXYZ");
    int number = 0;
    EXPECT_TRUE(script.GetEntryNumber(type, kKeyRotation, number, 0, 0));
    EXPECT_EQ(number, 90);
    EXPECT_TRUE(script.GetEntryNumber(type, kKeyTaille, number, 0, 0));
    EXPECT_EQ(number, 120);
    CString text;
    EXPECT_TRUE(script.GetEntryValue(type, kKeyMesh, 0, 0, text));
    EXPECT_EQ(text, "garde");
    EXPECT_TRUE(script.GetEntryValue(type, kKeyRadius, 0, 0, text));
    EXPECT_EQ(text, "30");

    // The second "ID" line wins.
    EXPECT_EQ(script.FindEntry(kEntityEntite, 3), nullptr);
    CEntityScriptEntry* entity = script.FindEntry(kEntityEntite, 12);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->CountLines(kKeyId), 2);
    EXPECT_EQ(script.FindEntry(kEntitySquelette, 1)->CountLines(kKeyAuto), 1);
    // An entry without an "ID" line is found under id 0.
    EXPECT_EQ(script.FindEntry(kEntityConfig, 0)->CountLines(kKeyUnit), 1);
}

TEST(EntityScript, MissingValuesAreEmptyAndFalse) {
    CEntityScript script;
    ASSERT_EQ(LoadError(script, Definitions().Build()), "");
    const CEntityScriptEntry* entity = script.FindEntry(kEntityEntite, 12);
    // The stale start values show that a failed look-up overwrites its output, with an empty text
    // or -1, instead of leaving it alone.
    CString text = "stale";
    int number = 5;
    // Each case asks for something absent: the entry has two "GlobSound" lines (occurrences 0 and
    // 1), such a line has five arguments (0 to 4), and no line uses kKeyAnim.
    struct Case {
        int keyword, occurrence, argument;
    } cases[] = {{kKeyGlobSound, 2, 1}, {kKeyGlobSound, 0, 5}, {kKeyAnim, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_FALSE(script.GetEntryValue(entity, c.keyword, c.occurrence, c.argument, text));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(script.GetEntryNumber(entity, c.keyword, number, c.occurrence, c.argument));
        EXPECT_EQ(number, -1);
    }
    // A text argument is no number.
    EXPECT_FALSE(script.GetEntryNumber(entity, kKeyGlobSound, number, 0, 1));
    // A null entry is accepted and gives false, so the result of a failed FindEntry can be passed
    // straight on.
    EXPECT_FALSE(script.GetEntryValue(nullptr, kKeyId, 0, 0, text));
}

// "GlobSound" never takes a "GlobSoundEx" line: keywords match whole words.
TEST(EntityScript, SoundLinesByKindAndAlternativeSet) {
    CEntityScript script;
    script.m_bAlternative = false;
    ASSERT_EQ(LoadError(script, Definitions().Build()), "");
    const int entities = 0; // the first "Entite" entry
    EXPECT_EQ(script.CountSounds(kEntityEntite, kSoundGlob, entities), 2);
    EXPECT_EQ(script.CountSounds(kEntityEntite, kSoundGlobEx, entities), 1);
    EXPECT_EQ(script.CountSounds(kEntityEntite, kSoundStat, entities), 1);
    EXPECT_EQ(script.CountSounds(kEntityEntite, kSoundStatEx, entities), 0);
    EXPECT_EQ(script.CountSounds(kEntityEntite, kSoundSync, entities), 1);
    // Index 1 is past the single "Entite" entry, and the type entry below has no sound lines; both
    // count 0.
    EXPECT_EQ(script.CountSounds(kEntityEntite, kSoundGlob, 1), 0);
    EXPECT_EQ(script.CountSounds(kEntityType, kSoundGlob, 0), 0);

    const CEntityScriptEntry* entity = script.GetEntry(kEntityEntite, 0);
    CEntitySoundValues glob = script.GetSoundValues(entity, kSoundGlob, 1);
    EXPECT_TRUE(glob.done);
    EXPECT_EQ(glob.id, 6);
    EXPECT_EQ(glob.file, "souffle");
    EXPECT_EQ(glob.volume, 60);
    EXPECT_EQ(glob.probability, 50);
    EXPECT_EQ(glob.delay, 2);
    EXPECT_EQ(glob.state, "");
    // Fields that a kind does not have are marked as unset: no state and no start flag for an
    // ambient line, no delay for the synchronised one further down.
    EXPECT_EQ(glob.atStart, -1);

    CEntitySoundValues stat = script.GetSoundValues(entity, kSoundStat, 0);
    EXPECT_EQ(stat.state, "marche");
    EXPECT_EQ(stat.file, "pas_marche");
    EXPECT_EQ(stat.delay, 0);
    CEntitySoundValues sync = script.GetSoundValues(entity, kSoundSync, 0);
    EXPECT_EQ(sync.state, "frappe");
    EXPECT_EQ(sync.probability, 75);
    EXPECT_EQ(sync.atStart, 1);
    EXPECT_EQ(sync.loop, 0);
    EXPECT_EQ(sync.delay, -1);

    CEntitySoundValues missing = script.GetSoundValues(entity, kSoundGlob, 2);
    EXPECT_FALSE(missing.done);
    EXPECT_EQ(missing.id, -1);
    EXPECT_EQ(missing.file, "");

    // Switched after loading: both sets stay in the entry and the flag chooses at each look-up. A
    // kind without an alternative line counts 0 and does not fall back to the plain lines.
    script.m_bAlternative = true;
    EXPECT_EQ(script.CountSounds(kEntityEntite, kSoundGlob, entities), 1);
    EXPECT_EQ(script.GetSoundValues(entity, kSoundGlob, 0).file, "alt");
    EXPECT_EQ(script.CountSounds(kEntityEntite, kSoundSync, entities), 0);
}

TEST(EntityScript, HeaderAndEndOfFile) {
    // The header must match in case but may be followed by more text, while the end section is
    // accepted in small letters or capitals. Nothing after it is read, or "bogus" would be a
    // syntax error.
    struct Case {
        const char* name;
        std::string text;
        bool loaded;
        bool throws;
    } cases[] = {
        {"header with more text", "SCRIPT_ENTITE v2\n[Type a]\nID 1\n[end]\n", true, false},
        {"END in capitals", "SCRIPT_ENTITE\n[END]\n[Type a]\nbogus\n", true, false},
        {"wrong header", "SCRIPT_DECOR\n[Type a]\n[End]\n", false, false},
        {"lower-case header", "script_entite\n[End]\n", false, false},
        {"empty file", "", false, false},
        {"no end section", "SCRIPT_ENTITE\n[Type a]\nID 1\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEntityScript script;
        // Starts as the opposite of the expected value, so the check passes only if LoadContent
        // really returned it.
        bool loaded = !c.loaded;
        const std::string error = LoadError(script, c.text, &loaded);
        EXPECT_EQ(!error.empty(), c.throws) << error;
        if (!c.throws) {
            EXPECT_EQ(loaded, c.loaded);
        }
    }
}

TEST(EntityScript, SyntaxErrorsNameTheLine) {
    struct Case {
        const char* name;
        std::string text;
        unsigned line;
    } cases[] = {
        {"keyword before a section", "SCRIPT_ENTITE\nID 1\n[End]\n", 2},
        {"unknown keyword", "SCRIPT_ENTITE\n[Type a]\nTaile 3\n[End]\n", 3},
        {"prefix of a keyword", "SCRIPT_ENTITE\n[Type a]\nGlob 3\n[End]\n", 3},
        {"missing argument", "SCRIPT_ENTITE\n[Type a]\nGlobSound 1 \"a\" 2\n[End]\n", 3},
        {"unquoted text", "SCRIPT_ENTITE\n[Type a]\nMesh garde\n[End]\n", 3},
        {"unknown category", "SCRIPT_ENTITE\n[Objet a]\n[End]\n", 2},
        {"no closing bracket", "SCRIPT_ENTITE\n[Type a\n[End]\n", 2},
        {"empty section", "SCRIPT_ENTITE\n[]\n[End]\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEntityScript script;
        const std::string error = LoadError(script, c.text);
        EXPECT_EQ(error,
                  "Script entites,\n\n[ligne " + std::to_string(c.line) + "]: Erreur de syntaxe.");
    }
}

// A reload starts again from nothing, so no entry of the first file is kept twice.
using EntityScriptFiles = ModelDataRoots;

TEST_F(EntityScriptFiles, LoadsFromTheDataRootsAndReloadsCleanly) {
    Put("Entite.cfg", Definitions().Build());
    CEntityScript script("Entite.cfg");
    // A null name loads the file that was given to the constructor.
    ASSERT_TRUE(script.Load(nullptr));
    ASSERT_TRUE(script.Load("Entite.cfg"));
    EXPECT_EQ(script.m_Entries[kEntityEntite].GetCount(), 1);
    EXPECT_FALSE(script.Load("missing.cfg"));
}

} // namespace
