/*
 * Turns the text of a script into lists of declarations, statements, events, dialogs, fights,
 * combats and CTR records by recursive descent. ParseText stores the lines, finds the SECTION
 * lines and hands over to ParseSection, whose helpers pull more lines through NextLine until their
 * own closing line. They share one cursor that moves forward and never back, so a parser has to
 * consume its whole block, and m_LineNumber follows the cursor to label errors and records. Many
 * keyword arguments are checked by Args against signature strings. The first error goes through
 * Fail and ends the parse.
 */
#include "script/script_parser.h"

#include "foundation/errors.h"
#include "foundation/string.h"
#include "foundation/text_reader.h"
#include "script_text.h"

#include <array>
#include <cstring>

namespace {

// A word's position is its keyword number, so the order must agree with the kKw constants and with
// the code that tests ranges of numbers. The list must fill all kKeywordCount places: an unfilled
// place would hold a null pointer, which FindKeyword would pass to strlen.
constexpr std::array<const char*, CScriptParser::kKeywordCount> kKeywords = {
    "IF",         "NOT",       "ENDIF",     "SECTION",  "SET",       "ADD",       "SUB",
    "MUL",        "DIV",       "DIALOG",    "PRIMTRIG", "SECTRIG",   "STAND",     "RETOUR",
    "FIN",        "SUJET",     "GIVE",      "GIVEM",    "USE",       "USEM",      "ACTION",
    "SAVE",       "RET_ACT_N", "RET_ACT_P", "ACTOBJ",   "RET_AOB_N", "RET_AOB_P", "RET_TC_N",
    "RET_TC_P",   "TALK",      "ITEM",      "EXPLORE",  "PICK",      "COMMENT",   "SOUND",
    "TRIGGER",    "DIST",      "ORIENT",    "ENTITE",   "ID",        "ATTACK",    "FIGHT",
    "TEST",       "BASEDOC",   "BASEJEU",   "BREAK",    "STATUS",    "CAMERA",    "AREA",
    "PERSIST",    "RANDOM",    "DELAY",     "HEIGHT",   "ANIM",      "ONEVENT",   "ONDIALOG",
    "LWEAPON",    "RWEAPON",   "LIST",      "BOX",      "TARGET",    "ONFIGHT",   "CTR",
    "PROG",       "SYNCSTATE", "SYNCFX",    "SYNCTIME", "SYNCPULSE", "SYNCFIGHT", "SYNCGOTO",
    "SYNCORIENT", "SYNCCOMM",  "RUN",       "ENDC",     "OVER",      "CPC",       "ACCESS",
    "OPPONENT",   "PICK_CAD",  "PAUSE",     "DEAD",     "AATARGET",  "FX",        "FXFRAME",
    "FXSYNC",     "SYNC",
};

// Indices into kKeywords: PRIMTRIG is the eleventh word, hence 10. Inserting a word shifts the
// numbers after it, including the literal 22 in ParseDialog and the SYNC range that ParseSync
// turns into a table index.
enum : int {
    kKwPrimTrig = 10,
    kKwSecTrig = 11,
    kKwStand = 12,
    kKwGiveM = 17,
    kKwUseM = 19,
    kKwAction = 20,
    kKwSave = 21,
    kKwRetTcP = 28,
    kKwTalk = 29,
    kKwItem = 30,
    kKwExplore = 31,
    kKwPick = 32,
    kKwComment = 33,
    kKwSound = 34,
    kKwTrigger = 35,
    kKwDist = 36,
    kKwOrient = 37,
    kKwEntite = 38,
    kKwId = 39,
    kKwAttack = 40,
    kKwTest = 42,
    kKwBaseDoc = 43,
    kKwBaseJeu = 44,
    kKwBreak = 45,
    kKwStatus = 46,
    kKwCamera = 47,
    kKwArea = 48,
    kKwPersist = 49,
    kKwRandom = 50,
    kKwDelay = 51,
    kKwHeight = 52,
    kKwAnim = 53,
    kKwLWeapon = 56,
    kKwRWeapon = 57,
    kKwList = 58,
    kKwBox = 59,
    kKwTarget = 60,
    kKwAccess = 76,
    kKwOpponent = 77,
    kKwPickCad = 78,
    kKwPause = 79,
    kKwDead = 80,
    kKwAATarget = 81,
    kKwFx = 82,
    kKwFxFrame = 83,
    kKwFxSync = 84,
    kKwSync = 85,
};

// Section names, matched as a prefix of the word after SECTION, in this order.
constexpr std::array<const char*, 10> kSections = {"END",  "DECLARE", "MACRO",  "INIT",    "LOOP",
                                                   "EXIT", "DIALOG",  "EVENTS", "COMBATS", "CTR"};
// Indices into kSections, so both lists must change together. MACRO and DIALOG are recognized here
// only so that ParseText can reject them with a message of their own.
enum : int {
    kSectionEnd = 0,
    kSectionDeclare = 1,
    kSectionMacro = 2,
    kSectionInit = 3,
    kSectionLoop = 4,
    kSectionExit = 5,
    kSectionDialog = 6,
    kSectionEvents = 7,
    kSectionCombats = 8,
    kSectionCtr = 9,
};

// A section error means a SECTION line that the current parser cannot accept; a block error,
// further down, means braces out of order in ParseFrame.
constexpr const char* kSectionParity = "erreur de parité section.";
constexpr const char* kOutOfContext = "token utilisé hors de son contexte.";
constexpr const char* kBlockParity = "erreur de parité bloc.";
constexpr const char* kUnexpectedEnd = "fin de fichier inattendue.";

// The first name that the text starts with wins and whatever follows it is ignored, so INIT and
// INITIAL both give kSectionInit. No match gives -1.
int SectionNumber(std::string_view rest) {
    for (size_t i = 0; i < kSections.size(); ++i)
        if (StartsNoCase(rest, kSections[i])) return static_cast<int>(i);
    return -1;
}

// Leading decimal digits, wrapping like the unsigned conversion of the original reader.
uint32_t LeadingDigits(std::string_view& text) {
    // Reading stops at the first character that is no digit and leaves the rest in text: 12,5
    // gives 12 with ,5 left over. Text without a leading digit would give 0, so callers test
    // IsDigit first. The sum is modulo 2^32, which turns 4294967296 into 0.
    uint32_t value = 0;
    while (!text.empty() && IsDigit(text[0])) {
        value = value * 10 + static_cast<uint32_t>(text[0] - '0');
        text.remove_prefix(1);
    }
    return value;
}

// Cuts the run of identifier characters off the front of text. The result may be empty, and it is
// a view into the caller's line, so callers copy it before storing it.
std::string_view TakeIdentifier(std::string_view& text) {
    size_t length = 0;
    while (length < text.size() && IsIdentChar(text[length])) ++length;
    std::string_view name = text.substr(0, length);
    text.remove_prefix(length);
    return name;
}

// A tuple item: digits, or a $ or _ name.
bool ParseItem(std::string_view& text, CScriptArg& item) {
    text = SkipBlanks(text);
    if (text.empty()) return false;
    if (IsDigit(text[0])) {
        item.form = EArgForm::Integer;
        item.value = LeadingDigits(text);
        return true;
    }
    if (text[0] == '$' || text[0] == '_') {
        char sigil = text[0];
        text.remove_prefix(1);
        item.form = EArgForm::Name;
        // The sigil stays part of the stored name, so $x and _x remain distinguishable.
        item.text = std::string(1, sigil) + std::string(TakeIdentifier(text));
        return true;
    }
    return false;
}

// A tuple has at least one item: () fails because ParseItem finds nothing before the bracket.
// (3,$a) yields the Integer 3 and the Name $a and leaves text just behind the closing bracket. On
// failure both arguments may be partly changed, so the caller gives up the whole argument list.
bool ParseTuple(std::string_view& text, CScriptTuple& tuple) {
    text = SkipBlanks(text);
    if (text.empty() || text[0] != '(') return false;
    text.remove_prefix(1);
    for (;;) {
        CScriptArg item;
        if (!ParseItem(text, item)) return false;
        tuple.push_back(std::move(item));
        text = SkipBlanks(text);
        if (text.empty()) return false;
        char separator = text[0];
        text.remove_prefix(1);
        if (separator == ')') return true;
        if (separator != ',') return false;
    }
}

} // namespace

