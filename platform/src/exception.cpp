/*
 * Turns the result codes of Direct Input and Direct Draw calls into readable text and into C++
 * exceptions. Each library has a table pairing codes with names; one template searches the table
 * it is given and formats the line. The throwing functions build their text with the message
 * functions, so a caught error reads the same as a message asked for directly. Nothing here keeps
 * state between calls.
 */
#include "platform/exception.h"

#include <cstdio>
#include <iterator>

namespace {

struct CResultName {
    uint32_t code;
    const char* name;
};

// Several names share a code; the scan never stops early, so the last of them names it.
constexpr CResultName kDirectInputNames[] = {
    {0x00000000, "DI_OK"},
    {0x8007047E, "DIERR_OLDDIRECTINPUTVERSION"},
    {0x80070481, "DIERR_BETADIRECTINPUTVERSION"},
    {0x80070077, "DIERR_BADDRIVERVER"},
    {0x80040154, "DIERR_DEVICENOTREG"},
    {0x80070002, "DIERR_NOTFOUND"},
    {0x80070002, "DIERR_OBJECTNOTFOUND"},
    {0x80070057, "DIERR_INVALIDPARAM"},
    {0x80004002, "DIERR_NOINTERFACE"},
    {0x80004005, "DIERR_GENERIC"},
    {0x8007000E, "DIERR_OUTOFMEMORY"},
    {0x80004001, "DIERR_UNSUPPORTED"},
    {0x80070015, "DIERR_NOTINITIALIZED"},
    {0x800704DF, "DIERR_ALREADYINITIALIZED"},
    {0x80040110, "DIERR_NOAGGREGATION"},
    {0x80070005, "DIERR_OTHERAPPHASPRIO"},
    {0x8007001E, "DIERR_INPUTLOST"},
    {0x800700AA, "DIERR_ACQUIRED"},
    {0x8007000C, "DIERR_NOTACQUIRED"},
    {0x80070005, "DIERR_READONLY"},
    {0x80070005, "DIERR_HANDLEEXISTS"},
    {0x80040200, "DIERR_INSUFFICIENTPRIVS"},
    {0x80040201, "DIERR_DEVICEFULL"},
    {0x80040202, "DIERR_MOREDATA"},
    {0x80040203, "DIERR_NOTDOWNLOADED"},
    {0x80040204, "DIERR_HASEFFECTS"},
    {0x80040205, ""},
    {0x80040206, "DIERR_NOTEXCLUSIVEACQUIRED"},
    {0x80040207, "DIERR_NOTBUFFERED"},
    {0x80040208, "DIERR_EFFECTPLAYING"},
};

// The codes the platform layer itself reports; the stand-in's own failures carry their own names.
constexpr CResultName kDirectDrawNames[] = {
    {0x00000000, "DD_OK"},
    {static_cast<uint32_t>(DDERR_EXCLUSIVEMODEALREADYSET), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {static_cast<uint32_t>(DDERR_NOEXCLUSIVEMODE), "DDERR_NOEXCLUSIVEMODE"},
    {static_cast<uint32_t>(DDERR_SURFACELOST), "DDERR_SURFACELOST"},
    {static_cast<uint32_t>(DDERR_UNSUPPORTED), "DDERR_UNSUPPORTED"},
    {static_cast<uint32_t>(DDERR_WRONGMODE), "DDERR_WRONGMODE"},
    {static_cast<uint32_t>(HOSTERR_DISPLAY), "HOSTERR_DISPLAY"},
    {static_cast<uint32_t>(HOSTERR_OUTOFMEMORY), "HOSTERR_OUTOFMEMORY"},
    {static_cast<uint32_t>(HOSTERR_INVALIDSIZE), "HOSTERR_INVALIDSIZE"},
    {static_cast<uint32_t>(HOSTERR_NOTLOCKED), "HOSTERR_NOTLOCKED"},
    {static_cast<uint32_t>(HOSTERR_NODIRECTDRAW), "HOSTERR_NODIRECTDRAW"},
};

// The format must hold exactly two %s: the code's name fills the first and the context the second.
// A context of "Acquire" with 0x8007001E gives "Direct Input (DIERR_INPUTLOST) : Acquire".
template <size_t N>
std::string FormatMessage(const CResultName (&table)[N], const char* format, const char* context,
                          HRESULT result) {
    const char* name = nullptr;
    // 0x80070005 stands three times in the Direct Input table, so it comes out as
    // DIERR_HANDLEEXISTS, the lowest of the three rows.
    for (const CResultName& entry : table)
        if (entry.code == static_cast<uint32_t>(result)) name = entry.name;
    // Declared outside the branch because name may point into it until the final formatting. The
    // text takes 20 characters and a terminator, so 32 bytes hold it.
    char unknown[32];
    if (!name) {
        std::snprintf(unknown, sizeof unknown, "unknown (0x%08X)", static_cast<uint32_t>(result));
        name = unknown;
    }
    char buffer[1024];
    // A longer message is cut at 1023 characters, and a null context prints as nothing, since %s
    // must not be given a null pointer.
    std::snprintf(buffer, sizeof buffer, format, name, context ? context : "");
    return buffer;
}

} // namespace

std::string DirectInputMessage(const char* context, HRESULT result) {
    return FormatMessage(kDirectInputNames, "Direct Input (%s) : %s\n", context, result);
}

std::string DirectDrawMessage(const char* context, HRESULT result) {
    return FormatMessage(kDirectDrawNames, "Direct Draw (%s) : %s\n", context, result);
}

// Throws for every result, success codes included, so the caller tests the result first. The
// exception gets the raw code beside the text.
void DirectInputError(const char* context, HRESULT result) {
    throw Velmora::CDirectInputException(DirectInputMessage(context, result), result);
}

void DirectDrawError(const char* context, HRESULT result) {
    throw Velmora::CDirectDrawException(DirectDrawMessage(context, result), result);
}
