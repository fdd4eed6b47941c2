#pragma once

#include <string>
#include <string_view>

// The system's ANSI code page: a Windows code page (1252 unless the settings or the locale preset
// name another), converted through tables built once from the system's iconv. Code pages of two
// bytes a character (932, 936, 949, 950) take a lead byte and its trail byte as one character.

// Makes the code page current, for the foundation's conversions too; false (and no change) when
// the system does not know it.
bool SetCodePage(int codePage);
int GetCodePage();

// Converts a terminated 16-bit text into dest through the code page. The result counts the bytes
// written with the terminator (two for a character of two bytes); 0 when dest or src is missing,
// destSize is not positive, or the text does not fit whole. Characters the code page lacks
// become '?'.
int WideToNarrow(char* dest, const char16_t* src, int destSize);
// The same from 8-bit into 16-bit characters; sizes and the result count characters.
int NarrowToWide(char16_t* dest, const char* src, int destSize);

std::u16string AnsiToWideString(std::string_view text);
std::string WideToAnsiString(std::u16string_view text);
// UTF-8, as the host's window system speaks it.
std::string AnsiToUtf8(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
// The code-page byte of the first character of a UTF-8 text, or -1 when it has none (a character
// of two bytes has none).
int Utf8ToAnsiCharacter(const char* text);
