/*
 * Turns the parser's records into the node lists that the interpreter runs. CompileBlocks is the
 * entry and needs the scope's names filled in beforehand; it hands each block to CompileBlock,
 * which calls itself for the children of conditions, and the chapter's sequences to CompileCtrs.
 * On the way constants become plain integers, variables become numbers that are read at run time,
 * and external calls are bound to their registry entry. Errors go to the parser's FailAt with the
 * script line, and the code after such a call relies on it not returning.
 */
#include "script/interp.h"
#include "script/script_host.h"
#include "script/script_parser.h"
#include "script_node.h"
#include "script_text.h"
#include "wait_node.h"

namespace {

constexpr const char* kNoVariable = "variable non déclarée.";
constexpr const char* kNoConstant = "constante non déclarée.";
constexpr const char* kIllegalType = "type illégal.";

// Drops the first character, whatever it is, and keeps the identifier characters that follow:
// "$hp)" gives "hp". The result is a view into the given text, which has to outlive it.
std::string_view NameOf(const std::string& text) {
    std::string_view name(text);
    if (!name.empty()) name.remove_prefix(1);
    size_t length = 0;
    while (length < name.size() && IsIdentChar(name[length])) ++length;
    return name.substr(0, length);
}

} // namespace

// Searches from the given scope outwards, so an inner declaration hides an outer one of the same
// name; case is ignored. The result is the number over all scopes that GetVar and SetVar take,
// such as base 15 + position 2 = 17, or -1 if the name is unknown.
int CInterp::FindVariable(int scope, std::string_view name) const {
    for (int s = scope; s >= 0; --s) {
        const CScriptScope& current = *m_Scopes[s];
        for (const CScriptDecl& decl : current.variables)
            if (EqualsNoCase(decl.name, name))
                return static_cast<int>(current.base) + decl.position;
    }
    return -1;
}

// Same search order as FindVariable. The value is written only when the name is found, so callers
// must test the result first.
bool CInterp::FindConstant(int scope, std::string_view name, uint32_t* value) const {
    for (int s = scope; s >= 0; --s) {
        for (const CScriptDecl& decl : m_Scopes[s]->constants) {
            if (EqualsNoCase(decl.name, name)) {
                *value = decl.value;
                return true;
            }
        }
    }
    return false;
}

