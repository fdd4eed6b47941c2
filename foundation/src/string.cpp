/*
 * Keeps text in an owned heap buffer that ends in a zero. m_Length leaves that zero out and
 * m_Capacity includes it, so the capacity is at least m_Length + 1. Assign and Append do the
 * copying for the operators and Format, and allocate only when the text does not fit. Mid, Left,
 * Right and operator+ build new strings and leave their operands alone. The free functions at the
 * end compare without regard to ASCII case and format printf-style text.
 */
#include "foundation/string.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Changes ASCII letters only, whatever the locale; other bytes pass through.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int Clamp(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

} // namespace

CString::CString() : CString(nullptr, -1) {}

// A null text gives an empty string whatever the count, and a negative count means measure up to
// the terminator. Even an empty string gets a one-byte buffer, so m_pData can be read as a C
// string.
CString::CString(const char* text, int count) {
    if (!text)
        count = 0;
    else if (count < 0)
        count = static_cast<int>(std::strlen(text));
    m_Capacity = count + 1;
    m_pData = new char[m_Capacity];
    if (count) std::memcpy(m_pData, text, count);
    m_pData[count] = 0;
    m_Length = count;
}

CString::CString(std::string_view text) : CString(text.data(), static_cast<int>(text.size())) {}

CString::CString(const CString& other) : CString(other.m_pData, other.m_Length) {}

CString::~CString() {
    delete[] m_pData;
    m_pData = nullptr;
}

CString CString::Fill(char character, int count) {
    count = std::max(count, 0);
    CString result;
    result.Reserve(count);
    std::memset(result.m_pData, character, count);
    result.m_pData[count] = 0;
    result.m_Length = count;
    return result;
}

// Grows the buffer without changing the text or its length, and never shrinks it. The copied
// m_Length + 1 bytes include the terminator.
void CString::Reserve(int length) {
    if (m_Capacity >= length + 1) return;
    char* data = new char[length + 1];
    std::memcpy(data, m_pData, m_Length + 1);
    delete[] m_pData;
    m_pData = data;
    m_Capacity = length + 1;
}

CString& CString::operator=(const CString& other) {
    Assign(other);
    return *this;
}

CString& CString::operator=(const char* text) {
    Assign(text);
    return *this;
}

void CString::Assign(const CString& other) {
    if (&other != this) Assign(other.m_pData, other.m_Length);
}

