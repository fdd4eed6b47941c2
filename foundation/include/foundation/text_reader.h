#pragma once

#include "foundation/string.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// One row of a keyword table: the keyword (at most 15 characters, compared ignoring ASCII case)
// and one type letter per argument ("s" a quoted string; d, i, u, x, o a 32-bit integer; f, e, g
// a float; c a character).
struct CKeywordRow {
    char m_Keyword[16];
    char m_Types[32];
};

// One parsed argument. Zero when a number does not convert.
union CKeywordArg {
    std::int32_t m_Int;
    std::uint32_t m_UInt;
    float m_Float;
    char* m_pString; // "s": a heap copy, freed by FreeKeywordArgs
    std::uint64_t m_Raw;
};

// A text data file loaded whole and handed out line by line, without blanks and "//" comments.
// A file starting with FF FE is 16-bit little-endian text, any other 8-bit text.
class CTextReader {
public:
    explicit CTextReader(const char* path = nullptr);
    CTextReader(const CTextReader&) = delete;
    CTextReader& operator=(const CTextReader&) = delete;
    virtual ~CTextReader();

    // A null path keeps the stored one.
    bool Open(const char* path = nullptr, bool forceDisk = false);
    // Takes the content of a file from memory, as Open would after reading it.
    void SetContent(std::string_view bytes);

    // The next non-empty line into the buffer (converted when the text has the other width). A
    // line that does not fit is cut and reported with the file and the line number.
    bool ReadLine(char* buffer, int size);
    bool ReadLineW(char16_t* buffer, int size);
    void PushMark();
    void PopMark();

    const char* GetPath() const { return m_Path.c_str(); }
    int GetLineNumber() const { return m_LineNumber; }
    bool IsWide() const { return m_Wide; }
    std::size_t GetSize() const { return m_Size; }

    static char* TrimLeft(char* text);
    static char* TrimRight(char* text);
    static const char* FindBlank(const char* text);
    static const char* SkipBlanks(const char* text);
    static const char* NextToken(const char* text);
    static char16_t* TrimLeft(char16_t* text);
    static char16_t* TrimRight(char16_t* text);
    static const char16_t* FindBlank(const char16_t* text);
    static const char16_t* SkipBlanks(const char16_t* text);
    static const char16_t* NextToken(const char16_t* text);
    static bool IsBlank(int character);
    // The leading identifier (letters only, or letters, digits and underscores); its length.
    static int CopyIdentifier(const char* text, char* buffer, int size, bool lettersOnly = false);
    static int GetIdentifier(const char* text, CString& identifier, bool lettersOnly = false);
    // A decimal number at the first non-blank character (a minus sign only when allowed); false
    // when none stands there or it does not fit 32 bits.
    static bool ParseUInt(const char* text, std::uint32_t& value, bool allowMinus = false);
    // The text between the first two double quotes; false when there are fewer than two.
    static bool GetQuoted(const char* text, char* buffer, int size);
    static bool GetQuotedString(const char* text, CString& quoted);
    static int GetQuotedLength(const char* text); // -1 when fewer than two quotes

    // Matches the line's first word against the table and parses the row's arguments. With a
    // source, a number that does not convert is reported with its file and line.
    static bool ParseKeyword(const CKeywordRow* table, int rows, const char* line, int& row,
                             CKeywordArg*& args, int& count, const CTextReader* source = nullptr);
    static void FreeKeywordArgs(int count, CKeywordArg* args, const char* types);

protected:
    template <typename Unit, typename Char> bool NextLine(const Unit* text, Char* buffer, int size);

    std::string m_Path;                 // a relative data path
    std::vector<char> m_Buffer;         // 8-bit text, zero-terminated
    std::vector<char16_t> m_WideBuffer; // 16-bit text without its byte-order mark, zero-terminated
    std::size_t m_Size = 0;             // in characters
    std::size_t m_Position = 0;
    int m_LineNumber = 0;
    bool m_Wide = false;
    std::vector<std::pair<int, std::size_t>> m_Marks;
};

// Stops on a bad line: "<title>,\n\n[ligne <line>]: <message>" through ThrowError.
[[noreturn]] void RaiseLineError(const char* title, unsigned line, const char* message);
// The same text as a warning; the reader goes on.
void WarnLineError(const char* title, unsigned line, const char* message);
