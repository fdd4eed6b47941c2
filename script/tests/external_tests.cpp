/*
 * Checks how scripts reach the host's external functions: the table of registrations, the
 * resolving of a call when a chapter compiles, and the values handed over when it runs. The call
 * tests load a chapter from text, and the recording host keeps the name, scope, values and texts
 * of the calls for comparison. Statements under INIT run during the load, while those under LOOP
 * need a Step.
 */
#include "script_test_util.h"

#include <set>

namespace {

TEST(ExternalRegistry, TableHoldsEveryRegistration) {
    auto rows = ExternalRegistrations();
    int expressions = 0;
    int commands = 0;
    std::set<std::string> distinct;
    for (const CExternalRow& row : rows) {
        (row.kind == kCommand ? commands : expressions)++;
        // The mark keeps a command apart from an expression of the same name: OBJ.ENMAING exists
        // as both, with 2 arguments and with 1.
        distinct.insert(std::string(kDomainNames[row.domain]) + (row.kind ? "#" : "@") + row.name);
        EXPECT_LE(row.args, 8) << row.name;
    }
    EXPECT_EQ(rows.size(), 248u);
    EXPECT_EQ(expressions, 30);
    EXPECT_EQ(commands, 218);
    // One less than the rows: CAM.FIX is registered twice as a command, the pair at positions 3
    // and 5 below.
    EXPECT_EQ(distinct.size(), 247u);

    // Every interpreter registers the whole table once, as it is constructed.
    CRecordingScriptHost host;
    CInterp interp(host, "S\\", 0);
    const CExternalRegistry& registry = interp.GetRegistry();
    EXPECT_EQ(registry.GetCount(), 248);
    // Held by reference, so the second registration further down shows in it: 12 grows to 24.
    const auto& cam = registry.List(kCam, kCommand);
    ASSERT_EQ(cam.size(), 12u);
    EXPECT_STREQ(cam[3]->GetName(), "FIX");
    EXPECT_STREQ(cam[5]->GetName(), "FIX");
    EXPECT_EQ(registry.Find(kCam, kCommand, "fix"), cam[3]);
    EXPECT_EQ(registry.Find(kObj, kExpression, "ENMAING")->GetArgCount(), 1);
    EXPECT_EQ(registry.Find(kObj, kCommand, "ENMAING")->GetArgCount(), 2);
    EXPECT_EQ(registry.Find(kObj, kCommand, "LOADMAINGD")->GetArgCount(), 8);
    EXPECT_EQ(registry.Find(kDlg, kCommand, "DISABLESTDOPTCATT")->GetArgCount(), 3);
    EXPECT_EQ(registry.Find(kSnd, kExpression, "STRVOL")->GetArgCount(), 0);
    // The result is a row's index, here the last, found without regard to case; -1 tells that the
    // name has no row of that kind.
    EXPECT_EQ(FindRegistration("dec", "pushparent", kCommand), static_cast<int>(rows.size()) - 1);
    EXPECT_EQ(FindRegistration("DEC", "PUSHPARENT", kExpression), -1);

    // Registering again appends behind the first registrations, which lookups keep finding.
    const CExternal* fix = registry.Find(kCam, kCommand, "FIX");
    EXPECT_TRUE(interp.RegisterExternals());
    EXPECT_EQ(registry.GetCount(), 496);
    EXPECT_EQ(cam.size(), 24u);
    EXPECT_EQ(registry.Find(kCam, kCommand, "FIX"), fix);
}

class ExternalCallTest : public ScriptTest {};

// A chapter whose INIT holds one line; "" when it loads, else the message shown.
TEST_F(ExternalCallTest, ResolutionTable) {
    // The messages show which check fails first. #OBJECT.LOCK(1) gets past the domain and fails on
    // the name, where #XYZ.LOCK(1) fails on the domain. A comma splits the arguments even between
    // quotes, so TIM.ADD("a,b") has one too many. An empty last argument passes in LOCK(1, ), but
    // an empty first one in LOCK(, 2) does not.
    struct Case {
        const char* line;
        const char* message; // null: compiles
        const char* called;
    } cases[] = {
        {"#cam.fix()", nullptr, "CAM.FIX"},
        {"#CAM FIX( )", nullptr, "CAM.FIX"},
        {"#OBJ.ENMAING(1, 2)", nullptr, "OBJ.ENMAING"},
        {"#OBJ.ENMAING(1)", "nombre d'arguments invalide.", nullptr},
        {"#OBJ.ACTIVE(1)", "variable/commande externe inconnue.", nullptr},
        {"#SYS.CDNUM", "erreur de syntaxe.", nullptr},
        {"#OBJ.LOCK(-1)", "erreur de syntaxe.", nullptr},
        {"#OBJ.LOCK(_PLAYER)", nullptr, "OBJ.LOCK"},
        {"#OBJ.LOCK(1, 2)", "nombre d'arguments invalide.", nullptr},
        {"#OBJ.LOCK(, 2)", "nombre d'arguments invalide.", nullptr},
        {"#OBJ.LOCK(1", "nombre d'arguments invalide.", nullptr},
        {"#OBJ.LOCK(1, )", nullptr, "OBJ.LOCK"},
        {"#OBJ.LOCK($missing)", "erreur de syntaxe.", nullptr},
        {"#OBJ.LOCK(_missing)", "erreur de syntaxe.", nullptr},
        {"#OBJ.LOCK(x)", "erreur de syntaxe.", nullptr},
        {"#XYZ.LOCK(1)", "domaine inconnu.", nullptr},
        {"#OBJECT.LOCK(1)", "variable/commande externe inconnue.", nullptr},
        {"#OB", "domaine inconnu.", nullptr},
        {"#OBJ", "erreur de syntaxe.", nullptr},
        {"#OBJ.", "erreur de syntaxe.", nullptr},
        {"#OBJ.LOCK(@x)", nullptr, "OBJ.LOCK"},
        {"#TIM.ADD(\"a,b\")", "nombre d'arguments invalide.", nullptr},
        {"#TIM.ADD(\"open)", "erreur de syntaxe.", nullptr},
    };
    // A literal -1 is refused as an argument, yet the constant 4294967295, the same 32 bits, is
    // accepted through its name.
    SetGame("_PLAYER 4294967295\n");
    for (const Case& c : cases) {
        m_Host.m_Calls.clear();
        std::string body = std::string("SECTION INIT\n") + c.line + "\nSECTION END\n";
        if (c.message) {
            // The call is the body's second line and the message says 3, since the chapter file
            // has one line ahead of the body.
            EXPECT_EQ(FatalWarning([&] { Load(body); }),
                      LineError(ChapterPath(1, 1).c_str(), 3, c.message))
                << c.line;
        } else {
            EXPECT_EQ(Load(body), 0) << c.line;
            ASSERT_EQ(m_Host.m_Calls.size(), 1u) << c.line;
            EXPECT_EQ(m_Host.m_Calls[0].name, c.called);
            EXPECT_TRUE(m_Host.m_Calls[0].command);
        }
    }
}

TEST_F(ExternalCallTest, ArgumentValues) {
    SetGame("$g 3\n_K 4294967295\n");
    // The answer 1 makes the IF true, so TIM.ADD runs in both passes.
    m_Host.m_Results["SYS.CDNUM"] = [](const CRecordingScriptHost::Call&) { return 1u; };
    EXPECT_EQ(FatalWarning([&] { Load("SECTION INIT\n#NAR.COMMENT(\"a, b\")\nSECTION END\n"); }),
              LineError(ChapterPath(1, 1).c_str(), 3, "nombre d'arguments invalide."));
    ASSERT_EQ(Load("SECTION DECLARE\n$n\nSECTION END\nSECTION LOOP\nADD $n, 1\n"
                   "#OBJ.LOADACCESS($n, _K)\n#OBJ.SENDEVENT(\"a\", %)\n"
                   "IF @SYS.CDNUM() = 1\n{\n#TIM.ADD($g)\n}\nSECTION END\n"),
              0);
    m_Host.m_Calls.clear();
    Step();
    Step();
    // Four calls a pass: index 4 is the second pass's LOADACCESS, by which time $n has gone from 1
    // to 2.
    std::vector<std::string> expected = {"OBJ.LOADACCESS", "OBJ.SENDEVENT", "SYS.CDNUM", "TIM.ADD",
                                         "OBJ.LOADACCESS", "OBJ.SENDEVENT", "SYS.CDNUM", "TIM.ADD"};
    EXPECT_EQ(CallNames(), expected);
    const auto& calls = m_Host.m_Calls;
    // A variable passes its value at each call, a constant its compile-time value.
    EXPECT_EQ(calls[0].values, (std::vector<uint32_t>{1, 4294967295u}));
    EXPECT_EQ(calls[4].values, (std::vector<uint32_t>{2, 4294967295u}));
    EXPECT_EQ(calls[0].scope, 2);
    EXPECT_EQ(calls[1].texts[0], "a");
    // The argument % arrives as value 0 with an empty text.
    EXPECT_EQ(calls[1].values[1], 0u);
    EXPECT_TRUE(calls[1].texts[1].empty());
    EXPECT_FALSE(calls[2].command);
    EXPECT_TRUE(calls[2].values.empty());
    EXPECT_EQ(calls[3].values[0], 3u);
}

TEST_F(ExternalCallTest, QuotedTextsReachTheHandlerWhole) {
    ASSERT_EQ(Load("SECTION INIT\n#NAR.COMMENT(\"Bonjour à tous\")\n"
                   "#SND.STREAM2D(\"music\\\\theme\", 80)\nSECTION END\n"),
              0);
    ASSERT_EQ(m_Host.m_Calls.size(), 2u);
    EXPECT_EQ(m_Host.m_Calls[0].texts[0], "Bonjour à tous");
    // The script holds two backslashes here and both arrive: the reader does not treat them as an
    // escape.
    EXPECT_EQ(m_Host.m_Calls[1].texts[0], "music\\\\theme");
    EXPECT_EQ(m_Host.m_Calls[1].values[1], 80u);
    // Two texts are two values, as two addresses were.
    EXPECT_NE(m_Host.m_Calls[0].values[0], m_Host.m_Calls[1].values[0]);
}

} // namespace
