/*
 * Feeds script text straight to CScriptParser and checks either the lists it leaves behind or the
 * message and line it stops with. The scripts are parsed but not run, so names need not be
 * declared and operands keep their written text. Parse expects success and hands back the parser
 * for inspection, while Error expects a fatal warning and returns its text. Warnings arrive
 * through a global hook that the fixture sets up around each test.
 */
#include "script_test_util.h"

namespace {

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
    }
    // The hook outlives the fixture, so without this a later test could still run the lambda set
    // here.
    void TearDown() override { SetWarningBoxHook(nullptr); }

    // The name T.snr turns up in messages, while the script itself comes from text. EXPECT_TRUE is
    // used because an ASSERT does not compile in a function that returns a value.
    std::unique_ptr<CScriptParser> Parse(const std::string& text) {
        auto parser = std::make_unique<CScriptParser>("T.snr");
        EXPECT_TRUE(parser->ParseText("SCRIPT_CHAPTER", text));
        return parser;
    }
    std::string Error(const std::string& text) {
        return FatalWarning([&] {
            CScriptParser parser("T.snr");
            parser.ParseText("SCRIPT_CHAPTER", text);
        });
    }
};

// Blank lines, comments and leading blanks are skipped before the tag is looked for. The tag is
// compared with its case and as a prefix, so script_chapter fails while SCRIPT_CHAPTER_V2 with
// more words behind it passes. A text with no line left fails too.
TEST_F(ParserTest, FirstLineMustCarryTheTag) {
    CScriptParser parser("T.snr");
    EXPECT_FALSE(parser.ParseText("SCRIPT_CHAPTER", "script_chapter\n"));
    EXPECT_FALSE(parser.ParseText("SCRIPT_CHAPTER", "  // only a comment\n\n"));
    EXPECT_TRUE(parser.ParseText("SCRIPT_CHAPTER", "\n// x\n  SCRIPT_CHAPTER_V2 extra\n"));
}

// Section words ignore case and match by their beginning: DECLAREMORE opens a DECLARE section and
// ENDING closes INIT. Lines outside a section are dropped, even one that looks like a declaration.
TEST_F(ParserTest, SectionNamesAndTextBetweenSections) {
    auto parser = Parse("SCRIPT_CHAPTER\nstray words are ignored\nSECTION declare\n$a 5\n"
                        "SECTION END\n$not a declaration\nSECTION DECLAREMORE\n$b\nSECTION END\n"
                        "SECTION INIT\nSET $a, 1\nSECTION ENDING\n");
    ASSERT_EQ(parser->m_Variables.size(), 2u);
    EXPECT_EQ(parser->m_Variables[1].name, "b");
    // Positions go on counting across DECLARE sections, so $b follows $a at 1.
    EXPECT_EQ(parser->m_Variables[1].position, 1);
    EXPECT_EQ(parser->m_Init.size(), 1u);
}

TEST_F(ParserTest, DeclarationValues) {
    struct Case {
        const char* line;
        bool variable;
        const char* name;
        // Digits are read up to the first other character, so 12abc gives 12; * gives 2147483647
        // and quoted text gives 0. A variable may leave the value out and is then 0, but a
        // constant without one is a syntax error.
        uint32_t value;
    } cases[] = {
        {"$plain", true, "plain", 0},          {"$five 5", true, "five", 5},
        {"_MAX *", false, "MAX", 2147483647u}, {"_N 12abc", false, "N", 12},
        {"_T \"text\"", false, "T", 0},
    };
    for (const Case& c : cases) {
        auto parser =
            Parse(std::string("SCRIPT_CHAPTER\nSECTION DECLARE\n") + c.line + "\nSECTION END\n");
        const auto& list = c.variable ? parser->m_Variables : parser->m_Constants;
        ASSERT_EQ(list.size(), 1u) << c.line;
        EXPECT_EQ(list[0].name, c.name);
        EXPECT_EQ(list[0].value, c.value) << c.line;
    }
}