// The path names the script in messages and is handed to the text reader; the script text itself
// comes in through ParseText.
CScriptParser::CScriptParser(std::string path) : m_Path(std::move(path)) {}

// A number outside the table gives an empty string rather than a null pointer, so the result can
// be appended to a message directly, as RequireField does.
const char* CScriptParser::KeywordName(int number) {
    return number >= 0 && number < kKeywordCount ? kKeywords[number] : "";
}

int CScriptParser::FindSigil(char character) {
    // strchr counts the terminating zero as part of the string, so without this test a zero
    // character would be found at the end of kSigils and returned as an index.
    if (character == 0) return -1;
    const char* found = std::strchr(kSigils, character);
    return found ? static_cast<int>(found - kSigils) : -1;
}

// Tries the words in table order and takes the first that ends at a word boundary. On a match
// rest, if wanted, starts at the first argument; without a match it is left alone.
int CScriptParser::FindKeyword(std::string_view text, std::string_view* rest) {
    for (int row = 0; row < kKeywordCount; ++row) {
        size_t length = std::strlen(kKeywords[row]);
        if (!StartsNoCase(text, kKeywords[row])) continue;
        // A word that goes on with a letter or underscore is a different word: GIVEM first meets
        // GIVE, sees the M and moves on to its own row, and PICK_CAD passes PICK in the same way.
        // Other characters end the word, so IF@ is still IF.
        if (length < text.size() && (IsAlpha(text[length]) || text[length] == '_')) continue;
        if (rest) *rest = SkipBlanks(text.substr(length));
        return row;
    }
    return -1;
}

// Writes the message with path and line, then raises the fatal error. Callers use the line or the
// parsed value straight after a failed check, so this must not return to them.
void CScriptParser::FailAt(unsigned line, const char* message) const {
    WarnLineError(m_Path.c_str(), line, message);
    ThrowError("Script narratif: erreur fatale");
}

// Uses the line read most recently. For a check made after a block has been parsed, that is the
// block's closing line.
void CScriptParser::Fail(const char* message) const {
    FailAt(m_LineNumber, message);
}

// Moves the shared cursor one line on and keeps m_LineNumber in step. The view refers to text held
// in m_Lines, so that list must not change while parsing. At the end of the input both line and
// m_LineNumber stay as they were, so an unexpected-end error names the last line.
bool CScriptParser::NextLine(std::string_view& line) {
    if (m_Next >= m_Lines.size()) return false;
    const Line& next = m_Lines[m_Next++];
    m_LineNumber = next.number;
    line = next.text;
    return true;
}

// Reads one number, star, quoted text or $ or _ name from the front of text and moves past it.
// Empty text, a missing closing quote or a different first character gives false, so a bare word
// is not accepted as a value.
bool CScriptParser::ParseValue(std::string_view& text, CScriptArg& value) {
    text = SkipBlanks(text);
    if (text.empty()) return false;
    char first = text[0];
    if (IsDigit(first) || first == '*') {
        value.form = EArgForm::Integer;
        if (first == '*') {
            // A star is read as the largest signed 32-bit number.
            value.value = 2147483647u;
            text.remove_prefix(1);
        } else {
            value.value = LeadingDigits(text);
        }
        // After a number the rest of the word is dropped up to the next blank: 12abc gives 12, and
        // so does 12,5 with nothing of ,5 left. Code that expects a comma behind a number has to
        // use LeadingDigits instead.
        value.text.clear();
        while (!text.empty() && !IsBlank(text[0])) text.remove_prefix(1);
        return true;
    }
    if (first == '"') {
        // The search starts at 1 to step over the opening quote. There is no escape character, so
        // the next quote ends the text, and an empty pair gives an empty Text value.
        size_t close = text.find('"', 1);
        if (close == std::string_view::npos) return false;
        value.form = EArgForm::Text;
        value.text = std::string(text.substr(1, close - 1));
        text.remove_prefix(close + 1);
        return true;
    }
    if (first == '$' || first == '_') {
        text.remove_prefix(1);
        value.form = EArgForm::Name;
        value.text = std::string(1, first) + std::string(TakeIdentifier(text));
        return true;
    }
    return false;
}

