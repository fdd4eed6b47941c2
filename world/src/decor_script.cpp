/*
 * Parses a line-based decor script into sections, each holding def and mod objects whose keyword
 * lines are stored in one list per keyword. Loading clears the old content, checks the header,
 * then reads section by section; structural mistakes raise an error with the line number. Queries
 * go down the same tree, from section kind and id to object, keyword and line, and a missing step
 * yields null or false. One flag, set at construction, decides which of two sets of sound keywords
 * the sound queries read.
 */
#include "world/decor_script.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/errors.h"
#include "media/sound_setup.h"

namespace {

constexpr const char* kHeader = "SCRIPT_DECOR";
constexpr const char* kSyntax = "Erreur de syntaxe.";
constexpr const char* kParity = "Erreur de parité.";
constexpr int kLineSize = 1024;

// Section names in the order they are tried: the first one the name begins with wins.
constexpr const char* kSectionNames[] = {"END", "IN", "LAND", "ZINTER"};
// The position is the object kind, so the order must agree with kDef and kMod. ParseObjectHeader
// also relies on both names having three letters.
constexpr const char* kObjectNames[] = {"def", "mod"};

// Only the beginning has to match, so LANDSCAPE passes for LAND, while a text shorter than the
// prefix fails at its end. The casts keep bytes above 127 from reaching tolower as negative
// values.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        const int a = static_cast<unsigned char>(*text), b = static_cast<unsigned char>(*prefix);
        if (!a || std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// The name of a "SECTION" line, or null for any other line.
const char* SectionName(const char* line) {
    if (!StartsWithNoCase(line, "SECTION")) return nullptr;
    // A bare SECTION line gives an empty name rather than null, so it still counts as a section
    // line and ends up as a syntax error.
    const char* name = CTextReader::SkipBlanks(line + 7);
    return name ? name : "";
}

int SectionKindOf(const char* name) {
    for (int kind = 0; kind < 4; ++kind)
        if (StartsWithNoCase(name, kSectionNames[kind])) return kind;
    return -1;
}

// "[" kind "," number: the kind and the number; false for any other line.
bool ParseObjectHeader(const char* line, int& kind, uint32_t& number) {
    if (*line != '[') return false;
    const char* cursor = CTextReader::SkipBlanks(line + 1);
    if (!cursor) return false;
    kind = -1;
    for (int k = 0; k < 2 && kind < 0; ++k)
        if (StartsWithNoCase(cursor, kObjectNames[k])) kind = k;
    if (kind < 0) return false;
    // Steps over the three-letter name. Blanks may surround the comma, so "[mod , 12]" gives kind
    // 1 and number 12; what follows the digits is not examined.
    cursor = CTextReader::SkipBlanks(cursor + 3);
    if (!cursor || *cursor != ',') return false;
    cursor = CTextReader::SkipBlanks(cursor + 1);
    if (!cursor) return false;
    // Digits only: a sign makes the line a syntax error; a value past 32 bits wraps.
    if (!std::isdigit(static_cast<unsigned char>(*cursor))) return false;
    uint32_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*cursor)); ++cursor)
        value = value * 10u + static_cast<uint32_t>(*cursor - '0');
    number = value;
    return true;
}

// The words of a keyword line that "%u" would read as 0 for want of a digit: such a value is kept
// as 0 and reported on the debug output, as the line itself is kept.
void ReportNonNumbers(const CTextReader& reader, const char* line, const char* types) {
    const char* cursor = CTextReader::SkipBlanks(CTextReader::FindBlank(line));
    for (int i = 0; types[i] && cursor; ++i) {
        if (types[i] == 's') {
            const char* open = std::strchr(cursor, '"');
            const char* close = open ? std::strchr(open + 1, '"') : nullptr;
            if (!close) return;
            cursor = CTextReader::SkipBlanks(close + 1);
            continue;
        }
        const char* blank = CTextReader::FindBlank(cursor);
        const std::string word(cursor,
                               blank ? static_cast<size_t>(blank - cursor) : std::strlen(cursor));
        char* end = nullptr;
        std::strtoull(word.c_str(), &end, 10);
        // No digit was consumed. For the types "usuu", the values 3 "tree" x 1 report x as value
        // 3, since strings count in the position. A word such as 12x is not reported, because it
        // starts with a number.
        if (end == word.c_str()) {
            DebugStream() << CDecorScript::kTitle << " " << reader.GetPath() << " [ligne "
                          << reader.GetLineNumber() << "]: valeur " << i + 1 << " \"" << word
                          << "\" lue 0\n";
        }
        cursor = CTextReader::NextToken(cursor);
    }
}

} // namespace

