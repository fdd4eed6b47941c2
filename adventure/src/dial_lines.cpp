/*
 * Loads a dialogue script of numbered text records into m_Lines and looks them up by number. Both
 * loading calls end in Parse, which empties the table first, so a new parse replaces the old
 * records. The lookups read that table together with m_MaxLine and answer false for a number that
 * has no record.
 */
#include "adventure/dial_lines.h"

#include "foundation/string.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr char kTag[] = "DRAL_DIAL_INFOS";
constexpr int kLineSize = 1024;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The leading digits as a number; a number too large for the line field stops at INT_MAX.
int LeadingNumber(const char* text) {
    long long value = 0;
    for (; IsDigit(*text); ++text) {
        value = value * 10 + (*text - '0');
        // Capping after each digit keeps value below INT_MAX * 10 + 10, so the long long cannot
        // overflow however long the digit run is.
        if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int>(value);
}

bool LeadingNonZero(const char* text) {
    for (; IsDigit(*text); ++text) {
        if (*text != '0') return true;
    }
    return false;
}

[[noreturn]] void RaiseSyntax(const char* path, int line) {
    const std::string title = std::string("Script Dial ") + path;
    RaiseLineError(title.c_str(), static_cast<unsigned>(line), "Erreur de syntaxe.");
}

} // namespace

bool DialLines::Load() {
    if (!Open()) return false;
    return Parse();
}

bool DialLines::LoadContent(std::string_view bytes) {
    SetContent(bytes);
    return Parse();
}

bool DialLines::Parse() {
    m_Lines.DeleteAll();
    m_MaxLine = 0;
    char line[kLineSize];
    // The table is already empty when the tag check fails. The size minus one leaves out the
    // terminating zero, so more text may follow the tag.
    if (!ReadLine(line, kLineSize) || std::strncmp(line, kTag, sizeof kTag - 1) != 0) return false;
    while (ReadLine(line, kLineSize)) {
        if (!IsDigit(line[0])) continue;
        const int number = LeadingNumber(line);
        const char* field = NextToken(line);
        if (!field || !IsDigit(*field)) RaiseSyntax(GetPath(), GetLineNumber());
        const bool flag = LeadingNonZero(field);
        field = NextToken(field);
        if (!field || *field != '"') RaiseSyntax(GetPath(), GetLineNumber());
        const char* close = std::strchr(field + 1, '"');
        if (!close) RaiseSyntax(GetPath(), GetLineNumber());
        std::string text(field + 1, close);
        // A record without its fourth field keeps its text.
        const char* marker = SkipBlanks(close + 1);
        // A non-zero marker drops the text: a fourth field of 0 keeps it, while 1 or 01 passes
        // null to the record.
        const bool voiced = !marker || !IsDigit(*marker) || !LeadingNonZero(marker);
        m_Lines.Insert(new DialLine(number, voiced ? text.c_str() : nullptr, flag));
        if (number > m_MaxLine) m_MaxLine = number;
    }
    return true;
}

bool DialLines::GetLine(int line, bool& flag, const char*& text) const {
    text = nullptr;
    if (line < 0 || line > m_MaxLine) return false;
    CNamedObject* record = m_Lines.FindById(line);
    if (!record) return false;
    text = record->GetName();
    // The caller's flag is written only when a record was found.
    flag = record->m_Flag != 0;
    return true;
}

bool DialLines::GetLineText(int line, bool& flag, CString& text) {
    const char* found = nullptr;
    bool known = GetLine(line, flag, found);
    text = found ? found : "";
    return known;
}