// Matches text against a signature of specs split by semicolons and adds one slot per spec in the
// same order. RS is a required value, R with another ending a required tuple, S:NAME an optional
// word, M a repeated item, and Kx:NAME an optional NAME=value. With RS;S:PERM, the text 7 PERM
// puts 7 in slot 0 and sets the flag of slot 1. Text left after the last spec is ignored.
bool CScriptParser::ParseArgs(std::string_view text, const char* signature,
                              std::vector<CArgSlot>& slots, int expected) {
    slots.clear();
    std::string_view cursor = SkipBlanks(text);
    std::string_view rest = signature;
    while (!rest.empty()) {
        size_t end = rest.find(';');
        std::string_view spec = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        CArgSlot slot;
        // An absent word still gets its slot, with the flag unset, which keeps the slot numbers
        // fixed. Words are tried once, in signature order, so a word given too early or too late
        // is not picked up.
        if (spec.size() >= 2 && spec[0] == 'S' && spec[1] == ':') {
            std::string_view name = spec.substr(2);
            if (StartsNoCase(cursor, name)) {
                slot.flag = true;
                cursor = SkipBlanks(cursor.substr(name.size()));
            }
        } else if (!spec.empty() && spec[0] == 'M') {
            // The third letter chooses the item kind: MRC reads tuples, while an S in that place
            // reads plain values. The loop runs until the text is used up, so no required spec can
            // follow this one. Having no items at all is accepted and leaves the slot empty.
            bool values = spec.size() > 2 && spec[2] == 'S';
            while (!cursor.empty()) {
                if (values) {
                    CScriptArg value;
                    if (!ParseValue(cursor, value)) return false;
                    slot.values.push_back(std::move(value));
                } else {
                    CScriptTuple tuple;
                    if (!ParseTuple(cursor, tuple)) return false;
                    slot.tuples.push_back(std::move(tuple));
                }
                cursor = SkipBlanks(cursor);
            }
        } else if (spec.size() >= 3 && spec[0] == 'K' && spec[2] == ':') {
            // The name is optional, but once present it must be followed by = and a value.
            std::string_view name = spec.substr(3);
            if (StartsNoCase(cursor, name)) {
                cursor = SkipBlanks(cursor.substr(name.size()));
                if (cursor.empty() || cursor[0] != '=') return false;
                cursor.remove_prefix(1);
                CScriptArg value;
                if (!ParseValue(cursor, value)) return false;
                slot.values.push_back(std::move(value));
                cursor = SkipBlanks(cursor);
            }
        } else if (spec == "RS") {
            CScriptArg value;
            if (!ParseValue(cursor, value)) return false;
            slot.values.push_back(std::move(value));
            cursor = SkipBlanks(cursor);
        } else if (!spec.empty() && spec[0] == 'R') {
            CScriptTuple tuple;
            if (!ParseTuple(cursor, tuple)) return false;
            slot.tuples.push_back(std::move(tuple));
            cursor = SkipBlanks(cursor);
        } else {
            // An unknown spec fails just as bad input does, so a mistyped signature shows up as a
            // syntax error on the script line.
            return false;
        }
        slots.push_back(std::move(slot));
    }
    // Each spec has added exactly one slot, so this compares the signature with the count the
    // caller wrote and protects the caller's fixed slot indices.
    return static_cast<int>(slots.size()) == expected;
}

// Success is what makes slots[i].values[0] valid in the callers: by then an RS slot holds exactly
// one value. The current line is stamped on the values and tuple items here because ParseArgs does
// not set it.
std::vector<CArgSlot> CScriptParser::Args(std::string_view rest, const char* signature,
                                          int expected) const {
    std::vector<CArgSlot> slots;
    if (!ParseArgs(rest, signature, slots, expected)) Fail(kSyntax);
    for (CArgSlot& slot : slots) {
        for (CScriptArg& value : slot.values) value.line = m_LineNumber;
        for (CScriptTuple& tuple : slot.tuples)
            for (CScriptArg& item : tuple) item.line = m_LineNumber;
    }
    return slots;
}

// Returns false only when there is no first line or it does not start with tag, compared exactly;
// later errors leave through Fail. Only the line list and cursor are reset here, so records from
// an earlier call stay in their lists.
bool CScriptParser::ParseText(const char* tag, std::string_view text) {
    m_Lines.clear();
    m_Next = 0;
    m_LineNumber = 0;
    CTextReader reader(m_Path.c_str());
    reader.SetContent(text);
    // The lines are all collected before parsing starts, because the parsers hold views into
    // m_Lines and growing the list could invalidate them.
    std::vector<char> buffer(kLineSize);
    while (reader.ReadLine(buffer.data(), kLineSize))
        m_Lines.push_back({static_cast<unsigned>(reader.GetLineNumber()), buffer.data()});

    std::string_view line;
    if (!NextLine(line) || line.substr(0, std::strlen(tag)) != tag) return false;
    while (NextLine(line)) {
        std::string_view rest;
        // Between sections a line that does not start with SECTION is skipped, even if it starts
        // with another keyword. Running out of lines here is the normal finish, while inside a
        // section it is an error.
        if (FindKeyword(line, &rest) != kKwSection) continue;
        int section = SectionNumber(rest);
        if (section < 0) Fail(kSyntax);
        // The parser of a section consumes the END that belongs to it, so an END seen here has no
        // open section.
        if (section == kSectionEnd) Fail(kSectionParity);
        if (section == kSectionMacro || section == kSectionDialog)
            Fail("section utilisée hors de son contexte.");
        ParseSection(section);
    }
    return true;
}

// Starts with the SECTION line already read and returns after the matching SECTION END. DECLARE
// and the three statement sections go to parsers that consume that line themselves; the loop below
// serves EVENTS, COMBATS and CTR.
void CScriptParser::ParseSection(int section) {
    switch (section) {
    case kSectionDeclare:
        ParseDeclare();
        return;
    case kSectionInit:
        ParseBlock(m_Init, false, false);
        return;
    case kSectionLoop:
        ParseBlock(m_Loop, false, false);
        return;
    case kSectionExit:
        ParseBlock(m_Exit, false, false);
        return;
    default:
        break;
    }
    std::string_view line;
    for (;;) {
        if (!NextLine(line)) Fail(kUnexpectedEnd);
        std::string_view rest;
        int keyword = FindKeyword(line, &rest);
        // A line that starts with no keyword is passed over here, unlike in ParseBlock, where it
        // has to be an external call or a brace.
        if (keyword < 0) continue;
        if (keyword == kKwSection) {
            if (SectionNumber(rest) == kSectionEnd) return;
            Fail(kSectionParity);
        }
        // The continue statements in this switch go on with the next line of the outer loop and an
        // unlisted keyword fails, so EVENTS does not reach the checks for the other sections.
        if (section == kSectionEvents) {
            switch (keyword) {
            case kKwDialog: {
                auto dialog = std::make_unique<CDialogDecl>();
                ParseDialog(*dialog);
                m_Dialogs.push_back(std::move(dialog));
                continue;
            }
            case kKwGive:
            case kKwUse:
            case kKwAction:
            case kKwSave:
            case kKwExplore:
            case kKwPick:
            case kKwComment:
            case kKwSound:
            case kKwPickCad: {
                auto event = std::make_unique<CEventDecl>();
                event->keyword = keyword;
                ParseEvent(*event, false);
                m_Events.push_back(std::move(event));
                continue;
            }
            case kKwGiveM:
            case kKwUseM: {
                auto event = std::make_unique<CEventDecl>();
                // ParseMultiEvent reads this to decide whether GIVE or USE may appear inside, so
                // it must be set before the call.
                event->keyword = keyword;
                ParseMultiEvent(*event);
                m_Events.push_back(std::move(event));
                continue;
            }
            case kKwFight: {
                auto fight = std::make_unique<CFightDecl>();
                ParseFight(*fight);
                m_Fights.push_back(std::move(fight));
                continue;
            }
            default:
                Fail(kOutOfContext);
            }
        }
        if (section == kSectionCombats && keyword == kKwFight) {
            auto combat = std::make_unique<CCombatDecl>();
            ParseCombat(*combat);
            m_Combats.push_back(std::move(combat));
            continue;
        }
        if (section == kSectionCtr && keyword == kKwCtr) {
            auto ctr = std::make_unique<CCtrDecl>();
            // Taken before ParseCtr, which moves m_LineNumber on to the closing brace.
            ctr->line = m_LineNumber;
            ParseCtr(*ctr);
            m_Ctrs.push_back(std::move(ctr));
            continue;
        }
        // COMBATS accepts only FIGHT, and CTR only CTR. The word FIGHT makes a CCombatDecl in
        // COMBATS but a CFightDecl in EVENTS.
        Fail(kOutOfContext);
    }
}