// The row index is the keyword constant and also the index of the object's item list, so rows and
// constants must stay in the same order. In the types, u is an unsigned number and s a quoted
// string. Rows ending in _E have the same layout as their plain twins, which lets the sound
// queries switch between them.
const CKeywordRow CDecorScript::kKeywordTable[CDecorObject::kKeywords] = {
    {"ID", "u"},         {"NUM", "u"},          {"FIRST", "u"},
    {"IN", "uuu"},       {"FILE", "s"},         {"TYPE", "u"},
    {"OBJ", "usuu"},     {"OBJF", "usuu"},      {"TOZI", "uuuuu"},
    {"TOLAND", "uuuu"},  {"TODEC", "uuuuu"},    {"AREA", "uu"},
    {"PBOX", "uuu"},     {"BACK", "uuuu"},      {"LIGHT", "uuu"},
    {"ALIGHT", "uu"},    {"MLIGHT", "uu"},      {"SLIGHT", "uu"},
    {"COLLI", "uuu"},    {"BSND", "uuuuuus"},   {"BSNDD", "uuuuuusuu"},
    {"ASND", "uuuuus"},  {"ACT", "ususu"},      {"TELEP", "uuuu"},
    {"TRIG", "uuu"},     {"CAM", "uuu"},        {"NAME", "s"},
    {"AENV", "u"},       {"DOOR", "usuuuuu"},   {"ZFAR", "u"},
    {"ICON", "s"},       {"REGION", "s"},       {"SNDDIST", "uu"},
    {"ROLLOFF", "u"},    {"BSND_E", "uuuuuus"}, {"BSNDD_E", "uuuuuusuu"},
    {"SNDDIST_E", "uu"}, {"DOORANGLE", "u"},    {"PARENT", "u"},
    {"MASTERVOL", "uu"},
};

// The sound mode is read once here; a later change of mode does not affect an existing script.
CDecorScript::CDecorScript(const char* path)
    : CTextReader(path), m_Alternative(IsSoundEmulated3D()) {}

CDecorScript::~CDecorScript() = default;

void CDecorScript::Clear() {
    // The cursor points into the objects deleted below, so it must not survive them.
    m_pCursor = nullptr;
    for (CObjectList& list : m_Sections) list.DeleteAll();
}

bool CDecorScript::Load(const char* path) {
    Clear();
    if (!Open(path)) return false;
    return ReadScript();
}

bool CDecorScript::LoadContent(std::string_view bytes) {
    Clear();
    SetContent(bytes);
    return ReadScript();
}

// The first line must begin with the twelve header characters, in that exact case. Lines between
// sections are ignored. An END met here has no open section and raises the parity error, while an
// unknown section name raises the syntax error.
bool CDecorScript::ReadScript() {
    char line[kLineSize];
    if (!ReadLine(line, sizeof line) || std::strncmp(line, kHeader, 12) != 0) return false;
    while (ReadLine(line, sizeof line)) {
        const char* name = SectionName(line);
        if (!name) continue;
        const int kind = SectionKindOf(name);
        const auto number = static_cast<unsigned>(GetLineNumber());
        if (kind < 0) RaiseLineError(kTitle, number, kSyntax);
        if (kind == kEnd) RaiseLineError(kTitle, number, kParity);
        auto* section = new CDecorSection;
        // The section joins its list before it is read, so it already has an owner if reading
        // stops on an error.
        m_Sections[kind].Insert(section);
        ReadSection(*section);
    }
    return true;
}