// Each script gives one message at one line.
TEST_F(ParserTest, ErrorMessagesAndLines) {
    struct Case {
        const char* text;
        unsigned line;
        const char* message;
    } cases[] = {
        {"SECTION END\n", 2, "erreur de parité section."},
        {"SECTION MACRO\n", 2, "section utilisée hors de son contexte."},
        {"SECTION DIALOG\n", 2, "section utilisée hors de son contexte."},
        {"SECTION NOWHERE\n", 2, "erreur de syntaxe."},
        {"SECTION\n", 2, "erreur de syntaxe."},
        {"SECTION DECLARE\n_C -1\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION DECLARE\n_C\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION DECLARE\n$v -1\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION DECLARE\n#x\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION DECLARE\n$a\n", 3, "fin de fichier inattendue."},
        {"SECTION INIT\nENDIF\nSECTION END\n", 3, "token utilisé hors de son contexte."},
        {"SECTION INIT\nSYNCTIME 2\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nSET $a 5\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nSET _A, 5\nSECTION END\n", 3, "type opérande illégal."},
        {"SECTION INIT\nSET a, 5\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nSET $a,\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nSET $a, x\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nFIGHT $a, 5\nSECTION END\n", 3, "type opérande illégal."},
        {"SECTION INIT\nRUN\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nhello\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nSECTION LOOP\n", 3, "erreur de parité section."},
        {"SECTION INIT\nIF $a = 1\n{\nSECTION END\n", 5, "erreur de parité section."},
        {"SECTION INIT\nIF _MAX = $a\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nIF $a & 3\n{\n}\nSECTION END\n", 3, "opérateur illégal."},
        {"SECTION INIT\nIF $a 3\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nIF $a = \"x\"\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nIF $a = 1 &$b = 2\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nIF $a = 1 & 2 = $b\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nIF @SYS.CDNUM(1 = 1\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nIF $a = 1\n{\n", 4, "fin de fichier inattendue."},
        {"SECTION INIT\nONDIALOG 12 3\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nONEVENT\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION EVENTS\nDIALOG\n{\nID 1\nENTITE 2\n}\nSECTION END\n", 7,
         "paramètre obligatoire \"AREA\" manquant."},
        {"SECTION EVENTS\nUSEM\n{\nGIVE\n", 5, "token utilisé hors de son contexte."},
        {"SECTION EVENTS\nGIVE\nID 1\n", 4, "token utilisé hors de son contexte."},
        {"SECTION EVENTS\nGIVE\n}\n", 4, "erreur de parité bloc."},
        {"SECTION EVENTS\nGIVE\n{\n{\n", 5, "erreur de parité bloc."},
        {"SECTION EVENTS\nGIVE\n{\nID\n}\n", 5, "erreur de syntaxe."},
        {"SECTION EVENTS\nGIVE\n{\nID 1\n", 5, "fin de fichier inattendue."},
        {"SECTION EVENTS\nGIVE\n{\nAREA 1\n}\n", 6, "paramètre obligatoire \"ID\" manquant."},
        {"SECTION EVENTS\nSET\n", 3, "token utilisé hors de son contexte."},
        {"SECTION EVENTS\nSECTION INIT\n", 3, "erreur de parité section."},
        {"SECTION COMBATS\nFIGHT\n{\nID 1\nstray words\n}\n", 6, "erreur de syntaxe."},
        {"SECTION COMBATS\nFIGHT\n{\nID 1\nAREA 2\nCAMERA 3\n}\n", 8,
         "paramètre obligatoire \"TARGET\" manquant."},
        {"SECTION COMBATS\nFIGHT\n{\nOPPONENT\n{\nENTITE 1\nANIM 1\n}\n", 8, "erreur de syntaxe."},
        {"SECTION COMBATS\nFIGHT\n{\nOPPONENT\n{\nENTITE 1\nBOX 1\n}\n", 9,
         "paramètre obligatoire \"ANIM\" manquant."},
        {"SECTION COMBATS\nGIVE\n", 3, "token utilisé hors de son contexte."},
        {"SECTION EVENTS\nFIGHT\n{\nID 1\nAREA 1\n}\n", 7,
         "paramètre obligatoire \"LIST\" manquant."},
        {"SECTION EVENTS\nFIGHT\n{\nID 1\nAREA 1\nLIST (1,2) junk\n}\n", 7, "erreur de syntaxe."},
        {"SECTION EVENTS\nFIGHT\n{\nLIST (1,)\n}\n", 5, "erreur de syntaxe."},
        {"SECTION EVENTS\nFIGHT\n{\nLIST ()\n}\n", 5, "erreur de syntaxe."},
        {"SECTION EVENTS\nDIALOG\n{\nID 1\nAREA 1\nENTITE 1\nSUJET\n{\nID 2\n}\n}\n", 11,
         "paramètre obligatoire \"TALK\" manquant."},
        {"SECTION CTR\nCTR\n{\nPROG\n{\nSET $a, 1\n}\n}\n", 9,
         "paramètre obligatoire \"ID\" manquant."},
        {"SECTION CTR\nCTR\n{\nID 1\nPROG\n{\nIF $a = 1\n{\nSYNCCOMM\n}\n}\n}\n", 10,
         "erreur de syntaxe."},
        {"SECTION CTR\nPROG\n", 3, "token utilisé hors de son contexte."},
    };
    for (const Case& c : cases) {
        std::string text = std::string("SCRIPT_CHAPTER\n") + c.text;
        EXPECT_EQ(Error(text), LineError("T.snr", c.line, c.message)) << c.text;
    }
}