// Reads lines such as $count 5 or _LIMIT 10 up to SECTION END. The stored name has no sigil, as
// the list it goes into already tells the kind. Duplicates are not checked: a repeated name gets
// its own entry and position.
void CScriptParser::ParseDeclare() {
    std::string_view line;
    for (;;) {
        if (!NextLine(line)) Fail(kUnexpectedEnd);
        std::string_view rest;
        if (FindKeyword(line, &rest) == kKwSection && SectionNumber(rest) == kSectionEnd) return;
        // Any other line, including a SECTION line that is not END, lacks a sigil in front and
        // fails here.
        char sigil = line[0];
        if (sigil != '$' && sigil != '_') Fail(kSyntax);
        std::string_view body = line.substr(1);
        // The name runs up to the first blank, whatever characters it contains, and not just to
        // the last identifier character as in TakeIdentifier.
        size_t blank = 0;
        while (blank < body.size() && !IsBlank(body[blank])) ++blank;
        CScriptDecl decl;
        decl.name = std::string(body.substr(0, blank));
        if (decl.name.empty()) Fail(kSyntax);
        std::string_view value = SkipBlanks(body.substr(blank));
        // A $ name may stand alone and then keeps the default value of CScriptDecl, but a _ name
        // needs a value.
        if (value.empty()) {
            if (sigil == '_') Fail(kSyntax);
        } else if (IsDigit(value[0])) {
            decl.value = LeadingDigits(value);
        } else if (value[0] == '*') {
            decl.value = 2147483647u;
        } else if (sigil == '_' && (value[0] == '"' || value[0] == '$' || value[0] == '_')) {
            decl.value = 0; // only integers are meaningful declaration values
        } else {
            Fail(kSyntax);
        }
        auto& list = sigil == '$' ? m_Variables : m_Constants;
        // Positions count within each list, so $a, _b, $c get 0, 0 and 1. The size has to be read
        // before push_back changes it.
        decl.position = static_cast<int>(list.size());
        list.push_back(std::move(decl));
    }
}

// Reads statements into list up to the end of the block: a } line when braced, SECTION END when
// not. Nested blocks are consumed by recursive calls through ParseStatement, so the first } seen
// here closes this block. inCtr is handed on to admit the SYNC statements.
void CScriptParser::ParseBlock(CStatementList& list, bool braced, bool inCtr) {
    // Real scripts nest a few levels; a runaway nesting must not exhaust the stack.
    if (m_Depth >= kMaxDepth) Fail("blocs imbriqués trop profondément.");
    // The destructor gives the level back on each way out, including an exception from a nested
    // block. The test above comes before the increment, so at most kMaxDepth blocks are open at
    // once.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(m_Depth);
    std::string_view line;
    for (;;) {
        if (!NextLine(line)) Fail(kUnexpectedEnd);
        // The opening brace is skipped and not counted, since the caller has already decided that
        // a block starts here.
        if (braced && line[0] == '{') continue;
        if (braced && line[0] == '}') return;
        std::string_view rest;
        int keyword = FindKeyword(line, &rest);
        // SECTION END closes only an unbraced block; inside braces it means that a } is still
        // missing.
        if (keyword == kKwSection) {
            if (!braced && SectionNumber(rest) == kSectionEnd) return;
            Fail(kSectionParity);
        }
        if (keyword >= 0) {
            ParseStatement(keyword, rest, list, inCtr);
            continue;
        }
        if (line[0] == '#') {
            auto record = std::make_unique<CScriptStatement>();
            record->kind = kStatementExternal;
            record->line = m_LineNumber;
            std::string_view call = line.substr(1);
            // A quoted call such as #"abc" is stored as the Text abc, and #abc as the Name abc.
            // The length test asks for at least one character between the quotes, so #"" stays a
            // Name that consists of both quotes.
            bool quoted = call.size() >= 3 && call.front() == '"' && call.back() == '"';
            record->first.form = quoted ? EArgForm::Text : EArgForm::Name;
            record->first.text = std::string(quoted ? call.substr(1, call.size() - 2) : call);
            list.push_back(std::move(record));
            continue;
        }
        Fail(kSyntax);
    }
}

// Sends a keyword to the parser for its group. IF and the three ON handlers read on to the closing
// brace of their own block; the others use only the rest of this line.
void CScriptParser::ParseStatement(int keyword, std::string_view rest, CStatementList& list,
                                   bool inCtr) {
    switch (keyword) {
    case kKwIf:
        ParseCondition(rest, list);
        return;
    case kKwSet:
    case kKwAdd:
    case kKwSub:
    case kKwMul:
    case kKwDiv:
    case kKwFight:
    case kKwRun:
    case kKwEndc:
    case kKwOver:
    case kKwCpc:
        ParseSetFamily(keyword, rest, list);
        return;
    case kKwOnEvent:
    case kKwOnDialog:
    case kKwOnFight:
        ParseHandler(keyword, rest, list);
        return;
    default:
        break;
    }
    // The range test depends on the SYNC words standing together in kKeywords. inCtr is true only
    // for the direct content of a PROG block, because ParseCondition and ParseHandler pass false
    // for their children.
    if (keyword >= kKwSyncState && keyword <= kKwSyncComm) {
        if (!inCtr) Fail(kSyntax);
        ParseSync(keyword, rest, list);
        return;
    }
    // Known words that are no statements, such as ENDIF or ID, end up here.
    Fail(kOutOfContext);
}

