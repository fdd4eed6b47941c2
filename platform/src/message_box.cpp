#include "platform/message_box.h"

#include "foundation/wstring.h"
#include "platform/code_page.h"
#include "platform/host.h"
#include "platform/window.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

int Show(const char* caption, const std::string& utf8, bool error, bool okCancel) {
    FlipToGDI();
    return GetHost().ShowMessageBox(caption, utf8.c_str(), error, okCancel);
}

std::string FormatNarrow(const char* format, va_list arguments) {
    char buffer[kMessageBoxSize];
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", arguments);
    return AnsiToUtf8(buffer);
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
    return Show(caption, AnsiToUtf8(text ? text : ""), true, false);
}
