#include "platform/message_box.h"

#include "foundation/wstring.h"
#include "platform/code_page.h"
#include "platform/host.h"
#include "platform/window.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// True when the text is well-formed UTF-8 holding at least one character beyond ASCII.
bool IsMultiByteUtf8(std::string_view text) {
    bool multiByte = false;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80             ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
        if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xC2)) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        multiByte |= length > 1;
        i += length;
    }
    return multiByte;
}

// Narrow texts are in the code page, except the program's own messages, which are written in
// UTF-8: read as the code page, their accented letters would show as two characters each. A
// code-page text almost never forms UTF-8 (an accented letter would have to be followed by
// another character of the code page's upper half), so UTF-8 is taken as it stands.
std::string NarrowToUtf8(std::string_view text) {
    return IsMultiByteUtf8(text) ? std::string(text) : AnsiToUtf8(text);
}

int Show(const char* caption, const std::string& utf8, bool error, bool okCancel) {
    FlipToGDI();
    return GetHost().ShowMessageBox(caption, utf8.c_str(), error, okCancel);
}

std::string FormatNarrow(const char* format, va_list arguments) {
    char buffer[kMessageBoxSize];
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", arguments);
    return NarrowToUtf8(buffer);
}

std::string FormatWideText(const char16_t* format, va_list arguments) {
    std::u16string text = FormatWide(format ? format : u"", arguments);
    if (text.size() >= kMessageBoxSize) text.resize(kMessageBoxSize - 1);
    return WideToUtf8(text);
}

} // namespace

int ErrorBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatNarrow(format, arguments);
    va_end(arguments);
    return Show("Error", text, true, false);
}

int ErrorBoxW(const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatWideText(format, arguments);
    va_end(arguments);
    return Show("Error", text, true, false);
}

int WarningBox(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatNarrow(format, arguments);
    va_end(arguments);
    return Show("Warning", text, false, false);
}

int WarningBoxW(const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatWideText(format, arguments);
    va_end(arguments);
    return Show("Warning", text, false, true);
}

int ErrorBoxCaption(const char* caption, const char* text) {
    return Show(caption, NarrowToUtf8(text ? text : ""), true, false);
}
