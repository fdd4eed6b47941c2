/*
 * Formats errors and warnings into one shared buffer, then throws the former and hands the latter
 * to a replaceable hook. Debug output takes a separate path: a stream buffer gathers characters
 * into lines and passes each to a replaceable sink.
 */
#include "foundation/errors.h"

#include "foundation/string.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// The last formatted text; it grows to whatever was formatted, so nothing is ever cut.
std::string g_MessageBuffer;

void DefaultWarningBox(const char* text) {
    std::fprintf(stderr, "Warning: %s\n", text);
}

CWarningBoxHook g_WarningBox = DefaultWarningBox;
CDebugSink g_DebugSink = DebugOutput;

} // namespace

void ThrowError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    g_MessageBuffer = FormatText(format, arguments);
    va_end(arguments);
    // The exception keeps its own copy, so later messages do not change its text.
    throw std::domain_error(g_MessageBuffer);
}

void WarningMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    g_MessageBuffer = FormatText(format, arguments);
    va_end(arguments);
    const std::string text = g_MessageBuffer; // the box may format another message meanwhile
    g_WarningBox(text.c_str());
}

// The pointer holds only until the next error or warning is formatted.
const char* GetMessageBuffer() {
    return g_MessageBuffer.c_str();
}

// Null restores the default, so the hook can be called without a check.
void SetWarningBoxHook(CWarningBoxHook hook) {
    g_WarningBox = hook ? hook : DefaultWarningBox;
}

void DebugOutput(const char* text) {
    // The environment is read once, on the first call; later changes have no effect.
    static const bool enabled = std::getenv("OATHVALE_DEBUG") != nullptr;
    if (enabled) std::fputs(text, stderr);
}

void SetDebugSink(CDebugSink sink) {
    g_DebugSink = sink ? sink : DebugOutput;
}

CDebugSink GetDebugSink() {
    return g_DebugSink;
}

CDebugStreamBuf::CDebugStreamBuf() = default;

CDebugStreamBuf::~CDebugStreamBuf() {
    FlushLine();
}

// No put area is set up, so characters arrive here one by one. An eof argument is a request to
// flush, and not_eof reports success.
CDebugStreamBuf::int_type CDebugStreamBuf::overflow(int_type character) {
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        FlushLine();
        return traits_type::not_eof(character);
    }
    m_Buffer[m_Position++] = traits_type::to_char_type(character);
    if (character == '\n' || m_Position >= kSize) FlushLine();
    return character;
}

void CDebugStreamBuf::FlushLine() {
    if (m_Position == 0) return;
    // m_Position can equal kSize here, so the buffer needs room for kSize + 1 characters.
    m_Buffer[m_Position] = 0;
    m_Position = 0;
    g_DebugSink(m_Buffer);
}

std::ostream& DebugStream() {
    // Constructed before the stream, and so destroyed after it.
    static CDebugStreamBuf buffer;
    static std::ostream stream(&buffer);
    return stream;
}