void CString::Assign(const char* text) {
    Assign(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

// The buffer is kept when it is large enough, so assigning a shorter text leaves the capacity as
// it was.
void CString::Assign(const char* text, int count) {
    if (!text) count = 0;
    if (m_Capacity >= count + 1) {
        if (count) std::memmove(m_pData, text, count); // the text may lie in our own buffer
    } else {
        char* data = new char[count + 1];
        // Copied before the old buffer is freed, since the text may be part of it.
        std::memcpy(data, text, count);
        delete[] m_pData;
        m_pData = data;
        m_Capacity = count + 1;
    }
    m_pData[count] = 0;
    m_Length = count;
}

// A new buffer fits the result exactly, with no slack, so a long run of appends allocates again
// and again unless Reserve is called first.
void CString::Append(const char* text, int count) {
    if (!text || count <= 0) return;
    if (m_Capacity >= m_Length + count + 1) {
        std::memmove(m_pData + m_Length, text, count);
    } else {
        char* data = new char[m_Length + count + 1];
        std::memcpy(data, m_pData, m_Length);
        std::memcpy(data + m_Length, text, count); // before the old buffer (maybe the text) goes
        delete[] m_pData;
        m_pData = data;
        m_Capacity = m_Length + count + 1;
    }
    m_Length += count;
    m_pData[m_Length] = 0;
}

void CString::Append(const char* text) {
    if (text) Append(text, static_cast<int>(std::strlen(text)));
}

void CString::Append(char character) {
    // A zero character is skipped, as it would end the text early for C string readers.
    if (character) Append(&character, 1);
}

void CString::Append(const CString& other) {
    Append(other.m_pData, other.m_Length);
}

CString& CString::operator+=(const CString& other) {
    Append(other);
    return *this;
}

CString& CString::operator+=(const char* text) {
    Append(text);
    return *this;
}

CString& CString::operator+=(char character) {
    Append(character);
    return *this;
}

int CString::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The result is complete before Assign touches the buffer, so an argument may point into this
    // same string.
    const std::string text = FormatText(format, arguments);
    va_end(arguments);
    Assign(text.data(), static_cast<int>(text.size()));
    return m_Length;
}

int CString::TrimLeft() {
    int first = 0;
    while (first < m_Length && IsBlank(m_pData[first])) ++first;
    if (first > 0 && first < m_Length) {
        // The extra byte moves the terminator along: for two blanks and "ab", three bytes move and
        // the length falls from 4 to 2.
        std::memmove(m_pData, m_pData + first, m_Length - first + 1);
        m_Length -= first;
    }
    return m_Length;
}

int CString::TrimRight() {
    while (m_Length > 0 && IsBlank(m_pData[m_Length - 1])) --m_Length;
    m_pData[m_Length] = 0;
    return m_Length;
}

CString CString::Mid(int position) const {
    return Mid(position, m_Length);
}

// Out-of-range values are clamped, not refused: on a text of 5, Mid(3, 10) returns the last 2
// characters and Mid(9, 1) an empty string.
CString CString::Mid(int position, int count) const {
    position = Clamp(position, 0, m_Length);
    count = Clamp(count, 0, m_Length - position);
    return CString(m_pData + position, count);
}

CString CString::Left(int count) const {
    return Mid(0, count);
}

CString CString::Right(int count) const {
    count = Clamp(count, 0, m_Length);
    return CString(m_pData + m_Length - count, count);
}

void CString::Reverse(int position, int count) {
    position = Clamp(position, 0, m_Length);
    // A negative or too large count means up to the end.
    if (count < 0 || count > m_Length - position) count = m_Length - position;
    std::reverse(m_pData + position, m_pData + position + count);
}

// Returns the line at position without its feed and leaves the start of the next one in
// m_NextLine, or -1 after the last. With "ab\ncd", position 0 gives "ab" and sets 3; position 3
// gives "cd" and sets -1. Stop at -1, because passing it back is clamped to 0 and starts over.
CString CString::NextLine(int position) {
    position = Clamp(position, 0, m_Length);
    const char* start = m_pData + position;
    const void* feed = std::memchr(start, '\n', m_Length - position);
    if (!feed) {
        m_NextLine = -1;
        return CString(start, m_Length - position);
    }
    const int count = static_cast<int>(static_cast<const char*>(feed) - start);
    m_NextLine = position + count + 1;
    return CString(start, count);
}

int CString::CompareNoCase(const char* text) const {
    return ::CompareNoCase(m_pData, text);
}

CString operator+(const CString& left, const CString& right) {
    CString result(left);
    result.Append(right);
    return result;
}

CString operator+(const CString& left, const char* right) {
    CString result(left);
    result.Append(right);
    return result;
}

CString operator+(const char* left, const CString& right) {
    CString result(left);
    result.Append(right);
    return result;
}

CString operator+(const CString& left, char right) {
    CString result(left);
    result.Append(right);
    return result;
}

CString operator+(char left, const CString& right) {
    // The character has no terminator after it, so the count must be given; a zero character
    // counts as no text.
    CString result(&left, left ? 1 : 0);
    result.Append(right);
    return result;
}

int CompareNoCase(const char* left, const char* right) {
    if (!left) left = "";
    if (!right) right = "";
    for (;; ++left, ++right) {
        // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed.
        const unsigned char a = static_cast<unsigned char>(Lower(*left));
        const unsigned char b = static_cast<unsigned char>(Lower(*right));
        if (a != b) return a < b ? -1 : 1;
        if (!a) return 0;
    }
}

// Works by size, so the views need no terminator.
bool EqualNoCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i)
        if (Lower(left[i]) != Lower(right[i])) return false;
    return true;
}

std::string FormatText(const char* format, va_list arguments) {
    char local[1024];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and the original is left
    // for a second pass.
    va_copy(copy, arguments);
    const int needed = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (needed < 0) return {};
    // needed excludes the terminator: 1023 characters still fit the local array, while 1024 take
    // the second pass.
    if (needed < static_cast<int>(sizeof local)) return std::string(local, needed);
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    // Drops the extra byte that was there for the terminator.
    text.resize(needed);
    return text;
}
