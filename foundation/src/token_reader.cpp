#include "foundation/token_reader.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsValueChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

CTokenReader::CTokenReader(const char* path) {
    if (path) Open(path);
}

bool CTokenReader::Open(const char* path) {
    m_bOpen = m_Reader.Open(path);
    m_Position = -1;
    m_bEOF = false;
    return m_bOpen;
}

void CTokenReader::SetContent(std::string_view bytes) {
    m_Reader.SetContent(bytes);
    m_bOpen = true;
    m_Position = -1;
    m_bEOF = false;
}

CString CTokenReader::NextWord(bool dropFirst) {
    if (m_Position < 0) {
        // The text reader drops blanks at both ends and comments, skips empty lines and cuts an
        // over-long line with a warning naming the file and the line.
        if (!m_bOpen || !m_Reader.ReadLine(m_Line, kLineSize)) {
            m_bEOF = true;
            return CString();
        }
        m_Position = 0;
    }
    const char* word = m_Line + m_Position;
    int length = 0;
    while (IsValueChar(word[length])) ++length;
    if (length > kMaxValue) {
        char message[96];
        std::snprintf(message, sizeof message, "Mot trop long: %d caracteres, coupe a %d.", length,
                      kMaxValue);
        WarnLineError(m_Reader.GetPath(), static_cast<unsigned>(m_Reader.GetLineNumber()), message);
    }
    CString value(word, length > kMaxValue ? kMaxValue : length);
    const char* next = CTextReader::NextToken(word);
    m_Position = next ? static_cast<int>(next - m_Line) : -1;
    if (dropFirst) return value.GetLength() > 1 ? value.Mid(1) : CString();
    return value;
}

CString CTokenReader::ReadWord(bool skipKey) {
    if (skipKey) NextWord();
    return NextWord();
}

int CTokenReader::ReadInt(bool skipKey) {
    // Values are unsigned decimal runs of up to 255 digits: one beyond the int range is clamped
    // to it rather than overflowing.
    const long long value = std::strtoll(ReadWord(skipKey).c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool CTokenReader::ReadBool(bool skipKey) {
    const CString word = ReadWord(skipKey);
    return word == "1" || word == "True" || word == "Vrai";
}
