#pragma once

#include <ostream>
#include <streambuf>

// Formats a text and throws it as std::domain_error: the program's way of stopping on bad data.
[[noreturn]] void ThrowError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats a text and shows it in a "Warning" box, then goes on.
void WarningMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last text formatted by ThrowError or WarningMessage.
const char* GetMessageBuffer();

// The platform layer shows warnings in a message box; until it installs its hook they go to the
// standard error stream.
using CWarningBoxHook = void (*)(const char* text);
void SetWarningBoxHook(CWarningBoxHook hook);

// Where completed debug lines go. DebugOutput writes them to the standard error stream when
// OATHVALE_DEBUG is set in the environment (the debugger's output on the original platform).
using CDebugSink = void (*)(const char* text);
void DebugOutput(const char* text);
void SetDebugSink(CDebugSink sink);
CDebugSink GetDebugSink();

// Collects characters and hands each completed line (line feed included) to the debug sink; a
// full buffer is handed on as it is. A flush request alone hands on nothing.
class CDebugStreamBuf : public std::streambuf {
public:
    static constexpr int kSize = 1024;
    CDebugStreamBuf();
    ~CDebugStreamBuf() override;
    // Hands on what was collected (the end of the stream).
    void FlushLine();

protected:
    int_type overflow(int_type character) override;

private:
    char m_Buffer[kSize + 1];
    int m_Position = 0;
};

std::ostream& DebugStream();