// Returns only at a SECTION END line. Any other SECTION line is an error, so sections cannot nest,
// and running out of lines first raises the parity error.
void CDecorScript::ReadSection(CDecorSection& section) {
    char line[kLineSize];
    CDecorObject* object = nullptr;
    while (ReadLine(line, sizeof line)) {
        const auto number = static_cast<unsigned>(GetLineNumber());
        if (const char* name = SectionName(line)) {
            if (SectionKindOf(name) == kEnd) return;
            RaiseLineError(kTitle, number, kSyntax);
        }
        int kind = 0;
        uint32_t objectNumber = 0;
        if (ParseObjectHeader(line, kind, objectNumber)) {
            object = new CDecorObject(kind, objectNumber);
            section.GetObjects().Insert(object);
            continue;
        }
        // A keyword line needs an object header somewhere above it in the same section.
        if (!object) RaiseLineError(kTitle, number, kSyntax);
        ReadKeywordLine(section, object, line);
    }
    RaiseLineError(kTitle, static_cast<unsigned>(GetLineNumber()), kParity);
}

void CDecorScript::ReadKeywordLine(CDecorSection& section, CDecorObject* object, const char* line) {
    int row = -1, count = 0;
    CKeywordArg* args = nullptr;
    if (!ParseKeyword(kKeywordTable, CDecorObject::kKeywords, line, row, args, count))
        RaiseLineError(kTitle, static_cast<unsigned>(GetLineNumber()), kSyntax);
    const char* types = kKeywordTable[row].m_Types;
    ReportNonNumbers(*this, line, types);
    auto* item = new CScriptLine(count, args, types);
    object->GetItems(row).Insert(item);
    // A section is known by the ID line of its def object: ID 12 under "[def,1]" lets FindSection
    // find it as 12. An ID line under a mod object does not change it.
    if (row == kID && object->GetKind() == kDef && count > 0) section.SetId(args[0].m_Int);
}

CDecorSection* CDecorScript::FindSection(int kind, int id) const {
    if (kind < kStart || kind > kZone) return nullptr;
    return static_cast<CDecorSection*>(m_Sections[kind].FindById(id));
}

// Accepts a null section so that FindSection can be nested directly in the call. A number of -1
// matches the first object of that kind.
CDecorObject* CDecorScript::FindObject(const CDecorSection* section, int kind, int number) const {
    if (!section) return nullptr;
    for (CNamedObject* node : section->GetObjects()) {
        auto* object = static_cast<CDecorObject*>(node);
        if (object->GetKind() == kind &&
            (number == -1 || object->GetNumber() == static_cast<uint32_t>(number)))
            return object;
    }
    return nullptr;
}

CScriptLine* CDecorScript::GetItem(const CDecorObject* object, int keyword, int id) const {
    if (!object || keyword < 0 || keyword >= CDecorObject::kKeywords) return nullptr;
    const CObjectList& items = object->GetItems(keyword);
    return static_cast<CScriptLine*>(id == -1 ? items.GetHead() : items.FindById(id));
}

// Copies as many values as both the line and the span hold and leaves the rest of the span
// untouched, still returning true. Callers therefore zero their arrays first: a SNDDIST line with
// one value gives a maximum of 0.
bool CDecorScript::GetValues(int sectionKind, int sectionId, int objectKind, int number,
                             int keyword, int index, std::span<CKeywordArg> values) const {
    const CDecorObject* object =
        FindObject(FindSection(sectionKind, sectionId), objectKind, number);
    if (!object || keyword < 0 || keyword >= CDecorObject::kKeywords || index < 0) return false;
    const auto* item = static_cast<const CScriptLine*>(object->GetItems(keyword).GetAt(index));
    if (!item) return false;
    for (int i = 0; i < item->GetArgCount() && static_cast<size_t>(i) < values.size(); ++i)
        values[static_cast<size_t>(i)] = item->GetArg(i);
    return true;
}

