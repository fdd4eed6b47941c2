/*
 * Reads an entity script of bracketed sections and keyword lines into lists of entries, one list
 * per category, and answers queries on them. Parse matches each line against the keyword table,
 * copies its arguments into a value object and stores it in the open entry under the table row
 * number. Lookups then go from category to entry by id or position, and from there to keyword,
 * occurrence and argument. Sound queries first choose between two parallel sets of keywords by a
 * flag fixed when the script object is built.
 */
#include "entities/entity_script.h"

#include <cstring>
#include <string>

#include "media/sound_setup.h"

namespace {

// The row number doubles as the keyword number used by GetLine and m_Values, so the order must
// agree with the kKey constants. In the type strings, s is read as text and the u arguments as
// unsigned numbers. The five sound rows and their "_E" twins keep the same order, which
// SoundKeyword relies on.
constexpr CKeywordRow kKeywords[kEntityKeywordCount] = {
    {"Auto", "s"},
    {"Mesh", "s"},
    {"Anim", "s"},
    {"Texture", "s"},
    {"Program", "s"},
    {"Effet", "s"},
    {"Sound", "s"},
    {"Nom", "s"},
    {"ID", "u"},
    {"Squelette", "s"},
    {"Taille", "u"},
    {"Type", "s"},
    {"Radius", "u"},
    {"Rotation", "u"},
    {"RotationC", "u"},
    {"Flags", "u"},
    {"Shade", "u"},
    {"Shadow", "u"},
    {"Soft", "u"},
    {"Alter", "u"},
    {"Unit", "u"},
    {"Icon", "s"},
    {"GlobSound", "usuuu"},
    {"GlobSoundEx", "usuuu"},
    {"StatSound", "ussuuu"},
    {"StatSoundEx", "ussuuu"},
    {"SyncSound", "ussuuuu"},
    {"GlobSound_E", "usuuu"},
    {"GlobSoundEx_E", "usuuu"},
    {"StatSound_E", "ussuuu"},
    {"StatSoundEx_E", "ussuuu"},
    {"SyncSound_E", "ussuuuu"},
};

// The index is the category number. Sections are matched by these words as prefixes, the first
// match winning, so no word should begin with another.
constexpr const char* kCategoryWords[kEntityCategoryCount] = {"Path",   "Squelette", "Type",
                                                              "Entite", "Config",    "VFX"};

constexpr int kLineSize = 1024;

bool BeginsNoCase(const char* text, const char* word) {
    const size_t length = std::strlen(word);
    // The length test comes first because the next line takes that many characters from the text.
    return std::strlen(text) >= length &&
           CompareNoCase(CString(text, int(length)).c_str(), word) == 0;
}

} // namespace

const CKeywordRow* GetEntityKeywordTable() {
    return kKeywords;
}

const char* GetEntityCategoryWord(int category) {
    return category >= 0 && category < kEntityCategoryCount ? kCategoryWords[category] : nullptr;
}

CEntityScriptValue::CEntityScriptValue(const CKeywordRow* row, std::vector<CEntityScriptArg> args)
    : CNamedObject(args.empty() || args[0].isText ? -1 : int(args[0].number), 0),
      m_Args(std::move(args)), m_pRow(row) {}

CEntityScriptEntry::CEntityScriptEntry(const char* name) : CNamedObject(name, 0, 0) {}

const CEntityScriptValue* CEntityScriptEntry::GetLine(int keyword, int occurrence) const {
    // The keyword is checked because it indexes an array, and SoundKeyword hands over -1 for an
    // unknown kind.
    if (keyword < 0 || keyword >= kEntityKeywordCount || occurrence < 0) return nullptr;
    return static_cast<const CEntityScriptValue*>(m_Values[keyword].GetAt(occurrence));
}

int CEntityScriptEntry::CountLines(int keyword) const {
    return keyword >= 0 && keyword < kEntityKeywordCount ? m_Values[keyword].GetCount() : 0;
}

bool CEntityScriptEntry::GetValue(int keyword, int occurrence, int argument, CString& text) const {
    // The text is emptied first, so a failed lookup never leaves the caller's old value behind.
    text = "";
    const CEntityScriptValue* line = GetLine(keyword, occurrence);
    if (!line || argument < 0 || argument >= line->GetCount()) return false;
    const CEntityScriptArg& arg = line->m_Args[size_t(argument)];
    if (arg.isText)
        text = arg.text;
    else
        text.Format("%u", arg.number);
    return true;
}

bool CEntityScriptEntry::GetNumber(int keyword, int& number, int occurrence, int argument) const {
    // Failure leaves -1, but a stored 4294967295 also converts to -1, so the return value is what
    // tells them apart.
    number = -1;
    const CEntityScriptValue* line = GetLine(keyword, occurrence);
    if (!line || argument < 0 || argument >= line->GetCount()) return false;
    const CEntityScriptArg& arg = line->m_Args[size_t(argument)];
    if (arg.isText) return false;
    number = int(arg.number);
    return true;
}

CEntityScript::CEntityScript(const char* fileName)
    : CTextReader(fileName), m_bAlternative(IsSoundEmulated3D()) {}

CEntityScript::~CEntityScript() = default;

bool CEntityScript::Load(const char* fileName) {
    if (!Open(fileName)) return false;
    return Parse();
}

bool CEntityScript::LoadContent(const char* fileName, std::string_view text) {
    // A null name keeps the path set earlier.
    if (fileName) m_Path = fileName;
    SetContent(text);
    return Parse();
}

void CEntityScript::SyntaxError() const {
    // Parse goes on as if this call does not return: after it, null entries and unmatched rows
    // would be used.
    RaiseLineError("Script entites", unsigned(GetLineNumber()), "Erreur de syntaxe.");
}