// Builds one statement per comparison, chained through next, then reads the braced block into the
// children of the first. For $a = 5 & $b > 2 the head compares $a with 5 and has link 1, and its
// next compares $b with 2 using code 3. Only the head goes into list.
void CScriptParser::ParseCondition(std::string_view text, CStatementList& list) {
    bool negate = false;
    // A leading NOT is copied into the negate flag of each clause in the chain, not just the
    // first.
    if (StartsNoCase(text, "NOT")) {
        negate = true;
        text = SkipBlanks(text.substr(3));
    }
    std::unique_ptr<CScriptStatement> head;
    CScriptStatement* last = nullptr;
    for (;;) {
        // The separator is searched for in all the remaining text, brackets included. The tests
        // against clauseEnd below therefore reject a call whose closing bracket lies beyond the
        // separator.
        size_t end = text.find_first_of("&|");
        size_t clauseEnd = end == std::string_view::npos ? text.size() : end;
        auto clause = std::make_unique<CScriptStatement>();
        clause->kind = kStatementCondition;
        clause->line = m_LineNumber;
        clause->negate = negate;

        std::string_view cursor = text;
        if (!cursor.empty() && cursor[0] == '@') {
            // A call ends at the first closing bracket and is stored whole, from the @ to that
            // bracket.
            size_t close = cursor.find(')');
            if (close == std::string_view::npos || close >= clauseEnd) Fail(kSyntax);
            clause->first.form = EArgForm::Name;
            clause->first.text = std::string(cursor.substr(0, close + 1));
            cursor.remove_prefix(close + 1);
        } else if (!cursor.empty() && cursor[0] == '$') {
            cursor.remove_prefix(1);
            std::string_view name = TakeIdentifier(cursor);
            if (name.empty()) Fail(kSyntax);
            clause->first.form = EArgForm::Name;
            clause->first.text = "$" + std::string(name);
        } else {
            Fail(kSyntax);
        }

        cursor = SkipBlanks(cursor);
        // The first match wins, so the two-character operators stand first: with > ahead of it, >=
        // would be cut to > and leave the = in front of the operand. The stored codes do not
        // depend on this order.
        static constexpr struct {
            const char* text;
            int code;
        } kOperators[] = {{"!=", 2}, {">=", 5}, {"<=", 6}, {"=", 1}, {">", 3}, {"<", 4}};
        int op = 0;
        for (const auto& row : kOperators) {
            if (cursor.substr(0, std::strlen(row.text)) == row.text) {
                op = row.code;
                cursor.remove_prefix(std::strlen(row.text));
                break;
            }
        }
        if (op == 0) {
            // A separator right behind the left operand, as in $a & $b, gets its own message.
            if (!cursor.empty() && (cursor[0] == '&' || cursor[0] == '|'))
                Fail("opérateur illégal.");
            Fail(kSyntax);
        }
        clause->key = op;

        cursor = SkipBlanks(cursor);
        // cursor is a tail of text, so the difference in size is its position. In $a = 5 & $b = 1
        // the 5 is at 15 - 10 = 5, before the & at 7. In $a = & $b = 1 both positions are 5, and
        // the missing operand is caught.
        size_t offset = text.size() - cursor.size();
        if (cursor.empty() || offset >= clauseEnd) Fail(kSyntax);
        if (cursor[0] == '@') {
            size_t close = cursor.find(')');
            if (close == std::string_view::npos || offset + close >= clauseEnd) Fail(kSyntax);
            clause->second.form = EArgForm::Name;
            clause->second.text = std::string(cursor.substr(0, close + 1));
        } else if (cursor[0] == '$' || cursor[0] == '_') {
            char sigil = cursor[0];
            cursor.remove_prefix(1);
            clause->second.form = EArgForm::Name;
            clause->second.text = std::string(1, sigil) + std::string(TakeIdentifier(cursor));
        } else if (IsDigit(cursor[0])) {
            clause->second.form = EArgForm::Integer;
            clause->second.value = LeadingDigits(cursor);
        } else {
            Fail(kSyntax);
        }

        // Moving the unique_ptr leaves the statement itself where it is, so this plain pointer
        // stays valid for setting link and next later.
        CScriptStatement* added = clause.get();
        if (last)
            last->next = std::move(clause);
        else
            head = std::move(clause);
        last = added;
        if (end == std::string_view::npos) break;

        // link tells how this clause joins the one after it: 1 for &, 0 for |. The last clause
        // keeps its default.
        last->link = text[end] == '&' ? 1 : 0;
        // A blank must follow the separator, which rules out doubled signs such as &&. The next
        // clause must then open with a character from kSigils.
        if (end + 1 >= text.size() || !IsBlank(text[end + 1])) Fail(kSyntax);
        text = SkipBlanks(text.substr(end + 1));
        if (text.empty() || FindSigil(text[0]) < 0) Fail(kSyntax);
    }
    // The plain pointer is taken before head is moved into list, so the children can still be
    // filled afterwards.
    CScriptStatement* block = head.get();
    list.push_back(std::move(head));
    ParseBlock(block->children, true, false);
}

