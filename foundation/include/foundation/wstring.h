#pragma once

#include "foundation/string.h"

#include <cstdarg>
#include <string>
#include <string_view>

// Converts 8-bit text of the system code page to 16-bit text. The default is Windows-1252; the
// platform layer installs the code page of the settings or of the locale preset.
using CAnsiToWideHook = std::u16string (*)(std::string_view text);
void SetAnsiToWideHook(CAnsiToWideHook hook);
std::u16string AnsiToWide(std::string_view text);

// The program's 16-bit string, for every text shown to the player. Same buffer rules as CString.
class CWString {
public:
    CWString();
    CWString(const char16_t* text, int count = -1);
    CWString(char16_t character, int count);
    CWString(const char* text, int count = -1); // converted through the system code page
    explicit CWString(const CString& text);
    explicit CWString(std::u16string_view text);
    CWString(const CWString& other);
    virtual ~CWString();

    CWString& operator=(const CWString& other);
    CWString& operator=(const char16_t* text);
    void Assign(const CWString& other);
    void Assign(const char16_t* text);
    void Assign(const char16_t* text, int count);

    void Append(const char16_t* text);
    void Append(const char16_t* text, int count);
    void Append(char16_t character);
    void Append(const CWString& other);
    CWString& operator+=(const CWString& other);
    CWString& operator+=(const char16_t* text);
    CWString& operator+=(char16_t character);

    // printf-style over 16-bit text, with the conventions of the original platform: %s and %c
    // take 16-bit text and characters, %S and %hs 8-bit text. A text of any length is kept whole.
    int Format(const char16_t* format, ...);

    int TrimLeft();
    int TrimRight();
    CWString Mid(int position) const;
    CWString Mid(int position, int count) const;
    CWString Left(int count) const;
    CWString Right(int count) const;
    void Reverse(int position, int count = -1);

    const char16_t* GetText() const { return m_pData; }
    std::u16string_view View() const { return {m_pData, static_cast<size_t>(m_Length)}; }
    int GetLength() const { return m_Length; }
    int GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Length == 0; }
    char16_t operator[](int index) const { return m_pData[index]; }
    char16_t& operator[](int index) { return m_pData[index]; }
    bool operator==(const CWString& other) const { return View() == other.View(); }

private:
    void Reserve(int length);

    char16_t* m_pData = nullptr;
    int m_Capacity = 0;
    int m_Length = 0;
};

CWString operator+(const CWString& left, const CWString& right);
CWString operator+(const CWString& left, char16_t right);
CWString operator+(const CString& left, const CWString& right);

// Formats into a std::u16string (the engine of CWString::Format).
std::u16string FormatWide(const char16_t* format, va_list arguments);
