/*
 * Checks how effect scripts are split into tokens and then read into mains, layers and step trees.
 * Two helpers carry the work: one runs the lexer alone and lists its tokens, the other puts a
 * parser on a lexer and keeps the result, the mains and the declared layers. Scripts come from
 * CSesWriter or are written out by hand where the text has to be odd or broken. Tree checks follow
 * a main from its root block through the main block down to the calls, and compare layer pointers
 * with the declared list to show that layers are shared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/effect_lexer.h"
#include "entities/effect_script.h"
#include "testing/effect_writer.h"

namespace {

// The text is held as a string of its own, so it still stands after the lexer has moved on to its
// next token.
struct Token {
    int kind;
    std::string text;
    int line;
};

std::vector<Token> Tokens(const std::string& text) {
    CEffectLexer lexer("test", text.data(), int(text.size()));
    std::vector<Token> tokens;
    // The constructor has already read the first token, so each one is recorded before Next is
    // called. The end token is not recorded, which makes an empty text give an empty list.
    while (lexer.m_Kind != kFxEnd) {
        tokens.push_back({lexer.m_Kind, lexer.m_Text, lexer.GetLocalLine()});
        lexer.Next();
    }
    return tokens;
}

TEST(EffectLexer, ClassifiesEveryKindOfToken) {
    // Keywords appear in upper, lower and mixed case: the kind must not depend on the case, while
    // the text must keep the spelling of the script.
    const std::vector<Token> tokens = Tokens(
        "MAPPING transparency Palette PARTICLES { } ( ) = main LOOP parallelEffects frame : ; , "
        "042 name_1-x _under - .");
    // A "-" inside a word belongs to the name, as in "name_1-x", but alone it is kFxOther. "042"
    // keeps its leading zero in the text.
    const std::vector<std::pair<int, std::string>> expected = {
        {kFxMapping, "MAPPING"}, {kFxTransparency, "transparency"},
        {kFxPalette, "Palette"}, {kFxParticles, "PARTICLES"},
        {kFxOpenBrace, "{"},     {kFxCloseBrace, "}"},
        {kFxOpenParen, "("},     {kFxCloseParen, ")"},
        {kFxEquals, "="},        {kFxMain, "main"},
        {kFxLoop, "LOOP"},       {kFxParallel, "parallelEffects"},
        {kFxFrame, "frame"},     {kFxColon, ":"},
        {kFxSemicolon, ";"},     {kFxComma, ","},
        {kFxNumber, "042"},      {kFxName, "name_1-x"},
        {kFxName, "_under"},     {kFxOther, "-"},
        {kFxOther, "."}};
    // Stops the test on a different count, because the loop below indexes both lists with the same
    // position.
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, expected[i].first) << i;
        EXPECT_EQ(tokens[i].text, expected[i].second) << i;
    }
}

TEST(EffectLexer, CommentsQuotesNumbersAndLines) {
    // The three lists run in parallel, one entry per expected token. Only the length of texts is
    // compared with the result, so kinds and lines must be given the same length.
    struct Case {
        const char* text;
        std::vector<std::string> texts;
        std::vector<int> kinds;
        std::vector<int> lines;
    };
    const std::vector<Case> cases = {
        // "!" starts a comment where a token may start; inside a quoted text it is text.
        {"a ! comment } main\n'x ! y' b",
         {"a", "x ! y", "b"},
         {kFxName, kFxName, kFxName},
         {1, 2, 2}},
        {"a!c\nb", {"a", "b"}, {kFxName, kFxName}, {1, 2}},
        // A quoted text is classified by its first character.
        {"'12ab' '(' 'main'", {"12ab", "(", "main"}, {kFxNumber, kFxOpenParen, kFxMain}, {1, 1, 1}},
        // The character after the opening quote is always taken.
        {"'' abc' d", {"' abc", "d"}, {kFxOther, kFxName}, {1, 1}},
        // Numbers have no sign and no decimals.
        {"-3.5", {"-", "3", ".", "5"}, {kFxOther, kFxNumber, kFxOther, kFxNumber}, {1, 1, 1, 1}},
        // A quoted text open at the end stops there.
        {"'open\ntext", {"open\ntext"}, {kFxName}, {1}},
        {"", {}, {}, {}},
        {"! only a comment", {}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Token> tokens = Tokens(c.text);
        ASSERT_EQ(tokens.size(), c.texts.size()) << c.text;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].text, c.texts[i]) << c.text;
            EXPECT_EQ(tokens[i].kind, c.kinds[i]) << c.text;
            EXPECT_EQ(tokens[i].line, c.lines[i]) << c.text;
        }
    }
}

// An 80-letter name is cut to 51 characters and its tail is dropped, not returned as a second
// token: the next token is already the number. A number too large for an int stops at 2147483647
// and does not spoil the 7 after it.
TEST(EffectLexer, LongTokensAreCutAndValuesSaturate) {
    std::string text(80, 'a');
    text += " 99999999999 7";
    CEffectLexer lexer("test", text.data(), int(text.size()));
    EXPECT_EQ(std::string(lexer.m_Text), std::string(51, 'a'));
    lexer.Next();
    EXPECT_EQ(lexer.m_Kind, kFxNumber);
    EXPECT_EQ(lexer.m_Value, 2147483647);
    lexer.Next();
    EXPECT_EQ(lexer.m_Value, 7);
    // The end is stable: calling Next again stays on kFxEnd, so a reader may step once too often.
    lexer.Next();
    EXPECT_EQ(lexer.m_Kind, kFxEnd);
    lexer.Next();
    EXPECT_EQ(lexer.m_Kind, kFxEnd);
}

// A script read with one set of rules: its mains and declared layers.
struct Parsed {
    bool result = false;
    std::vector<CEffectScriptParser::Main> mains;
    std::vector<EffectLayerEntry> declared;
};

// Each finished main is moved out through the callback, so mains handed over before a failure
// remain in the list even when result is false. The declared layers are copied before the parser
// goes out of scope, for comparison with the pointers in the trees.
Parsed Parse(const std::string& text, CEffectScriptParser::Rules rules) {
    CEffectLexer lexer("test.ses", text.data(), int(text.size()));
    CEffectScriptParser parser(lexer, rules, nullptr);
    Parsed parsed;
    parsed.result = parser.Read(
        nullptr, [&](CEffectScriptParser::Main& main) { parsed.mains.push_back(std::move(main)); });
    parsed.declared = parser.m_Declared;
    return parsed;
}

const std::vector<std::pair<std::string, std::string>> kTexture = {
    {"NumberOfTextures", "4"}, {"SizeX", "256"},       {"SizeY", "256"},
    {"SizeTextureX", "64"},    {"SizeTextureY", "64"}, {"Duree", "10"}};

using Rules = CEffectScriptParser::Rules;

TEST(EffectScript, MainsListTheirFramesAndCalledLayers) {
    CSesWriter writer;
    // The raw "PALETTE PARTICLES ; 12" between the definitions and the mains declares nothing
    // here: reading passes over it, still succeeds, and two layers are declared.
    writer.Mapping("flamme", kTexture)
        .Transparency("lueur", {{"NbKeys", "2"}, {"Degree0", "0,0,0"}, {"Degree30", "255,255,255"}})
        .Raw("PALETTE PARTICLES ; 12")
        .Main({"a", "b"}, {CSesWriter::Call("flamme"), CSesWriter::Call("lueur")})
        .Main({"c"}, {CSesWriter::Call("flamme")});
    const Parsed parsed = Parse(writer.Build(), Rules::Object);
    ASSERT_TRUE(parsed.result);
    ASSERT_EQ(parsed.mains.size(), 2u);
    // The token right after ":" is never a frame name.
    ASSERT_EQ(parsed.mains[0].m_Frames.size(), 2u);
    EXPECT_EQ(parsed.mains[0].m_Frames[0], "a");
    EXPECT_EQ(parsed.mains[0].m_Frames[1], "b");
    ASSERT_EQ(parsed.mains[0].m_Called.size(), 2u);
    EXPECT_EQ(parsed.mains[0].m_Called[0].m_Name, "flamme");
    // The second call names the transparency layer, so its kind is kParamAnim; calls are listed in
    // the order written.
    EXPECT_EQ(parsed.mains[0].m_Called[1].m_Kind, CEffectLayer::kParamAnim);
    // A layer called in two mains is the same object in both lists.
    ASSERT_EQ(parsed.mains[1].m_Called.size(), 1u);
    EXPECT_EQ(parsed.mains[1].m_Called[0].m_pLayer, parsed.mains[0].m_Called[0].m_pLayer);
    ASSERT_EQ(parsed.declared.size(), 2u);
    // root (block) -> main block -> calls
    const CEffectNode& root = *parsed.mains[0].m_pRoot;
    EXPECT_EQ(root.m_Step.m_Kind, EffectStep::kBlock);
    ASSERT_EQ(root.m_Children.size(), 1u);
    const CEffectNode& block = *root.m_Children[0];
    ASSERT_EQ(block.m_Children.size(), 2u);
    EXPECT_EQ(block.m_Children[0]->m_Step.m_Kind, EffectStep::kLayerCall);
    // A call step points at the very layer object of the declared list, not at a copy.
    EXPECT_EQ(block.m_Children[0]->m_Step.m_pLayer, parsed.declared[0].m_pLayer.get());
}

TEST(EffectScript, LoopsGroupsAndRates) {
    CSesWriter writer;
    // The main holds four statements: a loop without a count, a loop of 3, a parallel group with
    // branches at frames 0 and 40, and a call with two numbers. The checks below take them as
    // children 0 to 3 of the main block.
    writer.Mapping("f", kTexture)
        .Main({"a"}, {CSesWriter::Loop({CSesWriter::Call("f")}),
                      CSesWriter::Loop({CSesWriter::Call("f")}, 3),
                      CSesWriter::Parallel({{0, {}}, {40, {CSesWriter::Call("f")}}}), "f(12, 20)"});
    const Parsed parsed = Parse(writer.Build(), Rules::Object);
    ASSERT_TRUE(parsed.result);
    ASSERT_EQ(parsed.mains.size(), 1u);
    const CEffectNode& block = *parsed.mains[0].m_pRoot->m_Children[0];
    ASSERT_EQ(block.m_Children.size(), 4u);
    const EffectStep& endless = block.m_Children[0]->m_Step;
    EXPECT_EQ(endless.m_Kind, EffectStep::kLoop);
    // A loop written without a count gets the special value kEndless.
    EXPECT_EQ(endless.m_Count, EffectStep::kEndless);
    EXPECT_EQ(block.m_Children[1]->m_Step.m_Count, 3);
    // Reading sets the count in both m_Count and m_InitialCount, so a change to one must keep them
    // equal at this point.
    EXPECT_EQ(block.m_Children[1]->m_Step.m_InitialCount, 3);
    const CEffectNode& group = *block.m_Children[2];
    EXPECT_EQ(group.m_Step.m_Kind, EffectStep::kParallel);
    EXPECT_FALSE(group.m_Step.m_Started);
    ASSERT_EQ(group.m_Children.size(), 2u);
    EXPECT_EQ(group.m_Children[0]->m_Step.m_Kind, EffectStep::kBlock);
    // The branch at frame 0 has no statements but still gets a block node, so the child index
    // matches the branch order.
    EXPECT_TRUE(group.m_Children[0]->m_Children.empty());
    EXPECT_EQ(group.m_Children[1]->m_Step.m_Frame, 40);
    // The second number of a call replaces its rate on the script's layer.
    EXPECT_EQ(parsed.declared[0].m_pLayer->m_Rate, 20);
    // The called list holds every call, a layer called four times four times.
    EXPECT_EQ(parsed.mains[0].m_Called.size(), 4u);
}

TEST(EffectScript, LayerDefinitionsReadTheirKeys) {
    struct Case {
        const char* name;
        std::string text;
        bool mainRead; // a main after the definition is still found
    };
    // In the first case "}" stands where a value is due, yet it closes the definition: L is
    // declared, and the main that calls it is read. Neither a definition cut off by the end of the
    // text nor an empty text counts as a failure.
    const std::vector<Case> cases = {
        {"a value \"}\" ends the definition",
         "MAPPING x y L { NumberOfTextures = }\nmain : e a { L(30); }", true},
        {"the end of the text ends it", "MAPPING x y L { NumberOfTextures = 4", false},
        {"an empty script", "", false},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.text, Rules::Object);
        EXPECT_TRUE(parsed.result) << c.name;
        EXPECT_EQ(parsed.mains.size(), c.mainRead ? 1u : 0u) << c.name;
    }
    // A key record keeps at most 64 numbers.
    std::string many = "MAPPING x y L { NumberOfTextures = 1";
    // With the leading 1 the record has 101 numbers, well past the limit. The surplus must neither
    // disturb the first value nor stop the next key, so Duree still reads 12.
    for (int i = 0; i < 100; ++i) many += ", 7";
    many += "\nDuree = 12 }";
    const Parsed parsed = Parse(many, Rules::Object);
    ASSERT_EQ(parsed.declared.size(), 1u);
    // The cast is unchecked and holds only because the layer is defined by MAPPING.
    const auto& layer = static_cast<const CTextureAnimLayer&>(*parsed.declared[0].m_pLayer);
    EXPECT_EQ(layer.m_TextureCount, 1);
    EXPECT_EQ(layer.m_Duree, 12);
}

// Where the object reader and the character reader differ.
TEST(EffectScript, TheTwoReadersDiffer) {
    struct Case {
        const char* name;
        std::string statements;
        bool colon;
        // mains read and result under object rules, then under character rules
        size_t objectMains;
        bool objectResult;
        size_t characterMains;
        bool characterResult;
    };
    const std::string layers = CSesWriter().Mapping("f", kTexture).Build();
    // With "main" lacking ":", object rules skip that main and go on, giving 0 + 1 mains, while
    // character rules read both, giving 1 + 1. The unknown layer g fails under both, so the good
    // main after it is never reached and the count is 0.
    const std::vector<Case> cases = {
        {"main without \":\"", "f(30);", false, 0, true, 1, true},
        {"any token as the rate", "f(vite);", true, 1, true, 0, false},
        {"a part start", "x_etincelle;", true, 1, true, 0, false},
        {"an unknown layer", "g(30);", true, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        // The second main is valid under both sets of rules, so whether it turns up shows if
        // reading went on after the first.
        const std::string text = layers + "main" + (c.colon ? " : e a" : "") + " {" + c.statements +
                                 "}\nmain : e b { f(30); }";
        const Parsed object = Parse(text, Rules::Object);
        const Parsed character = Parse(text, Rules::Character);
        // A failed block stops the reading but keeps what came before it.
        const size_t objectAfter = c.objectResult ? 1 : 0;
        const size_t characterAfter = c.characterResult ? 1 : 0;
        EXPECT_EQ(object.result, c.objectResult) << c.name;
        EXPECT_EQ(object.mains.size(), c.objectMains + objectAfter) << c.name;
        EXPECT_EQ(character.result, c.characterResult) << c.name;
        EXPECT_EQ(character.mains.size(), c.characterMains + characterAfter) << c.name;
    }
    const Parsed start = Parse(layers + "main : e a { x_Etincelle; }", Rules::Object);
    ASSERT_EQ(start.mains.size(), 1u);
    const EffectStep& step = start.mains[0].m_pRoot->m_Children[0]->m_Children[0]->m_Step;
    EXPECT_EQ(step.m_Kind, EffectStep::kPartStart);
    // The step keeps the name with its capital letter.
    EXPECT_EQ(step.m_Name, "x_Etincelle");
}

TEST(EffectScript, CopiesOfATreeAreDeepAndShareTheTargets) {
    CSesWriter writer;
    writer.Mapping("f", kTexture).Main({"a"}, {CSesWriter::Loop({CSesWriter::Call("f")}, 2)});
    Parsed parsed = Parse(writer.Build(), Rules::Object);
    ASSERT_EQ(parsed.mains.size(), 1u);
    CEffectNode& original = *parsed.mains[0].m_pRoot;
    CEffectNode copy(original);
    // Setting the copy's loop count to 0 must leave the original at 2, which holds only if the
    // child nodes were copied too and not shared.
    copy.m_Children[0]->m_Children[0]->m_Step.m_Count = 0;
    EXPECT_EQ(original.m_Children[0]->m_Children[0]->m_Step.m_Count, 2);
    // The path is main block, loop, loop body, call. The nodes are new, but the layer they point
    // at is still the declared one.
    const CEffectNode& call = *copy.m_Children[0]->m_Children[0]->m_Children[0]->m_Children[0];
    EXPECT_EQ(call.m_Step.m_pLayer, parsed.declared[0].m_pLayer.get());
    int nodes = 0;
    copy.Walk([&](CEffectNode&) { ++nodes; });
    EXPECT_EQ(nodes, 5); // root, main block, loop, body, call
}

} // namespace
