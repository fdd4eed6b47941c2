/*
 * Runs small chapter scripts through the interpreter and checks conditions, arithmetic, compile
 * errors, handler blocks and operand lookup. A test sets the game or quest text first and then
 * loads a chapter; loading runs the INIT section, and Step runs LOOP ticks. Results come back
 * through script variables, recorded host calls or captured warnings. m_Host stands for the world
 * outside the script, so its events, dialogs and combats have to be set before the tick that
 * should see them.
 */
#include "script_test_util.h"

namespace {

class NodeTest : public ScriptTest {
protected:
    // Runs one LOOP tick of a chapter whose LOOP sets $r to 1 when the condition holds.
    uint32_t Condition(const std::string& condition, const std::string& init = "") {
        // init must be empty or end with a newline, because SECTION END is glued straight after
        // it. $r is declared without a value and starts at 0, so a false condition reads back as
        // 0.
        EXPECT_EQ(Load("SECTION DECLARE\n$a\n$b\n$r\nSECTION END\nSECTION INIT\n" + init +
                       "SECTION END\nSECTION LOOP\nIF " + condition +
                       "\n{\nSET $r, 1\n}\nSECTION END\n"),
                  0);
        Step();
        return Var("r");
    }
};

// 5 - 7 wraps to 4294967294, which is greater than 3; a signed comparison would see -2 and answer
// 0.
TEST_F(NodeTest, ComparisonsAreUnsigned) {
    struct Case {
        const char* init;
        const char* condition;
        uint32_t holds;
    } cases[] = {
        {"SET $a, 3\n", "$a = 3", 1},
        {"SET $a, 3\n", "$a != 3", 0},
        {"SET $a, 4\n", "$a > 3", 1},
        {"SET $a, 3\n", "$a > 3", 0},
        {"SET $a, 2\n", "$a < 3", 1},
        {"SET $a, 3\n", "$a >= 3", 1},
        {"SET $a, 3\n", "$a <= 2", 0},
        {"SET $a, 5\nSUB $a, 7\n", "$a > 3", 1},
        {"SET $a, 5\nSUB $a, 7\n", "$a = 4294967294", 1},
        {"SET $a, 1\nSET $b, 1\n", "$a = $b", 1},
        {"SET $a, 1\n", "$a <= _ONE", 1},
    };
    SetGame("_ONE 1\n");
    for (const Case& c : cases) EXPECT_EQ(Condition(c.condition, c.init), c.holds) << c.condition;
}

// NOT applies clause by clause, and a chain is decided from its last clause back.
TEST_F(NodeTest, ChainsAndNot) {
    // With NOT, both clauses are negated, and the head negates the combined result. For a=1, b=1
    // and &, the tail gives not 1 = 0, the head's 1 & 0 is 0, and its negation is 1. For a=1, b=0
    // the tail gives 1, 1 & 1 is 1, and the answer is 0. In the last row a left-to-right reading,
    // (a | b) & c, would give 0 instead of 1.
    struct Case {
        int a;
        int b;
        const char* condition;
        uint32_t holds;
    } cases[] = {
        {1, 1, "$a = 1 & $b = 1", 1},
        {1, 0, "$a = 1 & $b = 1", 0},
        {0, 1, "$a = 1 & $b = 1", 0},
        {0, 0, "$a = 1 | $b = 1", 0},
        {0, 1, "$a = 1 | $b = 1", 1},
        {1, 0, "$a = 1 | $b = 1", 1},
        // NOT a & b is b or not a; NOT a | b is b and not a.
        {1, 1, "NOT $a = 1 & $b = 1", 1},
        {0, 1, "NOT $a = 1 & $b = 1", 1},
        {1, 0, "NOT $a = 1 & $b = 1", 0},
        {0, 0, "NOT $a = 1 & $b = 1", 1},
        {1, 1, "NOT $a = 1 | $b = 1", 0},
        {1, 0, "NOT $a = 1 | $b = 1", 0},
        {0, 1, "NOT $a = 1 | $b = 1", 1},
        {0, 0, "NOT $a = 1 | $b = 1", 0},
        // a | (b & c) read from the last clause: a false AND clause does not stop the head.
        {1, 0, "$a = 1 | $b = 1 & $a = 0", 1},
    };
    for (const Case& c : cases) {
        std::string init =
            "SET $a, " + std::to_string(c.a) + "\nSET $b, " + std::to_string(c.b) + "\n";
        EXPECT_EQ(Condition(c.condition, init), c.holds)
            << c.condition << " a=" << c.a << " b=" << c.b;
    }
}

TEST_F(NodeTest, ChainEvaluatesItsClausesFromTheLast) {
    // Ten times the argument: the last clause compares $a, still 0, with 30 and is false, while
    // the head compares 10 with 10 and is true.
    m_Host.m_Results["TIM.VALUE"] = [](const CRecordingScriptHost::Call& call) {
        return call.values[0] * 10;
    };
    m_Host.m_Results["TIM.ACTIVE"] = [](const CRecordingScriptHost::Call&) { return 0u; };
    EXPECT_EQ(Condition("@TIM.VALUE(1) = 10 | @TIM.ACTIVE(2) = 1 & $a = @TIM.VALUE(3)"), 1u);
    // The last clause is false, so the AND clause answers without calling TIM.ACTIVE; the
    // head then compares its own operands.
    std::vector<std::string> expected = {"TIM.VALUE", "TIM.VALUE"};
    EXPECT_EQ(CallNames(), expected);
    EXPECT_EQ(m_Host.m_Calls[0].values[0], 3u);
    EXPECT_EQ(m_Host.m_Calls[1].values[0], 1u);
}

// No Step is needed, since INIT has run by the time Load returns. 4000000000 + 500000000 =
// 4500000000 wraps by 4294967296 to 205032704, 9 / 2 drops the remainder, and * stands for
// 2147483647.
TEST_F(NodeTest, Arithmetic) {
    ASSERT_EQ(Load("SECTION DECLARE\n$a 7\n$b 3\n$c\n$d 4000000000\n$e 9\nSECTION END\n"
                   "SECTION INIT\nMUL $a, $b\nADD $d, 500000000\nDIV $e, 2\nSET $c, *\n"
                   "SECTION END\n"),
              0);
    EXPECT_EQ(Var("a"), 21u);
    EXPECT_EQ(Var("d"), 205032704u);
    EXPECT_EQ(Var("e"), 4u);
    EXPECT_EQ(Var("c"), 2147483647u);
}

// $z has no declared value and so is 0. The failed DIV does not stop the section, as $after shows,
// and Load still returns 0.
TEST_F(NodeTest, DivisionByZeroKeepsTheVariableAndWarns) {
    ASSERT_EQ(Load("SECTION DECLARE\n$a 12\n$z\n$after\nSECTION END\nSECTION INIT\n"
                   "DIV $a, $z\nSET $after, 1\nSECTION END\n"),
              0);
    EXPECT_EQ(Var("a"), 12u);
    EXPECT_EQ(Var("after"), 1u);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], LineError(ChapterPath(1, 1).c_str(), 8, "division par zéro."));
}