// Makes one statement with the keyword as its key. Assignments and FIGHT take a target, a comma
// and a value, while RUN, OVER and CPC take one value. SET $x, $y stores x in first and $y in
// second: an assignment's target loses its sigil, but a name on the right keeps it.
void CScriptParser::ParseSetFamily(int keyword, std::string_view text, CStatementList& list) {
    auto record = std::make_unique<CScriptStatement>();
    record->kind = kStatementSet;
    record->key = keyword;
    record->line = m_LineNumber;
    text = SkipBlanks(text);

    // The value of an assignment: a call or a name runs to the end of the line.
    auto assignedValue = [this](std::string_view value, CScriptArg& arg) {
        value = SkipBlanks(value);
        if (value.empty()) Fail(kSyntax);
        if (value[0] == '@' || value[0] == '$' || value[0] == '_') {
            arg.form = EArgForm::Name;
            arg.text = std::string(value);
        } else if (IsDigit(value[0]) || value[0] == '*') {
            if (!ParseValue(value, arg)) Fail(kSyntax);
        } else {
            Fail(kSyntax);
        }
    };
    auto comma = [this](std::string_view& value) {
        value = SkipBlanks(value);
        if (value.empty() || value[0] != ',') Fail(kSyntax);
        value.remove_prefix(1);
    };

    switch (keyword) {
    case kKwSet:
    case kKwAdd:
    case kKwSub:
    case kKwMul:
    case kKwDiv: {
        if (text.empty()) Fail(kSyntax);
        // Only a $ name can be assigned to. Another sigil gets the operand type message, and
        // anything else is a plain syntax error.
        if (text[0] != '$') Fail(FindSigil(text[0]) >= 0 ? "type opérande illégal." : kSyntax);
        text.remove_prefix(1);
        record->first.form = EArgForm::Name;
        record->first.text = std::string(TakeIdentifier(text));
        comma(text);
        assignedValue(text, record->second);
        break;
    }
    case kKwFight: {
        if (text.empty()) Fail(kSyntax);
        if (text[0] == '$') Fail("type opérande illégal.");
        // LeadingDigits is used here because ParseValue drops everything up to the next blank and
        // would swallow the comma in 3,5.
        if (IsDigit(text[0])) {
            record->first.form = EArgForm::Integer;
            record->first.value = LeadingDigits(text);
        } else if (text[0] == '*') {
            record->first.form = EArgForm::Integer;
            record->first.value = 2147483647u;
            text.remove_prefix(1);
        } else if (text[0] == '_') {
            text.remove_prefix(1);
            record->first.form = EArgForm::Name;
            record->first.text = "_" + std::string(TakeIdentifier(text));
        } else {
            Fail(kSyntax);
        }
        comma(text);
        assignedValue(text, record->second);
        break;
    }
    case kKwRun:
    case kKwOver:
    case kKwCpc:
        if (!ParseValue(text, record->first)) Fail(kSyntax);
        break;
    default:
        break; // ENDC: the rest of the line is ignored
    }
    list.push_back(std::move(record));
}

// Handlers share kStatementCondition with IF and are marked by handlerKind. As with IF, the record
// goes into list first and its braced block is then read into its children.
void CScriptParser::ParseHandler(int keyword, std::string_view rest, CStatementList& list) {
    auto record = std::make_unique<CScriptStatement>();
    record->kind = kStatementCondition;
    record->line = m_LineNumber;
    if (keyword == kKwOnDialog) {
        auto slots =
            Args(rest,
                 "RS;S:STAND;S:RETOUR;S:FIN;S:SUJET;S:GIVE;S:USE;S:ACTION;S:RETACTN;S:RETACTP;"
                 "S:ACTOBJ;S:RETACTOBN;S:RETACTOBP;S:RETTESTP;S:RETTESTN;RS;S:PERM",
                 17);
        // Slots 1 to 14 are the topic words, and the number of the first one given becomes the
        // key: GIVE is 5, USE is 6. Reordering the signature would change the stored keys. Slot 15
        // is the second value and slot 16 the PERM word.
        int topic = 0;
        for (int i = 1; i <= 14 && topic == 0; ++i)
            if (slots[i].flag) topic = i;
        if (topic == 0) Fail(kSyntax);
        record->handlerKind = kHandlerDialog;
        record->key = topic;
        record->first = slots[0].values[0];
        record->second = slots[15].values[0];
        record->flag = slots[16].flag ? 1 : 0;
    } else {
        auto slots = Args(rest, "RS;S:PERM", 2);
        record->handlerKind = keyword == kKwOnEvent ? kHandlerEvent : kHandlerFight;
        record->first = slots[0].values[0];
        record->flag = slots[1].flag ? 1 : 0;
    }
    CScriptStatement* block = record.get();
    list.push_back(std::move(record));
    ParseBlock(block->children, true, false);
}

void CScriptParser::ParseSync(int keyword, std::string_view rest, CStatementList& list) {
    // The row is found by subtraction, so the rows must follow the keyword order from SYNCSTATE to
    // SYNCCOMM: SYNCTIME stands two places after SYNCSTATE and gets the third row. ParseStatement
    // has checked the range before the call. SYNCCOMM has no signature, so the rest of its line is
    // ignored.
    static constexpr struct {
        int kind;
        const char* signature;
        int slots;
    } kSync[] = {
        {kStatementSyncState, "RS;RS;S:WIDE;S:BEGIN", 4},
        {kStatementSyncFx, "RS;RS", 2},
        {kStatementSyncTime, "RS", 1},
        {kStatementSyncPulse, "RS", 1},
        {kStatementSyncFight, "RS", 1},
        {kStatementSyncGoto, "RS", 1},
        {kStatementSyncOrient, "RS", 1},
        {kStatementSyncComm, nullptr, 0},
    };
    const auto& row = kSync[keyword - kKwSyncState];
    auto record = std::make_unique<CScriptStatement>();
    record->kind = row.kind;
    record->line = m_LineNumber;
    if (row.signature) {
        auto slots = Args(rest, row.signature, row.slots);
        record->first = slots[0].values[0];
        if (row.slots >= 2) record->second = slots[1].values[0];
        // Four slots identify the SYNCSTATE row, the only one with the WIDE and BEGIN words.
        if (row.slots == 4) {
            record->flag = slots[2].flag ? 1 : 0;
            record->begin = slots[3].flag ? 1 : 0;
        }
    }
    list.push_back(std::move(record));
}

// Walks a braced block and calls field for each keyword line in it. field may read more lines to
// parse a nested block, but must stop right behind that block's closing brace. It returns false
// for a keyword that does not belong, which fails the parse.
template <class Field> void CScriptParser::ParseFrame(bool strict, Field&& field) {
    std::string_view line;
    bool open = false;
    for (;;) {
        if (!NextLine(line)) Fail(kUnexpectedEnd);
        if (line[0] == '{') {
            if (open) Fail(kBlockParity);
            open = true;
            continue;
        }
        if (line[0] == '}') {
            if (!open) Fail(kBlockParity);
            return;
        }
        std::string_view rest;
        int keyword = FindKeyword(line, &rest);
        if (keyword < 0) {
            // strict turns a line without a keyword into an error only after the opening brace;
            // before it such a line is skipped in both modes, whereas a keyword there fails.
            if (open && strict) Fail(kSyntax);
            continue;
        }
        if (!open || !field(keyword, rest)) Fail(kOutOfContext);
    }
}

// Callers run this after the block has been read, so the fields may come in a free order and the
// error names the block's last line.
void CScriptParser::RequireField(const CScriptArg& value, int keyword) const {
    if (value.IsSet()) return;
    std::string message = "paramètre obligatoire \"";
    message += KeywordName(keyword);
    message += "\" manquant.";
    Fail(message.c_str());
}