// Returns false only for a missing or wrong header; other bad input ends in SyntaxError. Reloading
// deletes the old entries, so pointers obtained from FindEntry or GetEntry must not be kept across
// a load.
bool CEntityScript::Parse() {
    for (CObjectList& list : m_Entries) list.DeleteAll();
    char line[kLineSize];
    if (!ReadLine(line, sizeof line) || std::strncmp(line, "SCRIPT_ENTITE", 13) != 0) return false;
    CEntityScriptEntry* open = nullptr;
    while (ReadLine(line, sizeof line)) {
        if (line[0] == '[') {
            const char* text = SkipBlanks(line + 1);
            // The last bracket closes the section, so a name may itself contain one: "[Entite
            // a]b]" yields "Entite a]b".
            const char* close = text ? std::strrchr(text, ']') : nullptr;
            if (!close || close == text) SyntaxError();
            const CString section(text, int(close - text));
            if (section == "end" || section == "END" || section == "End") return true;
            int category = 0;
            while (category < kEntityCategoryCount &&
                   !BeginsNoCase(section.c_str(), kCategoryWords[category]))
                ++category;
            if (category == kEntityCategoryCount) SyntaxError();
            // The full section text becomes the entry's name, category word included. The entry is
            // handed to its list, and open only borrows it for the lines that follow.
            open = new CEntityScriptEntry(section.c_str());
            m_Entries[category].Insert(open);
            continue;
        }
        if (!open) SyntaxError();
        int row = -1, count = 0;
        CKeywordArg* parsed = nullptr;
        if (!ParseKeyword(kKeywords, kEntityKeywordCount, line, row, parsed, count, this))
            SyntaxError();
        const char* types = kKeywords[row].m_Types;
        std::vector<CEntityScriptArg> args(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            if (types[i] == 's') {
                args[size_t(i)].isText = true;
                // The text has to be copied out here, as the parsed arguments are freed right
                // after the loop.
                args[size_t(i)].text = parsed[i].m_pString;
            } else {
                args[size_t(i)].number = parsed[i].m_UInt;
            }
        }
        FreeKeywordArgs(count, parsed, types);
        // FindEntry searches by this id. It must be read before the next line moves args away.
        if (row == kKeyId) open->SetId(int(args[0].number));
        open->m_Values[row].Insert(new CEntityScriptValue(&kKeywords[row], std::move(args)));
    }
    // Reaching the end of the text without an end section is an error, so a script cut short is
    // not accepted.
    SyntaxError();
}

CEntityScriptEntry* CEntityScript::FindEntry(int category, int id) const {
    if (category < 0 || category >= kEntityCategoryCount) return nullptr;
    return static_cast<CEntityScriptEntry*>(m_Entries[category].FindById(id));
}

CEntityScriptEntry* CEntityScript::GetEntry(int category, int position) const {
    if (category < 0 || category >= kEntityCategoryCount || position < 0) return nullptr;
    return static_cast<CEntityScriptEntry*>(m_Entries[category].GetAt(position));
}

bool CEntityScript::GetEntryValue(const CEntityScriptEntry* entry, int keyword, int occurrence,
                                  int argument, CString& text) const {
    if (!entry) {
        text = "";
        return false;
    }
    return entry->GetValue(keyword, occurrence, argument, text);
}

bool CEntityScript::GetEntryNumber(const CEntityScriptEntry* entry, int keyword, int& number,
                                   int occurrence, int argument) const {
    if (!entry) {
        number = -1;
        return false;
    }
    return entry->GetNumber(keyword, number, occurrence, argument);
}

int CEntityScript::SoundKeyword(int kind) const {
    if (kind < 0 || kind >= kSoundKindCount) return -1;
    // The kind is an offset into five consecutive rows: kind 2 lands on "StatSound", or on
    // "StatSound_E" in the alternative set.
    return (m_bAlternative ? kKeyGlobSoundE : kKeyGlobSound) + kind;
}

int CEntityScript::CountSounds(int category, int kind, int position) const {
    const CEntityScriptEntry* entry = GetEntry(category, position);
    return entry ? entry->CountLines(SoundKeyword(kind)) : 0;
}

CEntitySoundValues CEntityScript::GetSoundValues(const CEntityScriptEntry* entry, int kind,
                                                 int occurrence) const {
    CEntitySoundValues values;
    if (!entry) return values;
    const int keyword = SoundKeyword(kind);
    const bool state = kind == kSoundStat || kind == kSoundStatEx || kind == kSoundSync;
    // The position advances past whatever each kind holds. "GlobSound" reads id, file, volume,
    // probability and delay from 0 to 4; "StatSound" has the state at 1, which pushes the file to
    // 2 and the delay to 5; "SyncSound" ends with atStart at 5 and loop at 6.
    int at = 0;
    entry->GetNumber(keyword, values.id, occurrence, at++);
    if (state) entry->GetValue(keyword, occurrence, at++, values.state);
    entry->GetValue(keyword, occurrence, at++, values.file);
    entry->GetNumber(keyword, values.volume, occurrence, at++);
    entry->GetNumber(keyword, values.probability, occurrence, at++);
    if (kind == kSoundSync) {
        entry->GetNumber(keyword, values.atStart, occurrence, at++);
        entry->GetNumber(keyword, values.loop, occurrence, at++);
    } else {
        entry->GetNumber(keyword, values.delay, occurrence, at++);
    }
    // Missing arguments do not stop the reading, so done only says whether the line exists.
    values.done = entry->GetLine(keyword, occurrence) != nullptr;
    return values;
}
