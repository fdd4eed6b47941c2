#pragma once

#include "foundation/string.h"
#include "foundation/text_reader.h"

#include <string_view>

// Reads a text file as words across lines, for the screen templates, the movie timing files and
// the database files. A word's value is its leading run of letters, digits and '_' (at most
// kMaxValue characters); the rest of the word up to the next blank is ignored, so "-5" reads as
// an empty value, 0 as a number.
class CTokenReader {
public:
    static constexpr int kLineSize = 1024; // a line holds at most 1023 characters
    static constexpr int kMaxValue = 255;

    // A null path opens nothing; Open or SetContent give the text later.
    explicit CTokenReader(const char* path = nullptr);
    CTokenReader(const CTokenReader&) = delete;
    CTokenReader& operator=(const CTokenReader&) = delete;

    // Through the data roots (a BigFile archive too); false when the file cannot be read, and
    // every later word is then empty with the end-of-file flag set.
    bool Open(const char* path);
    // The content of a file from memory, as Open would take it.
    void SetContent(std::string_view bytes);

    // The next word's value, reading further lines as needed; empty with the end-of-file flag set
    // when no line is left. With dropFirst the value's first character is removed.
    CString NextWord(bool dropFirst = false);
    // With skipKey one word (a key before its value) is read and dropped first.
    CString ReadWord(bool skipKey = false);
    int ReadInt(bool skipKey = false);
    // True for "1", "True" or "Vrai" exactly.
    bool ReadBool(bool skipKey = false);

    bool IsEOF() const { return m_bEOF; }
    // The current line is used up: the next word comes from a new line.
    bool AtLineEnd() const { return m_Position < 0; }
    const char* GetPath() const { return m_Reader.GetPath(); }
    // The line the last word came from (1 for the first line of the file).
    int GetLineNumber() const { return m_Reader.GetLineNumber(); }

private:
    CTextReader m_Reader;
    char m_Line[kLineSize] = {};
    int m_Position = -1; // -1: no current line
    bool m_bOpen = false;
    bool m_bEOF = false;
};