TEST_F(ParserTest, LineNumbersCountCommentsAndEmptyLines) {
    EXPECT_EQ(Error("SCRIPT_CHAPTER\r\n\r\n// note\r\n   \r\nSECTION INIT\r\nENDIF // x\r\n"),
              LineError("T.snr", 6, "token utilisé hors de son contexte."));
}

// A letter or underscore behind the word breaks the match, a digit does not: SET2 is SET, but SETX
// and GIVE_X give -1. Case is ignored. Whole words matter because some keywords begin others, as
// FX does FXFRAME and SYNC does SYNCSTATE.
TEST_F(ParserTest, KeywordsMatchWholeWordsOnly) {
    struct Case {
        const char* text;
        int keyword;
    } cases[] = {
        {"GIVE", 16},   {"give 3", 16},    {"GIVEM", 17},     {"GIVE_X", -1},
        {"SET2", 4},    {"PICK_CAD", 78},  {"FXFRAME 1", 83}, {"FX 1", 82},
        {"SYNC 1", 85}, {"SYNCSTATE", 64}, {"SETX", -1},      {"RET_TC_P", 28},
    };
    for (const Case& c : cases) EXPECT_EQ(CScriptParser::FindKeyword(c.text), c.keyword) << c.text;
}

TEST_F(ParserTest, ConditionClausesAndLinks) {
    auto parser =
        Parse("SCRIPT_CHAPTER\nSECTION LOOP\nIF NOT $a >= 3 & $b != 4 | @OBJ.ACTIVE(1) < _K\n"
              "{\n#CAM.LOCK()\n}\nSECTION END\n");
    ASSERT_EQ(parser->m_Loop.size(), 1u);
    const CScriptStatement* clause = parser->m_Loop[0].get();
    struct Expected {
        const char* left;
        // Operators are stored as numbers: >= is 5, != is 2 and < is 4.
        int op;
        // 1 joins to the next clause with &, 0 with |. The last clause also holds 0, so the end of
        // the chain shows in next and not in link.
        int link;
    } expected[] = {{"$a", 5, 1}, {"$b", 2, 0}, {"@OBJ.ACTIVE(1)", 4, 0}};
    for (const Expected& e : expected) {
        ASSERT_NE(clause, nullptr);
        EXPECT_EQ(clause->first.text, e.left);
        EXPECT_EQ(clause->key, e.op);
        EXPECT_EQ(clause->link, e.link);
        // NOT is written once, before the first clause, but marks all three clauses of the chain.
        EXPECT_TRUE(clause->negate);
        clause = clause->next.get();
    }
    EXPECT_EQ(clause, nullptr);
    EXPECT_EQ(parser->m_Loop[0]->children.size(), 1u);
    EXPECT_EQ(parser->m_Loop[0]->next->next->second.text, "_K");
}

TEST_F(ParserTest, HandlersAndSyncRecords) {
    auto parser = Parse("SCRIPT_CHAPTER\nSECTION LOOP\nONDIALOG 12 SUJET 3 PERM\n{\n}\n"
                        "ONEVENT _E\n{\n}\nONFIGHT 4 PERM\n{\n}\nSECTION END\n"
                        "SECTION CTR\nCTR\n{\nID 7\nPROG\n{\nSYNCSTATE 3, \"Idle\" WIDE BEGIN\n}\n"
                        "PROG\n{\nSYNCFX 5 0\nSYNCCOMM anything\n}\n}\nSECTION END\n");
    ASSERT_EQ(parser->m_Loop.size(), 3u);
    const CScriptStatement& dialog = *parser->m_Loop[0];
    EXPECT_EQ(dialog.handlerKind, kHandlerDialog);
    // The number kept for SUJET; the handler tests use the same 4 as the middle part of their
    // dialog key.
    EXPECT_EQ(dialog.key, 4);
    EXPECT_EQ(dialog.first.value, 12u);
    EXPECT_EQ(dialog.second.value, 3u);
    EXPECT_EQ(dialog.flag, 1);
    EXPECT_EQ(parser->m_Loop[1]->handlerKind, kHandlerEvent);
    EXPECT_EQ(parser->m_Loop[1]->flag, 0);
    EXPECT_EQ(parser->m_Loop[2]->handlerKind, kHandlerFight);
    ASSERT_EQ(parser->m_Ctrs.size(), 1u);
    const CCtrDecl& ctr = *parser->m_Ctrs[0];
    ASSERT_EQ(ctr.programs.size(), 2u);
    // The second PROG is number 1, so counting starts at 0.
    EXPECT_EQ(ctr.programs[1].number, 1);
    const CScriptStatement& state = *ctr.programs[0].statements[0];
    EXPECT_EQ(state.kind, kStatementSyncState);
    // The quotes are stripped, and the two words behind the text set flag and begin.
    EXPECT_EQ(state.second.text, "Idle");
    EXPECT_EQ(state.flag, 1);
    EXPECT_EQ(state.begin, 1);
    EXPECT_EQ(ctr.programs[1].statements[0]->kind, kStatementSyncFx);
    EXPECT_EQ(ctr.programs[1].statements[1]->kind, kStatementSyncComm);
}