TEST_F(NodeTest, CompileErrors) {
    struct Case {
        const char* body;
        // Counted as if body followed the tag line directly; the loop adds 3 for the DECLARE
        // section put in front. For SET $nope the tag is 1, SECTION INIT 2 and SET 3, which
        // becomes 6. An unknown constant as a CTR's ID is reported at the CTR line, not at the ID
        // line.
        unsigned line;
        const char* message;
    } cases[] = {
        {"SECTION INIT\nSET $nope, 1\nSECTION END\n", 3, "variable non déclarée."},
        {"SECTION INIT\nSET $x, _NOPE\nSECTION END\n", 3, "constante non déclarée."},
        {"SECTION INIT\nIF $nope = 1\n{\n}\nSECTION END\n", 3, "variable non déclarée."},
        {"SECTION INIT\nIF $x = _NOPE\n{\n}\nSECTION END\n", 3, "constante non déclarée."},
        {"SECTION INIT\nRUN $x\nSECTION END\n", 3, "type illégal."},
        {"SECTION INIT\nOVER _NOPE\nSECTION END\n", 3, "constante non déclarée."},
        {"SECTION INIT\nFIGHT 1, $x\nSECTION END\n", 3, "type illégal."},
        {"SECTION INIT\nCPC 3\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nONEVENT \"e\"\n{\n}\nSECTION END\n", 3, "erreur de syntaxe."},
        {"SECTION INIT\nONEVENT $nope\n{\n}\nSECTION END\n", 3, "variable non déclarée."},
        {"SECTION INIT\nSET $x, @OBJ.LOCK(1)\nSECTION END\n", 3,
         "variable/commande externe inconnue."},
        {"SECTION CTR\nCTR\n{\nID 1\nPROG\n{\nSYNCTIME $x\n}\n}\nSECTION END\n", 8,
         "type illégal."},
        {"SECTION CTR\nCTR\n{\nID 1\nPROG\n{\nSYNCSTATE 1, 2\n}\n}\nSECTION END\n", 8,
         "erreur de syntaxe."},
        {"SECTION CTR\nCTR\n{\nID _NOPE\nPROG\n{\n}\n}\nSECTION END\n", 3,
         "constante non déclarée."},
    };
    for (const Case& c : cases) {
        std::string body = std::string("SECTION DECLARE\n$x\nSECTION END\n") + c.body;
        EXPECT_EQ(FatalWarning([&] { Load(body); }),
                  LineError(ChapterPath(1, 1).c_str(), c.line + 3, c.message))
            << c.body;
    }
}

