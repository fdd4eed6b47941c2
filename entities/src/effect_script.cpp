/*
 * Parses an effect script by recursive descent into trees of steps. Read collects the layer
 * declarations at top level and, for each main block it accepts, builds a tree and hands it to the
 * caller's handler with the layers that block calls. ReadBlock and ReadStatement call each other
 * for nested loops and parallel groups. The lexer's current token is the shared state: each
 * routine starts on its first token and, on success, leaves the lexer on the token after its last.
 */
#include "entities/effect_script.h"

#include <strings.h>

#include "entities/effect_lexer.h"

// Clones the children recursively, so the copy shares no nodes with the original.
CEffectNode::CEffectNode(const CEffectNode& other) : m_Step(other.m_Step) {
    m_Children.reserve(other.m_Children.size());
    for (const auto& child : other.m_Children)
        m_Children.push_back(std::make_unique<CEffectNode>(*child));
}

// A parent is visited before its children, so changes that the visitor makes to a node's child
// list are seen by the loop that follows.
void CEffectNode::Walk(const std::function<void(CEffectNode&)>& visit) {
    visit(*this);
    for (auto& child : m_Children) child->Walk(visit);
}

CEffectScriptParser::CEffectScriptParser(CEffectLexer& lexer, Rules rules, CEntite* owner)
    : m_Lexer(lexer), m_Rules(rules), m_pOwner(owner) {}

// The first declaration of a name wins over later ones.
const EffectLayerEntry* CEffectScriptParser::FindLayer(const char* name) const {
    for (const EffectLayerEntry& entry : m_Declared)
        if (entry.m_Name == name) return &entry;
    return nullptr;
}

bool CEffectScriptParser::Read(const std::function<void(const char*)>& checkFrame,
                               const std::function<void(Main&)>& handleMain) {
    CEffectLexer& lexer = m_Lexer;
    while (lexer.m_Kind != kFxEnd) {
        // Layers are looked up among those declared so far, so a declaration has to precede the
        // main block that calls it.
        if (lexer.m_Kind == kFxMapping || lexer.m_Kind == kFxTransparency) {
            ReadLayer(lexer.m_Kind == kFxMapping ? CEffectLayer::kTextureAnim
                                                 : CEffectLayer::kParamAnim);
            continue;
        }
        if (lexer.m_Kind != kFxMain) {
            lexer.Next();
            continue;
        }
        lexer.Next();
        Main main;
        if (lexer.m_Kind == kFxColon) {
            // In "main : Frame walk, run {" the first token after the colon is passed over, and
            // "walk" and "run" become the frame names.
            main.m_Listed = true;
            lexer.Next(); // the token after ":" is not a frame name
            lexer.Next();
            while (lexer.m_Kind != kFxOpenBrace && lexer.m_Kind != kFxEnd) {
                if (checkFrame) checkFrame(lexer.m_Text);
                main.m_Frames.emplace_back(lexer.m_Text);
                lexer.Next();
                if (lexer.m_Kind != kFxComma) break;
                lexer.Next();
            }
        } else if (m_Rules == Rules::Object) {
            continue; // read again as a top-level token
        }
        auto block = std::make_unique<CEffectNode>();
        // A malformed block stops the whole read, but main blocks already given to handleMain are
        // not taken back.
        if (!ReadBlock(*block)) return false;
        main.m_pRoot = std::make_unique<CEffectNode>();
        main.m_pRoot->m_Children.push_back(std::move(block));
        main.m_Called = std::move(m_Called);
        // A moved-from container has unspecified contents, so it is emptied before the next main
        // block gathers its calls.
        m_Called.clear();
        if (handleMain) handleMain(main);
    }
    return true;
}

void CEffectScriptParser::ReadLayer(int kind) {
    CEffectLexer& lexer = m_Lexer;
    // The header is taken by position: the third token after the keyword is the layer's name, and
    // the fifth is the first key.
    lexer.Next();
    lexer.Next();
    lexer.Next();
    EffectLayerEntry entry;
    entry.m_Name = lexer.m_Text;
    entry.m_Kind = kind;
    lexer.Next();
    lexer.Next();
    std::vector<EffectKeyRecord> records;
    // Each pass consumes at least the key and the token after it, so the loop reaches the closing
    // brace or the end of the text even when a value is missing.
    while (lexer.m_Kind != kFxCloseBrace && lexer.m_Kind != kFxEnd) {
        EffectKeyRecord record;
        record.m_Key = lexer.m_Text;
        lexer.Next();
        lexer.Next(); // "=" by convention
        if (lexer.m_Kind == kFxNumber) {
            record.m_Numbers.push_back(lexer.m_Value);
            lexer.Next();
            while (lexer.m_Kind == kFxComma) {
                lexer.Next();
                if (lexer.m_Kind != kFxNumber) break;
                // Numbers beyond kMaxNumbers are still read, only not stored, so the next record
                // starts at its own key.
                if (record.m_Numbers.size() < EffectKeyRecord::kMaxNumbers)
                    record.m_Numbers.push_back(lexer.m_Value);
                lexer.Next();
            }
        } else if (lexer.m_Kind == kFxName) {
            record.m_Text = lexer.m_Text;
            record.m_HasText = true;
            lexer.Next();
        }
        records.push_back(std::move(record));
    }
    if (lexer.m_Kind == kFxCloseBrace) lexer.Next();
    if (kind == CEffectLayer::kTextureAnim)
        entry.m_pLayer = std::make_shared<CTextureAnimLayer>(records);
    else
        entry.m_pLayer = std::make_shared<CParamAnimLayer>(records);
    entry.m_pLayer->SetOwner(m_pOwner, m_Rules == Rules::Object);
    m_Declared.push_back(std::move(entry));
}