TEST_F(ParserTest, EventBlocksKeepTheLaterFieldAndTheirSubEvents) {
    // Stray words inside an event block are skipped, although the FIGHT block of a COMBATS section
    // refuses them. The USE blocks nested in USEM pass with an ID and no AREA.
    auto parser =
        Parse("SCRIPT_CHAPTER\nSECTION EVENTS\nUSE\n{\nID 1\nID 2\nAREA 5\nITEM (1,2) ($a, _b, 3)\n"
              "PRIMTRIG\n{\nTRIGGER 9\nORIENT \"TO\"\n}\nCOMMENT 4 PRE\nstray words\n}\n"
              "USEM\n{\nID 3\nAREA 6\nUSE\n{\nID 4\n}\nUSE\n{\nID 5\n}\n}\nSECTION END\n");
    ASSERT_EQ(parser->m_Events.size(), 2u);
    const CEventDecl& use = *parser->m_Events[0];
    EXPECT_EQ(use.id.value, 2u);
    // Each parenthesis is one tuple, and the tuples of a field may differ in length: two items
    // here, then three.
    ASSERT_EQ(use.item.size(), 2u);
    EXPECT_EQ(use.item[1].size(), 3u);
    EXPECT_EQ(use.item[1][1].text, "_b");
    EXPECT_EQ(use.primtrig.trigger.value, 9u);
    EXPECT_EQ(CInterp::GetOrientMode(use.primtrig.orient), 2);
    EXPECT_EQ(use.commentPre, 1);
    const CEventDecl& multi = *parser->m_Events[1];
    ASSERT_EQ(multi.subEvents.size(), 2u);
    EXPECT_EQ(multi.subEvents[1]->id.value, 5u);
}

TEST_F(ParserTest, OrientAndHeightWords) {
    struct Case {
        // Each word goes through both functions: a word that one of them does not know gives its
        // default, 0 for orient and 2 for height. Case counts for TO, since to falls back to 0.
        const char* word;
        int orient;
        int height;
    } cases[] = {{"TO", 2, 2}, {"to", 0, 2}, {"North", 0, 2}, {"as", 1, 2}, {"FACE", 3, 2},
                 {"hs", 0, 0}, {"H0", 0, 1}, {"h2", 0, 3},    {"", 0, 2}};
    for (const Case& c : cases) {
        CScriptArg arg;
        arg.form = *c.word ? EArgForm::Text : EArgForm::None;
        arg.text = c.word;
        EXPECT_EQ(CInterp::GetOrientMode(arg), c.orient) << c.word;
        EXPECT_EQ(CInterp::GetHeightClass(arg), c.height) << c.word;
    }
}

// In a signature, semicolons split the slots, and S: names a word whose presence sets the slot's
// flag. The word ignores case and matches by its beginning, so sujet and PERMANENT both fit.
TEST_F(ParserTest, ArgumentSignatures) {
    std::vector<CArgSlot> slots;
    EXPECT_TRUE(CScriptParser::ParseArgs("12 sujet 3 PERMANENT", "RS;S:SUJET;RS;S:PERM", slots, 4));
    EXPECT_TRUE(slots[1].flag);
    EXPECT_EQ(slots[2].values[0].value, 3u);
    EXPECT_TRUE(slots[3].flag);
    EXPECT_FALSE(CScriptParser::ParseArgs("12", "RS;RS", slots, 2));
    // The text is complete here, but the signature describes one slot while the caller asks for
    // two.
    EXPECT_FALSE(CScriptParser::ParseArgs("12", "RS", slots, 2));
    // Text left over after the last slot is accepted, and a blank inside quotes does not split the
    // value.
    EXPECT_TRUE(CScriptParser::ParseArgs("\"a b\" * rest", "RS;RS", slots, 2));
    EXPECT_EQ(slots[0].values[0].text, "a b");
    EXPECT_EQ(slots[1].values[0].value, 2147483647u);
    EXPECT_TRUE(CScriptParser::ParseArgs("MODE = 4", "KS:MODE", slots, 1));
    EXPECT_EQ(slots[0].values[0].value, 4u);
    // A quote that is not closed fails rather than running to the end of the text.
    EXPECT_FALSE(CScriptParser::ParseArgs("\"open", "RS", slots, 1));
}

} // namespace