// Succeeds whenever the object exists, even with no line for the keyword; itemCount is then 0 and
// valueCount keeps the caller's value. Otherwise valueCount describes the first line only.
bool CDecorScript::CountItems(int sectionKind, int sectionId, int objectKind, int number,
                              int keyword, int& itemCount, int& valueCount) const {
    const CDecorObject* object =
        FindObject(FindSection(sectionKind, sectionId), objectKind, number);
    if (!object || keyword < 0 || keyword >= CDecorObject::kKeywords) return false;
    const CObjectList& items = object->GetItems(keyword);
    itemCount = items.GetCount();
    if (const auto* first = static_cast<const CScriptLine*>(items.GetHead()))
        valueCount = first->GetArgCount();
    return true;
}

// Must choose the same keyword as GetPositionalSound, so that the indexes from 0 to count - 1 fit
// the list read there. The distance sounds below form a pair in the same way.
bool CDecorScript::CountPositionalSounds(int sectionKind, int sectionId, int module,
                                         int& count) const {
    int values = 0;
    return CountItems(sectionKind, sectionId, kMod, module, m_Alternative ? kBSND_E : kBSND, count,
                      values);
}

bool CDecorScript::GetPositionalSound(int sectionKind, int sectionId, int module, int index,
                                      std::span<CKeywordArg> values) const {
    return GetValues(sectionKind, sectionId, kMod, module, m_Alternative ? kBSND_E : kBSND, index,
                     values);
}

bool CDecorScript::CountDistanceSounds(int sectionKind, int sectionId, int module,
                                       int& count) const {
    int values = 0;
    return CountItems(sectionKind, sectionId, kMod, module, m_Alternative ? kBSNDD_E : kBSNDD,
                      count, values);
}

bool CDecorScript::GetDistanceSound(int sectionKind, int sectionId, int module, int index,
                                    std::span<CKeywordArg> values) const {
    return GetValues(sectionKind, sectionId, kMod, module, m_Alternative ? kBSNDD_E : kBSNDD, index,
                     values);
}

bool CDecorScript::GetSoundDistance(int sectionKind, int sectionId, int module, uint32_t& minimum,
                                    uint32_t& maximum) const {
    CKeywordArg values[2] = {};
    if (!GetValues(sectionKind, sectionId, kMod, module, m_Alternative ? kSNDDIST_E : kSNDDIST, 0,
                   values))
        return false;
    minimum = values[0].m_UInt;
    maximum = values[1].m_UInt;
    return true;
}

bool CDecorScript::GetRolloff(int sectionKind, int sectionId, int module, uint32_t& rolloff) const {
    // In this mode the rolloff is always 10 and any ROLLOFF line is ignored, but the module must
    // still exist.
    if (m_Alternative) {
        if (!FindObject(FindSection(sectionKind, sectionId), kMod, module)) return false;
        rolloff = 10;
        return true;
    }
    CKeywordArg value[1] = {};
    if (!GetValues(sectionKind, sectionId, kMod, module, kROLLOFF, 0, value)) return false;
    rolloff = value[0].m_UInt;
    return true;
}

bool CDecorScript::GetDoorAngle(int sectionKind, int sectionId, int module, uint32_t& angle) const {
    CKeywordArg value[1] = {};
    if (!GetValues(sectionKind, sectionId, kMod, module, kDOORANGLE, 0, value)) return false;
    angle = value[0].m_UInt;
    return true;
}

// Starts a walk that NextModule continues. The script holds a single cursor, so a second walk
// started inside the first one replaces it.
CDecorObject* CDecorScript::FirstModule(const CDecorSection* section) {
    m_pCursor = FindObject(section, kMod, -1);
    return m_pCursor;
}

// Skips def objects in between. Once the end is reached the cursor is null, and further calls
// return null until FirstModule is called again.
CDecorObject* CDecorScript::NextModule() {
    if (!m_pCursor) return nullptr;
    CNamedObject* node = m_pCursor->GetNext();
    while (node && static_cast<CDecorObject*>(node)->GetKind() != kMod) node = node->GetNext();
    m_pCursor = static_cast<CDecorObject*>(node);
    return m_pCursor;
}