bool CEffectScriptParser::ReadBlock(CEffectNode& block) {
    CEffectLexer& lexer = m_Lexer;
    block.m_Step.m_Kind = EffectStep::kBlock;
    if (lexer.m_Kind != kFxOpenBrace) return false;
    lexer.Next();
    while (ReadStatement(block.m_Children) == Statement::Done) {
        // One semicolon is accepted after a statement but not required.
        if (lexer.m_Kind == kFxSemicolon) lexer.Next();
    }
    if (lexer.m_Kind != kFxCloseBrace) return false;
    lexer.Next();
    return true;
}

CEffectScriptParser::Statement
CEffectScriptParser::ReadStatement(std::vector<std::unique_ptr<CEffectNode>>& into) {
    CEffectLexer& lexer = m_Lexer;
    auto node = std::make_unique<CEffectNode>();
    EffectStep& step = node->m_Step;
    if (lexer.m_Kind == kFxParallel) {
        step.m_Kind = EffectStep::kParallel;
        lexer.Next();
        if (lexer.m_Kind != kFxOpenBrace) return Statement::Failed;
        lexer.Next();
        while (lexer.m_Kind == kFxFrame) {
            lexer.Next();
            if (lexer.m_Kind != kFxNumber) return Statement::Failed;
            const int64_t start = lexer.m_Value;
            lexer.Next();
            if (lexer.m_Kind != kFxColon) return Statement::Failed;
            lexer.Next();
            auto child = std::make_unique<CEffectNode>();
            if (!ReadBlock(*child)) return Statement::Failed;
            // "Frame 12 : { ... }" yields a child block that carries 12 as its start frame.
            child->m_Step.m_Frame = start;
            node->m_Children.push_back(std::move(child));
        }
        if (lexer.m_Kind != kFxCloseBrace) return Statement::Failed;
        lexer.Next();
        into.push_back(std::move(node));
        return Statement::Done;
    }
    if (lexer.m_Kind == kFxLoop) {
        step.m_Kind = EffectStep::kLoop;
        lexer.Next();
        if (lexer.m_Kind != kFxOpenParen) return Statement::Failed;
        lexer.Next();
        // "loop()" keeps the endless count, while "loop(3)" replaces it with 3.
        step.m_Count = EffectStep::kEndless;
        if (lexer.m_Kind == kFxNumber) {
            step.m_Count = lexer.m_Value;
            lexer.Next();
        }
        step.m_InitialCount = step.m_Count;
        if (lexer.m_Kind != kFxCloseParen) return Statement::Failed;
        lexer.Next();
        auto body = std::make_unique<CEffectNode>();
        if (!ReadBlock(*body)) return Statement::Failed;
        node->m_Children.push_back(std::move(body));
        into.push_back(std::move(node));
        return Statement::Done;
    }
    if (lexer.m_Kind != kFxName) return Statement::NotAStatement;
    // Tested before the declared layers, so under the Object rules a name beginning with "x_" is a
    // part start even if a layer has the same name.
    if (m_Rules == Rules::Object && strncasecmp(lexer.m_Text, "x_", 2) == 0) {
        step.m_Kind = EffectStep::kPartStart;
        step.m_Name = lexer.m_Text;
        lexer.Next();
        into.push_back(std::move(node));
        return Statement::Done;
    }
    const EffectLayerEntry* layer = FindLayer(lexer.m_Text);
    if (!layer) return Statement::NotAStatement;
    lexer.Next();
    if (lexer.m_Kind != kFxOpenParen) return Statement::Failed;
    lexer.Next();
    // "name(12)" sets the rate to 12 and "name(12, 24)" to 24. Under the Object rules the first
    // argument may be something other than a number, so "name(run)" keeps 30 and "name(run, 24)"
    // gives 24; the Character rules refuse both.
    int rate = 30;
    if (lexer.m_Kind == kFxNumber)
        rate = lexer.m_Value;
    else if (m_Rules == Rules::Character)
        return Statement::Failed;
    lexer.Next();
    if (lexer.m_Kind == kFxComma) {
        lexer.Next();
        if (lexer.m_Kind != kFxNumber) return Statement::Failed;
        rate = lexer.m_Value;
        lexer.Next();
    }
    if (lexer.m_Kind != kFxCloseParen) return Statement::Failed;
    lexer.Next();
    // The rate is stored in the layer, not in the step, so when a layer is called several times
    // the last call read decides for all of them.
    layer->m_pLayer->SetRate(rate);
    step.m_Kind = EffectStep::kLayerCall;
    step.m_pLayer = layer->m_pLayer.get();
    // The step holds a plain pointer; this copy of the entry goes out with the main block and
    // shares ownership of the layer.
    m_Called.push_back(*layer);
    into.push_back(std::move(node));
    return Statement::Done;
}