// A variable gives its number, not its present value, and only isVariable tells the two apart: a
// caller that does not ask for it cannot know a 17 meant as variable 17 from the integer 17. A
// text gives 0, with its characters in the text output. An unset argument fails.
bool CInterp::CompileOperand(const CScriptArg& value, int scope, uint32_t* result, bool* isVariable,
                             std::string* text) const {
    if (isVariable) *isVariable = false;
    switch (value.form) {
    case EArgForm::Integer:
        *result = value.value;
        return true;
    case EArgForm::Text:
        if (text) *text = value.text;
        *result = 0;
        return true;
    case EArgForm::Name:
        if (value.Sigil() == '_') return FindConstant(scope, NameOf(value.text), result);
        if (value.Sigil() == '$') {
            int number = FindVariable(scope, NameOf(value.text));
            if (number < 0) return false;
            *result = static_cast<uint32_t>(number);
            if (isVariable) *isVariable = true;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// An item that is absent or cannot be resolved becomes 0xFFFFFFFF, and a pair of two such values
// closes the list. The tuples (3,7) and (5) give (3,7), (5,0xFFFFFFFF) and the closing pair; an
// empty list gives the closing pair alone. Items after the second are ignored.
std::vector<std::pair<uint32_t, uint32_t>>
CInterp::TuplesToPairs(const std::vector<CScriptTuple>& tuples, int scope) const {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    auto item = [&](const CScriptTuple& tuple, size_t index) {
        uint32_t value = 0xFFFFFFFFu;
        if (index < tuple.size() && !CompileOperand(tuple[index], scope, &value))
            value = 0xFFFFFFFFu;
        return value;
    };
    for (const CScriptTuple& tuple : tuples) pairs.emplace_back(item(tuple, 0), item(tuple, 1));
    pairs.emplace_back(0xFFFFFFFFu, 0xFFFFFFFFu);
    return pairs;
}

// An item that is absent or cannot be resolved takes its value from the tuple before: (1,2,3) and
// (4) give (1,2,3) and (4,2,3). Until a column has had a value it holds kScriptNone. Unlike the
// pairs, this list has no closing entry.
std::vector<CInterp::CTriple> CInterp::TuplesToTriples(const std::vector<CScriptTuple>& tuples,
                                                       int scope) const {
    std::vector<CTriple> triples;
    uint32_t previous[3] = {kScriptNone, kScriptNone, kScriptNone};
    for (const CScriptTuple& tuple : tuples) {
        for (size_t i = 0; i < 3; ++i) {
            uint32_t value = 0;
            if (i < tuple.size() && CompileOperand(tuple[i], scope, &value)) previous[i] = value;
        }
        triples.push_back({previous[0], previous[1], previous[2]});
    }
    return triples;
}

// The word is compared whole, so a mixed spelling such as "Face" is not known. Unknown and empty
// words count as 0, the same as NONE.
int CInterp::GetOrientMode(const CScriptArg& value) {
    const std::string& word = value.text;
    if (word == "NONE" || word == "none") return 0;
    if (word == "AS" || word == "as") return 1;
    if (word == "TO") return 2;
    if (word == "FACE" || word == "face") return 3;
    return 0;
}

// An unknown or empty word gives 2, the class of H1.
int CInterp::GetHeightClass(const CScriptArg& value) {
    const std::string& word = value.text;
    if (word == "HS" || word == "hs") return 0;
    if (word == "H0" || word == "h0") return 1;
    if (word == "H1" || word == "h1") return 2;
    if (word == "H2" || word == "h2") return 3;
    return 2;
}

// Reads a call written as sigil, three-letter domain, one separator, name and bracketed arguments,
// such as "@DDD.Name(5,$hp)". It goes over the arguments twice: first to check their count against
// the registry entry, then to build the values. The sigil may be missing.
std::unique_ptr<CExternalCall> CInterp::CompileExternalCall(const CScriptParser& parser, int scope,
                                                            std::string_view text, unsigned line,
                                                            bool command) {
    if (!text.empty() && CScriptParser::FindSigil(text[0]) >= 0) text.remove_prefix(1);
    int domain = -1;
    if (text.size() >= 3) {
        for (int d = 0; d < kDomainCount && domain < 0; ++d)
            if (StartsNoCase(text, kDomainNames[d])) domain = d;
    }
    if (domain < 0) parser.FailAt(line, "domaine inconnu.");
    // The separator after the domain is not examined, but it must be there.
    if (text.size() < 4) parser.FailAt(line, kSyntax);
    text.remove_prefix(4);
    size_t open = text.find('(');
    if (open == std::string_view::npos) parser.FailAt(line, kSyntax);
    // The command flag decides which kind is searched: statements are looked up as commands,
    // operands as expressions.
    const CExternal* external =
        m_Registry.Find(domain, command ? kCommand : kExpression, text.substr(0, open));
    if (!external) parser.FailAt(line, "variable/commande externe inconnue.");

    // Count the arguments up to the first ')'.
    std::string_view list = text.substr(open);
    size_t close = list.find(')');
    if (close == std::string_view::npos) parser.FailAt(line, "nombre d'arguments invalide.");
    std::string_view inside = list.substr(1, close - 1);
    int count = 0;
    for (std::string_view rest = inside;;) {
        rest = SkipBlanks(rest);
        if (rest.empty()) break;
        // An empty place before a comma fails, as in "(,1)" or "(1,,2)". A comma at the very end
        // adds nothing, so "(1,)" counts as one argument.
        if (rest[0] == ',') parser.FailAt(line, "nombre d'arguments invalide.");
        ++count;
        size_t comma = rest.find(',');
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (count != external->GetArgCount()) parser.FailAt(line, "nombre d'arguments invalide.");

    auto call = std::make_unique<CExternalCall>(*external);
    // The cursor runs over the whole text after the bracket, not just up to the closing one; the
    // count found above is what bounds the loop.
    std::string_view cursor = list.substr(1);
    for (int i = 0; i < count; ++i) {
        cursor = SkipBlanks(cursor);
        if (cursor.empty()) parser.FailAt(line, kSyntax);
        std::unique_ptr<CScriptValue> value;
        char first = cursor[0];
        if (first == '$' || first == '_') {
            cursor.remove_prefix(1);
            size_t length = 0;
            while (length < cursor.size() && IsIdentChar(cursor[length])) ++length;
            std::string_view name = cursor.substr(0, length);
            cursor.remove_prefix(length);
            if (first == '$') {
                int number = FindVariable(scope, name);
                if (number < 0) parser.FailAt(line, kSyntax);
                // Kept as a variable number so that the call sees the value of the moment it runs;
                // a constant is put in as an integer now.
                value = std::make_unique<CScriptValue>(CScriptValue::kVariable,
                                                       static_cast<uint32_t>(number));
            } else {
                uint32_t constant = 0;
                if (!FindConstant(scope, name, &constant)) parser.FailAt(line, kSyntax);
                value = std::make_unique<CScriptValue>(CScriptValue::kInteger, constant);
            }
        } else if (CScriptParser::FindSigil(first) >= 0) {
            // An argument with one of the other sigils passes 0. Its remaining characters are
            // skipped by the search for the next comma.
            cursor.remove_prefix(1);
            value = std::make_unique<CScriptValue>(CScriptValue::kInteger, 0u);
        } else if (IsDigit(first)) {
            uint32_t number = 0;
            while (!cursor.empty() && IsDigit(cursor[0])) {
                // The arithmetic is unsigned 32-bit and wraps: 4294967297 gives 1.
                number = number * 10 + static_cast<uint32_t>(cursor[0] - '0');
                cursor.remove_prefix(1);
            }
            value = std::make_unique<CScriptValue>(CScriptValue::kInteger, number);
        } else if (first == '"') {
            // The text ends at the next quote, with no escape for a quote inside it. Each text
            // value gets a new handle.
            size_t end = cursor.find('"', 1);
            if (end == std::string_view::npos) parser.FailAt(line, kSyntax);
            value = std::make_unique<CScriptValue>(std::string(cursor.substr(1, end - 1)),
                                                   NewTextHandle());
            cursor.remove_prefix(end + 1);
        } else {
            parser.FailAt(line, kSyntax);
        }
        call->m_Args.push_back(std::move(value));
        // Whatever stands between the end of an argument and the next comma is skipped without
        // being looked at.
        size_t comma = cursor.find(',');
        if (comma == std::string_view::npos) break;
        cursor.remove_prefix(comma + 1);
    }
    // Arguments the text ran out of pass 0, as empty values do.
    while (static_cast<int>(call->m_Args.size()) < count)
        call->m_Args.push_back(std::make_unique<CScriptValue>(CScriptValue::kInteger, 0u));
    return call;
}

// Appends nodes in the order of the records and does not empty the target, so a caller that
// compiles again has to clear the list first. If a record fails, the nodes before it stay in the
// target.
void CInterp::CompileBlock(const CScriptParser& parser, int scope, const CStatementList& records,
                           CNodeList& target) {
    // An operand that is an integer, a constant, or (when allowed) a variable or a call.
    auto operand = [&](const CScriptArg& arg, unsigned line, bool variables,
                       bool calls) -> std::unique_ptr<CScriptValue> {
        if (arg.form == EArgForm::Integer)
            return std::make_unique<CScriptValue>(CScriptValue::kInteger, arg.value);
        if (arg.form == EArgForm::Name) {
            char sigil = arg.Sigil();
            if (sigil == '_') {
                uint32_t value = 0;
                if (!FindConstant(scope, NameOf(arg.text), &value))
                    parser.FailAt(line, kNoConstant);
                return std::make_unique<CScriptValue>(CScriptValue::kInteger, value);
            }
            // Where variables are not allowed, a $ name falls through to the syntax error at the
            // end, as does an @ call where calls are not allowed.
            if (sigil == '$' && variables) {
                int number = FindVariable(scope, NameOf(arg.text));
                if (number < 0) parser.FailAt(line, kNoVariable);
                return std::make_unique<CScriptValue>(CScriptValue::kVariable,
                                                      static_cast<uint32_t>(number));
            }
            if (sigil == '@' && calls)
                return CompileExternalCall(parser, scope, arg.text, line, false);
        }
        parser.FailAt(line, kSyntax);
    };
    // RUN, OVER, FIGHT and the waits take an integer or a constant only.
    auto fixed = [&](const CScriptArg& arg, unsigned line) -> std::unique_ptr<CScriptValue> {
        // The two errors are kept apart: a name with a sigil other than _ is a wrong type, while a
        // quoted text or an unset argument is a syntax error.
        if (arg.form == EArgForm::Name && arg.Sigil() != '_') parser.FailAt(line, kIllegalType);
        if (arg.form != EArgForm::Integer && arg.form != EArgForm::Name)
            parser.FailAt(line, kSyntax);
        return operand(arg, line, false, false);
    };

    for (const auto& owned : records) {
        const CScriptStatement& record = *owned;
        unsigned line = record.line;
        switch (record.kind) {
        case kStatementExternal: {
            auto node = std::make_unique<CScriptNode>(CScriptNode::kExternal, scope, line);
            node->m_pFirst = CompileExternalCall(parser, scope, record.first.text, line, true);
            target.push_back(std::move(node));
            break;
        }
        case kStatementCondition: {
            std::unique_ptr<CCondNode> head;
            if (record.handlerKind == kHandlerIf) {
                CCondNode* last = nullptr;
                // Each clause becomes a node of its own, chained through m_pNext in script order.
                // Only the head goes into the target and owns the children. For A AND B OR C, the
                // node of A carries link 1 and that of B link 0. All of them report the line of
                // the first clause.
                for (const CScriptStatement* clause = &record; clause;
                     clause = clause->next.get()) {
                    auto node = std::make_unique<CIfNode>(scope, line);
                    char sigil = clause->first.Sigil();
                    // The left side has to be a variable or an external call; an integer has no
                    // sigil and fails like any other form. The right side may also be an integer
                    // or a constant.
                    if (sigil == '$') {
                        int number = FindVariable(scope, NameOf(clause->first.text));
                        if (number < 0) parser.FailAt(line, kNoVariable);
                        node->m_pFirst = std::make_unique<CScriptValue>(
                            CScriptValue::kVariable, static_cast<uint32_t>(number));
                    } else if (sigil == '@') {
                        node->m_pFirst =
                            CompileExternalCall(parser, scope, clause->first.text, line, false);
                    } else {
                        parser.FailAt(line, kSyntax);
                    }
                    node->m_pSecond = operand(clause->second, line, true, true);
                    node->m_Operator = clause->key;
                    node->m_bNot = clause->negate;
                    node->m_Link = clause->link;
                    CCondNode* added = node.get();
                    if (last)
                        last->m_pNext = std::move(node);
                    else
                        head = std::move(node);
                    // The raw pointer stays good after the move, since only the ownership of the
                    // node has changed hands.
                    last = added;
                }
            } else if (record.handlerKind == kHandlerEvent || record.handlerKind == kHandlerFight ||
                       record.handlerKind == kHandlerDialog) {
                bool perm = record.flag != 0;
                if (record.handlerKind == kHandlerEvent)
                    head = std::make_unique<COnEventNode>(scope, line, perm);
                else if (record.handlerKind == kHandlerFight)
                    head = std::make_unique<COnFightNode>(scope, line, perm);
                else
                    head = std::make_unique<COnDialogNode>(scope, line, perm, record.key);
                // Handlers accept an integer, a constant or a variable here, but no external call.
                // Only the dialog handler has a second operand, along with a topic type taken from
                // the record's key.
                head->m_pFirst = operand(record.first, line, true, false);
                if (record.handlerKind == kHandlerDialog)
                    head->m_pSecond = operand(record.second, line, true, false);
            } else {
                parser.FailAt(line, kSyntax);
            }
            // The children go into the head's own list, so conditions nest as deep as the records
            // do. They are compiled in the same scope and see the same names.
            CompileBlock(parser, scope, record.children, head->m_Children);
            target.push_back(std::move(head));
            break;
        }
        case kStatementSet: {
            int code = -1;
            switch (record.key) {
            case kKwSet:
                code = CSetNode::kSetVar;
                break;
            case kKwAdd:
                code = CSetNode::kAdd;
                break;
            case kKwSub:
                code = CSetNode::kSub;
                break;
            case kKwMul:
                code = CSetNode::kMul;
                break;
            case kKwDiv:
                code = CSetNode::kDiv;
                break;
            case kKwEndc:
                code = CSetNode::kEndc;
                break;
            case kKwRun:
                code = CSetNode::kRun;
                break;
            case kKwOver:
                code = CSetNode::kOver;
                break;
            case kKwFight:
                code = CSetNode::kFight;
                break;
            case kKwCpc:
                code = CSetNode::kCpc;
                break;
            default:
                parser.FailAt(line, kSyntax);
            }
            // ENDC matches none of the operand branches below, so its node keeps both operands
            // unset.
            auto node = std::make_unique<CSetNode>(code, scope, line);
            // The node points at the scope's own path string. FillScope sets that string before
            // compiling, and the scope object has to outlive its nodes.
            node->m_pPath = &m_Scopes[scope]->path;
            // This test relies on the codes of SET, ADD, SUB, MUL and DIV being the lowest ones,
            // with kDiv the last of them.
            if (code <= CSetNode::kDiv) {
                // The target's text is looked up as it stands, not through NameOf, so the record
                // has to hold the name without its sigil.
                int number = FindVariable(scope, record.first.text);
                if (number < 0) parser.FailAt(line, kNoVariable);
                node->m_pFirst = std::make_unique<CScriptValue>(CScriptValue::kVariable,
                                                                static_cast<uint32_t>(number));
                node->m_pSecond = operand(record.second, line, true, true);
            } else if (code == CSetNode::kRun || code == CSetNode::kOver) {
                node->m_pFirst = fixed(record.first, line);
            } else if (code == CSetNode::kFight) {
                node->m_pFirst = fixed(record.first, line);
                node->m_pSecond = fixed(record.second, line);
            } else if (code == CSetNode::kCpc) {
                if (record.first.form != EArgForm::Text) parser.FailAt(line, kSyntax);
                node->m_pFirst = std::make_unique<CScriptValue>(record.first.text, NewTextHandle());
            }
            target.push_back(std::move(node));
            break;
        }
        default: {
            // Indexed by the record kind less kStatementSyncState, so the order has to follow the
            // kStatementSync numbers: kStatementSyncFx is 8, and 8 - 5 = 3 picks kFx. A new wait
            // needs its entry in the matching place.
            static constexpr int kWaits[] = {
                CWaitNode::kState, CWaitNode::kTime, CWaitNode::kPulse,  CWaitNode::kFx,
                CWaitNode::kFight, CWaitNode::kGoto, CWaitNode::kOrient, CWaitNode::kComm,
            };
            // Guards the table index below: only kinds 5 to 12 pass, and any other kind that no
            // case above has taken ends as a syntax error.
            if (record.kind < kStatementSyncState || record.kind > kStatementSyncComm)
                parser.FailAt(line, kSyntax);
            int wait = kWaits[record.kind - kStatementSyncState];
            auto node = std::make_unique<CWaitNode>(wait, scope, line, m_Host);
            // The comm wait is the only one without an operand. For the others it is fixed at
            // compile time, so a wait cannot follow a variable.
            if (wait != CWaitNode::kComm) node->m_pFirst = fixed(record.first, line);
            if (wait == CWaitNode::kState) {
                // The state's name has to be a quoted text; it goes into the node together with
                // the WIDE and BEGIN flags.
                if (record.second.form != EArgForm::Text) parser.FailAt(line, kSyntax);
                node->m_pSecond =
                    std::make_unique<CScriptValue>(record.second.text, NewTextHandle());
                node->m_bWide = record.flag != 0;
                node->m_bBegin = record.begin != 0;
            } else if (wait == CWaitNode::kFx) {
                node->m_pSecond = fixed(record.second, line);
            }
            target.push_back(std::move(node));
            break;
        }
        }
    }
}

// INIT and EXIT exist in each scope, LOOP and the sequences in the chapter alone. Each list is
// cleared first because CompileBlock only appends.
void CInterp::CompileBlocks(CScriptParser& parser, int scope) {
    CScriptScope& s = *m_Scopes[scope];
    s.init.clear();
    CompileBlock(parser, scope, parser.m_Init, s.init);
    if (scope == 2) {
        s.loop.clear();
        CompileBlock(parser, scope, parser.m_Loop, s.loop);
    }
    s.exit.clear();
    CompileBlock(parser, scope, parser.m_Exit, s.exit);
    if (scope == 2) CompileCtrs(parser, scope);
}

void CInterp::CompileCtrs(const CScriptParser& parser, int scope) {
    CScriptScope& s = *m_Scopes[scope];
    // Built aside: a sequence that fails to compile leaves the scope's sequences as they were.
    std::vector<std::unique_ptr<CScriptCtr>> ctrs;
    for (const auto& decl : parser.m_Ctrs) {
        auto ctr = std::make_unique<CScriptCtr>();
        // The id becomes a plain number here, the one RequestCtr and StartCtr compare with the
        // sequence asked for.
        if (!CompileOperand(decl->id, scope, &ctr->id)) parser.FailAt(decl->line, kNoConstant);
        for (const CScriptProgDecl& program : decl->programs) {
            CScriptProg compiled;
            compiled.number = program.number;
            CompileBlock(parser, scope, program.statements, compiled.nodes);
            // StartCtr takes pointers to these node lists, so the programs of a sequence must not
            // be added to or moved while it runs.
            ctr->programs.push_back(std::move(compiled));
        }
        ctrs.push_back(std::move(ctr));
    }
    // Replaces the earlier sequences in one move and destroys them, so no cursor may still point
    // into them at this moment.
    s.ctrs = std::move(ctrs);
}