// None of the four fields is required, and a field given twice keeps the last value.
void CScriptParser::ParseTrigger(CTriggerDecl& trigger) {
    ParseFrame(false, [&](int keyword, std::string_view rest) {
        CScriptArg* target = nullptr;
        switch (keyword) {
        case kKwTrigger:
            target = &trigger.trigger;
            break;
        case kKwDist:
            target = &trigger.dist;
            break;
        case kKwOrient:
            target = &trigger.orient;
            break;
        case kKwEntite:
            target = &trigger.entite;
            break;
        default:
            return false;
        }
        *target = Args(rest, "RS", 1)[0].values[0];
        return true;
    });
}

// Stores one event field, or returns false for a keyword that is not one. Irregular fields are
// handled inside the switch; the rest just pick a target, single for one argument or pair for an
// array of two, and share the reading code at the end.
bool CScriptParser::EventField(CEventDecl& event, int keyword, std::string_view rest) {
    CScriptArg* single = nullptr;
    CScriptArg* pair = nullptr;
    switch (keyword) {
    case kKwPrimTrig:
        ParseTrigger(event.primtrig);
        return true;
    case kKwItem:
        // An ITEM line replaces the tuples of an earlier one, and one without tuples leaves an
        // empty list.
        event.item = std::move(Args(rest, "MRC", 1)[0].tuples);
        return true;
    case kKwComment: {
        auto slots = Args(rest, "RS;S:PRE", 2);
        event.comment = slots[0].values[0];
        event.commentPre = slots[1].flag ? 1 : 0;
        return true;
    }
    case kKwSound: {
        auto slots = Args(rest, "RS;RS;RS", 3);
        for (int i = 0; i < 3; ++i) event.sound[i] = slots[i].values[0];
        return true;
    }
    case kKwFx: {
        auto slots = Args(rest, "RS;S:ACCESS", 2);
        event.fx = slots[0].values[0];
        event.fxAccess = slots[1].flag ? 1 : 0;
        return true;
    }
    case kKwAction:
        single = &event.action;
        break;
    case kKwEntite:
        single = &event.entite;
        break;
    case kKwId:
        single = &event.id;
        break;
    case kKwBaseDoc:
        single = &event.basedoc;
        break;
    case kKwBaseJeu:
        single = &event.basejeu;
        break;
    case kKwStatus:
        single = &event.status;
        break;
    case kKwCamera:
        single = &event.camera;
        break;
    case kKwArea:
        single = &event.area;
        break;
    case kKwPersist:
        single = &event.persist;
        break;
    case kKwRandom:
        single = &event.random;
        break;
    case kKwDelay:
        single = &event.delay;
        break;
    case kKwHeight:
        single = &event.height;
        break;
    case kKwPause:
        single = &event.pause;
        break;
    case kKwFxFrame:
        single = &event.fxframe;
        break;
    case kKwAnim:
        pair = event.anim;
        break;
    case kKwFxSync:
        pair = event.fxsync;
        break;
    case kKwSync:
        pair = event.sync;
        break;
    default:
        return false;
    }
    // Exactly one of the two pointers is set at this point, because the other cases have already
    // returned.
    if (single) {
        *single = Args(rest, "RS", 1)[0].values[0];
    } else {
        auto slots = Args(rest, "RS;RS", 2);
        pair[0] = slots[0].values[0];
        pair[1] = slots[1].values[0];
    }
    return true;
}

// sub marks a GIVE or USE inside a GIVEM or USEM. It needs no AREA of its own, since
// ParseMultiEvent requires one on the enclosing event.
void CScriptParser::ParseEvent(CEventDecl& event, bool sub) {
    ParseFrame(false, [&](int keyword, std::string_view rest) {
        return EventField(event, keyword, rest);
    });
    RequireField(event.id, kKwId);
    if (!sub) RequireField(event.area, kKwArea);
}

void CScriptParser::ParseMultiEvent(CEventDecl& event) {
    // GIVEM collects GIVE blocks and USEM collects USE blocks. The other kind falls through to the
    // default case below and fails.
    int subKeyword = event.keyword == kKwGiveM ? kKwGive : kKwUse;
    ParseFrame(false, [&](int keyword, std::string_view rest) {
        if (keyword == subKeyword) {
            auto sub = std::make_unique<CEventDecl>();
            sub->keyword = keyword;
            ParseEvent(*sub, true);
            event.subEvents.push_back(std::move(sub));
            return true;
        }
        // This list is a filter: EventField would accept more fields, but on the enclosing event
        // only these are allowed.
        switch (keyword) {
        case kKwPrimTrig:
        case kKwId:
        case kKwStatus:
        case kKwCamera:
        case kKwArea:
        case kKwPersist:
        case kKwHeight:
        case kKwPause:
            return EventField(event, keyword, rest);
        default:
            return false;
        }
    });
    RequireField(event.id, kKwId);
    RequireField(event.area, kKwArea);
}

// Follows the scheme of EventField with the fields of a topic. FIGHT is here a field with one
// value and opens no block.
bool CScriptParser::TopicField(CTopicDecl& topic, int keyword, std::string_view rest) {
    CScriptArg* single = nullptr;
    CScriptArg* pair = nullptr;
    switch (keyword) {
    case kKwSound: {
        auto slots = Args(rest, "RS;RS;RS", 3);
        for (int i = 0; i < 3; ++i) topic.sound[i] = slots[i].values[0];
        return true;
    }
    case kKwFx: {
        auto slots = Args(rest, "RS;S:ACCESS", 2);
        topic.fx = slots[0].values[0];
        topic.fxAccess = slots[1].flag ? 1 : 0;
        return true;
    }
    case kKwId:
        single = &topic.id;
        break;
    case kKwAttack:
        single = &topic.attack;
        break;
    case kKwFight:
        single = &topic.fight;
        break;
    case kKwTest:
        single = &topic.test;
        break;
    case kKwBaseDoc:
        single = &topic.basedoc;
        break;
    case kKwBaseJeu:
        single = &topic.basejeu;
        break;
    case kKwBreak:
        single = &topic.brk;
        break;
    case kKwStatus:
        single = &topic.status;
        break;
    case kKwHeight:
        single = &topic.height;
        break;
    case kKwAccess:
        single = &topic.access;
        break;
    case kKwFxFrame:
        single = &topic.fxframe;
        break;
    case kKwAnim:
        pair = topic.anim;
        break;
    case kKwFxSync:
        pair = topic.fxsync;
        break;
    case kKwSync:
        pair = topic.sync;
        break;
    default:
        return false;
    }
    if (single) {
        *single = Args(rest, "RS", 1)[0].values[0];
    } else {
        auto slots = Args(rest, "RS;RS", 2);
        pair[0] = slots[0].values[0];
        pair[1] = slots[1].values[0];
    }
    return true;
}

