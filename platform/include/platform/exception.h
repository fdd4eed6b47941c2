#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Velmora {

// The engine's own exception: a runtime error carrying the message the player will see.
struct CException : std::runtime_error {
    explicit CException(const std::string& message) : std::runtime_error(message) {}
    explicit CException(const char* message) : std::runtime_error(message) {}
};

// A failing DirectX call: the message and the call's result code.
struct CDirectXException : CException {
    CDirectXException(const std::string& message, int32_t result)
        : CException(message), m_Result(result) {}
    int32_t m_Result;
};

struct CDirectInputException : CDirectXException {
    using CDirectXException::CDirectXException;
};

struct CDirectDrawException : CDirectXException {
    using CDirectXException::CDirectXException;
};

} // namespace Velmora

using HRESULT = int32_t;

// Result codes the stand-in DirectX reports. The names read in messages are those of the name
// tables; the stand-in's own failures have names of their own ("HOSTERR_...").
constexpr HRESULT MakeResult(uint32_t code) {
    return static_cast<HRESULT>(code);
}
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DI_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT DIERR_INPUTLOST = MakeResult(0x8007001E);
constexpr HRESULT DIERR_NOTACQUIRED = MakeResult(0x8007000C);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = MakeResult(0x80070005);
constexpr HRESULT DDERR_SURFACELOST = MakeResult(0x887601C2);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeResult(0x887600E1);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MakeResult(0x88760245);
constexpr HRESULT DDERR_WRONGMODE = MakeResult(0x8876024B);
constexpr HRESULT DDERR_UNSUPPORTED = MakeResult(0x80004001);
constexpr HRESULT HOSTERR_DISPLAY = MakeResult(0x88769001);
constexpr HRESULT HOSTERR_OUTOFMEMORY = MakeResult(0x88769002);
constexpr HRESULT HOSTERR_INVALIDSIZE = MakeResult(0x88769003);
constexpr HRESULT HOSTERR_NOTLOCKED = MakeResult(0x88769004);
constexpr HRESULT HOSTERR_NODIRECTDRAW = MakeResult(0x88769005);

inline bool Failed(HRESULT result) {
    return result < 0;
}

// Formats "Direct Input (name) : context\n" for the result and throws it. A code that no name
// matches is named "unknown (0x........)", so the message is never empty.
[[noreturn]] void DirectInputError(const char* context, HRESULT result);
// The same with "Direct Draw (name) : context\n".
[[noreturn]] void DirectDrawError(const char* context, HRESULT result);

// The message text the two functions would throw, without throwing.
std::string DirectInputMessage(const char* context, HRESULT result);
std::string DirectDrawMessage(const char* context, HRESULT result);