// Variables share one numbering across the scopes: the game's $v is 0, the quest's $q is 1 and the
// chapter's $v is 2. Scope 1 finds the game's $v, while scope 2 finds the chapter's own, so the
// quest's INIT copies 1 and the chapter's copies 2. The lookup ignores case.
TEST_F(NodeTest, ChapterNamesHideGameNamesFromChapterStatementsOnly) {
    SetGame("$v 1\n");
    SetQuest(1, "$q\n", "SECTION INIT\nSET $q, $v\nSECTION END\n");
    ASSERT_EQ(Load("SECTION DECLARE\n$v 2\n$c\nSECTION END\nSECTION INIT\nSET $c, $v\n"
                   "SECTION END\n"),
              0);
    EXPECT_EQ(Var("c"), 2u);
    EXPECT_EQ(m_pInterp->GetVar(static_cast<uint32_t>(m_pInterp->FindVariable(1, "q"))), 1u);
    EXPECT_EQ(m_pInterp->FindVariable(2, "V"), 2);
    EXPECT_EQ(m_pInterp->FindVariable(1, "v"), 0);
}

class HandlerTest : public ScriptTest {
protected:
    void LoadHandlers(const char* handler) {
        ASSERT_EQ(Load(std::string("SECTION DECLARE\n$runs\nSECTION END\nSECTION LOOP\n") +
                       handler + "\n{\nADD $runs, 1\n}\nSECTION END\n"),
                  0);
    }
};

