#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// The program's 8-bit string: an owning buffer, never shared. Every construction and copy
// allocates exactly length + 1; assignments reuse a buffer that is large enough; buffers never
// shrink. Positions and counts outside the string are clamped to it.
class CString {
public:
    CString();
    CString(const char* text, int count = -1);
    explicit CString(std::string_view text);
    CString(const CString& other);
    virtual ~CString();

    static CString Fill(char character, int count);

    CString& operator=(const CString& other);
    CString& operator=(const char* text);
    void Assign(const CString& other);
    void Assign(const char* text);
    void Assign(const char* text, int count);

    void Append(const char* text);
    void Append(const char* text, int count);
    void Append(char character);
    void Append(const CString& other);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char character);

    // printf-style; a text of any length is kept whole.
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int TrimLeft();
    int TrimRight();
    CString Mid(int position) const;
    CString Mid(int position, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    void Reverse(int position, int count = -1);

    // The line from position up to the next line feed (not included); remembers where the next
    // line starts, or -1 when this line ran to the end.
    CString NextLine(int position);
    int GetNextLinePosition() const { return m_NextLine; }

    const char* GetText() const { return m_pData; }
    const char* c_str() const { return m_pData; }
    std::string_view View() const { return {m_pData, static_cast<size_t>(m_Length)}; }
    int GetLength() const { return m_Length; }
    int GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Length == 0; }
    char operator[](int index) const { return m_pData[index]; }
    char& operator[](int index) { return m_pData[index]; }

    bool operator==(const CString& other) const { return View() == other.View(); }
    bool operator==(const char* text) const { return View() == std::string_view(text ? text : ""); }
    // Comparison ignoring the case of ASCII letters: <0, 0, >0.
    int CompareNoCase(const char* text) const;

private:
    void Reserve(int length);

    char* m_pData = nullptr;
    int m_Capacity = 0;
    int m_Length = 0;
    int m_NextLine = -1;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, const char* right);
CString operator+(const char* left, const CString& right);
CString operator+(const CString& left, char right);
CString operator+(char left, const CString& right);

// ASCII case-insensitive comparison of two zero-terminated texts (null counts as empty).
int CompareNoCase(const char* left, const char* right);
bool EqualNoCase(std::string_view left, std::string_view right);

// printf-style formatting into a std::string of any length (the engine of every formatted text).
std::string FormatText(const char* format, va_list arguments);