void CScriptParser::ParseTopic(CTopicDecl& topic) {
    // The signature accepts TALK without tuples, so an empty list cannot show whether the keyword
    // was given. This flag does.
    bool talk = false;
    ParseFrame(false, [&](int keyword, std::string_view rest) {
        if (keyword == kKwTalk) {
            topic.talk = std::move(Args(rest, "MRC", 1)[0].tuples);
            talk = true;
            return true;
        }
        return TopicField(topic, keyword, rest);
    });
    RequireField(topic.id, kKwId);
    // The unset argument serves only to reach RequireField's message for the missing keyword.
    if (!talk) RequireField(CScriptArg(), kKwTalk);
}

void CScriptParser::ParseDialog(CDialogDecl& dialog) {
    ParseFrame(false, [&](int keyword, std::string_view rest) {
        // Topics are opened by the numbers 12 to 16, by USE and ACTION, and by 22 to 28, which run
        // from RET_ACT_N to RET_TC_P. GIVEM, USEM and SAVE lie between these and are left out.
        bool topicKeyword = (keyword >= kKwStand && keyword <= kKwGive) || keyword == kKwUse ||
                            keyword == kKwAction || (keyword >= 22 && keyword <= kKwRetTcP);
        if (topicKeyword) {
            auto topic = std::make_unique<CTopicDecl>();
            topic->keyword = keyword;
            // The opening line is kept now, because ParseTopic leaves m_LineNumber at the end of
            // its block.
            topic->line = m_LineNumber;
            ParseTopic(*topic);
            dialog.topics.push_back(std::move(topic));
            return true;
        }
        CScriptArg* single = nullptr;
        switch (keyword) {
        case kKwPrimTrig:
            ParseTrigger(dialog.primtrig);
            return true;
        case kKwSecTrig:
            ParseTrigger(dialog.sectrig);
            return true;
        case kKwEntite:
            single = &dialog.entite;
            break;
        case kKwId:
            single = &dialog.id;
            break;
        case kKwStatus:
            single = &dialog.status;
            break;
        case kKwCamera:
            single = &dialog.camera;
            break;
        case kKwArea:
            single = &dialog.area;
            break;
        case kKwAATarget:
            single = &dialog.aatarget;
            break;
        default:
            return false;
        }
        *single = Args(rest, "RS", 1)[0].values[0];
        return true;
    });
    // With several fields missing, only the first in this order is reported, as the failure ends
    // the parse.
    RequireField(dialog.id, kKwId);
    RequireField(dialog.area, kKwArea);
    RequireField(dialog.entite, kKwEntite);
}

void CScriptParser::ParseFight(CFightDecl& fight) {
    // LIST can be given without tuples, as TALK can, so a flag records that it was there.
    bool list = false;
    ParseFrame(false, [&](int keyword, std::string_view rest) {
        switch (keyword) {
        case kKwId:
            fight.id = Args(rest, "RS", 1)[0].values[0];
            return true;
        case kKwArea:
            fight.area = Args(rest, "RS", 1)[0].values[0];
            return true;
        case kKwList:
            fight.list = std::move(Args(rest, "MRC", 1)[0].tuples);
            list = true;
            return true;
        default:
            return false;
        }
    });
    RequireField(fight.id, kKwId);
    RequireField(fight.area, kKwArea);
    if (!list) RequireField(CScriptArg(), kKwList);
}

// LWEAPON, RWEAPON, DEAD and SOUND may be left out; the checks at the end cover the fields that
// may not.
void CScriptParser::ParseOpponent(COpponentDecl& opponent) {
    ParseFrame(false, [&](int keyword, std::string_view rest) {
        CScriptArg* single = nullptr;
        CScriptArg* pair = nullptr;
        switch (keyword) {
        case kKwEntite:
            single = &opponent.entite;
            break;
        case kKwLWeapon:
            single = &opponent.lweapon;
            break;
        case kKwRWeapon:
            single = &opponent.rweapon;
            break;
        case kKwBox:
            single = &opponent.box;
            break;
        case kKwDead:
            single = &opponent.dead;
            break;
        case kKwSound:
            pair = opponent.sound;
            break;
        case kKwAnim:
            pair = opponent.anim;
            break;
        default:
            return false;
        }
        if (single) {
            *single = Args(rest, "RS", 1)[0].values[0];
        } else {
            auto slots = Args(rest, "RS;RS", 2);
            pair[0] = slots[0].values[0];
            pair[1] = slots[1].values[0];
        }
        return true;
    });
    RequireField(opponent.entite, kKwEntite);
    // One ANIM line fills both halves of the pair, so these two checks pass or fail together.
    RequireField(opponent.anim[0], kKwAnim);
    RequireField(opponent.anim[1], kKwAnim);
    RequireField(opponent.box, kKwBox);
}

void CScriptParser::ParseCombat(CCombatDecl& combat) {
    // strict holds for this block only: a line without a keyword is an error between the combat's
    // own fields but is skipped inside a nested OPPONENT block. The number of opponents is not
    // checked, so the list may stay empty.
    ParseFrame(true, [&](int keyword, std::string_view rest) {
        CScriptArg* single = nullptr;
        switch (keyword) {
        case kKwOpponent: {
            auto opponent = std::make_unique<COpponentDecl>();
            ParseOpponent(*opponent);
            combat.opponents.push_back(std::move(opponent));
            return true;
        }
        case kKwId:
            single = &combat.id;
            break;
        case kKwCamera:
            single = &combat.camera;
            break;
        case kKwArea:
            single = &combat.area;
            break;
        case kKwTarget:
            single = &combat.target;
            break;
        default:
            return false;
        }
        *single = Args(rest, "RS", 1)[0].values[0];
        return true;
    });
    RequireField(combat.id, kKwId);
    RequireField(combat.area, kKwArea);
    RequireField(combat.camera, kKwCamera);
    RequireField(combat.target, kKwTarget);
}

// Reads an ID, which is required, and PROG blocks, which may be absent.
void CScriptParser::ParseCtr(CCtrDecl& ctr) {
    ParseFrame(false, [&](int keyword, std::string_view rest) {
        if (keyword == kKwId) {
            ctr.id = Args(rest, "RS", 1)[0].values[0];
            return true;
        }
        if (keyword != kKwProg) return false;
        CScriptProgDecl program;
        // Programs are numbered from 0 in order of appearance, the number being the count already
        // stored.
        program.number = static_cast<int>(ctr.programs.size());
        // A PROG body is an ordinary braced block, and this is the one call that passes true for
        // inCtr and so admits SYNC statements.
        ParseBlock(program.statements, true, true);
        ctr.programs.push_back(std::move(program));
        return true;
    });
    RequireField(ctr.id, kKwId);
}