// With PERM a handler catches up by one run per tick: a completion count of 2 gives its two runs
// on two ticks. The third completion waits while its comment is shown and runs on the tick after
// the flag clears.
TEST_F(HandlerTest, OnEventRunsOnceWithoutPermAndOncePerCompletionWithIt) {
    struct Case {
        const char* handler;
        uint32_t expected[5]; // $runs after each tick
    } cases[] = {
        {"ONEVENT 5", {0, 1, 1, 1, 1}},
        {"ONEVENT 5 PERM", {0, 1, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        // The case before leaves a count of 3 behind, which would fire the handler on the first
        // tick.
        m_Host.m_Events.clear();
        LoadHandlers(c.handler);
        // No event yet; then completions 2, comment shown, 3.
        Step();
        EXPECT_EQ(Var("runs"), c.expected[0]) << c.handler;
        m_Host.m_Events[5] = {2, false};
        Step();
        EXPECT_EQ(Var("runs"), c.expected[1]) << c.handler;
        Step();
        EXPECT_EQ(Var("runs"), c.expected[2]) << c.handler;
        m_Host.m_Events[5] = {3, true};
        Step();
        EXPECT_EQ(Var("runs"), c.expected[3]) << c.handler;
        m_Host.m_Events[5].commentShown = false;
        Step();
        EXPECT_EQ(Var("runs"), c.expected[4]) << c.handler;
    }
}

TEST_F(HandlerTest, OnDialogAndOnFight) {
    LoadHandlers("ONDIALOG 12 SUJET 3 PERM");
    // The key joins the dialog, the number the parser gives SUJET (4) and the subject 3. One
    // completion gives one run, so the second Step adds nothing.
    m_Host.m_Dialogs["12/4/3"] = 1;
    Step();
    Step();
    EXPECT_EQ(Var("runs"), 1u);
    m_Host.m_Dialogs["12/4/3"] = 2;
    Step();
    EXPECT_EQ(Var("runs"), 2u);

    LoadHandlers("ONFIGHT 8");
    m_Host.m_Combats[8] = {false, 1};
    Step();
    EXPECT_EQ(Var("runs"), 0u);
    m_Host.m_Combats[8] = {true, 1};
    Step();
    Step();
    EXPECT_EQ(Var("runs"), 1u);
}

TEST_F(HandlerTest, InterruptedBlockIsNotDoneUntilItEnds) {
    m_Host.m_Events[5] = {1, false};
    // The first Step stops after ADD, the second resumes at the GOZI command and stops after it,
    // and the third runs the last ADD and ends the block. The block goes on from where it stopped,
    // so $runs stays 1.
    ASSERT_EQ(Load("SECTION DECLARE\n$runs\n$after\nSECTION END\nSECTION LOOP\nONEVENT 5\n{\n"
                   "ADD $runs, 1\n#INT.GOZI(1, 2)\nADD $after, 1\n}\nSECTION END\n"),
              0);
    m_Host.m_ExitPendingCalls = 2; // after ADD and after the GOZI command
    Step();
    EXPECT_EQ(Var("runs"), 1u);
    EXPECT_EQ(Var("after"), 0u);
    Step();
    EXPECT_EQ(Var("after"), 0u);
    Step();
    EXPECT_EQ(Var("after"), 1u);
    Step();
    EXPECT_EQ(Var("runs"), 1u);
    EXPECT_EQ(Var("after"), 1u);
}

} // namespace

namespace {

class OperandTest : public ScriptTest {};

TEST_F(OperandTest, SectionValuesResolveAgainstTheScopes) {
    SetGame("$g\n_K 12\n");
    ASSERT_EQ(Load("SECTION DECLARE\n$c\nSECTION END\n"), 0);
    struct Case {
        EArgForm form;
        const char* text;
        uint32_t value;
        bool ok;
        // For a variable this is its index in the shared numbering, not its value: $g is 0 and $c
        // is 1. For _K it is the constant's value.
        uint32_t result;
        bool variable;
    } cases[] = {
        {EArgForm::Integer, "", 7, true, 7, false}, {EArgForm::Name, "_K", 0, true, 12, false},
        {EArgForm::Name, "$c", 0, true, 1, true},   {EArgForm::Name, "$g", 0, true, 0, true},
        {EArgForm::Name, "$x", 0, false, 0, false}, {EArgForm::Name, "_x", 0, false, 0, false},
        {EArgForm::Text, "t", 0, true, 0, false},   {EArgForm::None, "", 0, false, 0, false},
    };
    for (const Case& c : cases) {
        CScriptArg arg;
        arg.form = c.form;
        arg.text = c.text;
        arg.value = c.value;
        uint32_t result = 99;
        bool variable = false;
        EXPECT_EQ(m_pInterp->CompileOperand(arg, 2, &result, &variable), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(variable, c.variable) << c.text;
    }
}

TEST_F(OperandTest, ShortTuplesAreNotReadPastTheirEnd) {
    SetGame("_K 12\n");
    ASSERT_EQ(Load(""), 0);
    auto item = [](const char* text, uint32_t value) {
        CScriptArg arg;
        arg.form = *text ? EArgForm::Name : EArgForm::Integer;
        arg.text = text;
        arg.value = value;
        return arg;
    };
    std::vector<CScriptTuple> tuples = {
        {item("", 1), item("_K", 0), item("", 3)},
        {item("", 4)},
        {item("_nope", 0), item("", 6)},
    };
    // Missing and unknown items become 0xFFFFFFFF, a third item is dropped, and a pair of
    // 0xFFFFFFFF is added after the last tuple, so three tuples give four pairs.
    auto pairs = m_pInterp->TuplesToPairs(tuples, 2);
    std::vector<std::pair<uint32_t, uint32_t>> expectedPairs = {
        {1, 12}, {4, 0xFFFFFFFFu}, {0xFFFFFFFFu, 6}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    EXPECT_EQ(pairs, expectedPairs);
    // Triples get no closing entry. A missing or unknown item keeps what the tuple before it had:
    // _nope leaves id at 4 in the third triple.
    auto triples = m_pInterp->TuplesToTriples(tuples, 2);
    ASSERT_EQ(triples.size(), 3u);
    EXPECT_EQ(triples[0].key, 3u);
    EXPECT_EQ(triples[1].id, 4u);
    EXPECT_EQ(triples[1].value, 12u); // kept from the tuple before
    EXPECT_EQ(triples[1].key, 3u);
    EXPECT_EQ(triples[2].id, 4u);
    EXPECT_EQ(triples[2].value, 6u);
    auto first = m_pInterp->TuplesToTriples({{item("", 5)}}, 2);
    EXPECT_EQ(first[0].value, kScriptNone);
}

// The blocks are left open, so the depth check has to stop the load before the end of the text
// does. The line of the message is not fixed here, as it depends on the limit.
TEST_F(OperandTest, RunawayNestingIsRefused) {
    std::string body = "SECTION INIT\n";
    for (int i = 0; i < 5000; ++i) body += "IF $g = 0\n{\n";
    SetGame("$g\n");
    std::string warning = FatalWarning([&] { Load(body); });
    EXPECT_NE(warning.find("blocs imbriqués trop profondément."), std::string::npos) << warning;
}

} // namespace
