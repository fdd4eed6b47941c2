/*
 * Sends message boxes, the UTC clock and local date and time formatting through four replaceable
 * function pointers. The setters put the built-in default back when given null, so the calling
 * functions can use the pointers without a check. By default, formatting goes from UTC fields
 * through UtcTimeToSeconds to a time_t, then to local time, and strftime writes the text.
 */
#include "foundation/platform_hooks.h"

#include <cstdio>
#include <ctime>

namespace {

// Null texts become empty ones because %s needs a real string. The result is 1 on each call, as
// nobody is there to choose a button.
int DefaultMessageBox(const char* title, const char* text) {
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    return 1;
}

CUtcTime DefaultUtcTime() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    CUtcTime time;
    time.m_DayOfWeek = static_cast<unsigned>(parts.tm_wday);
    time.m_Day = static_cast<unsigned>(parts.tm_mday);
    // struct tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 124 give month 1
    // of 2024.
    time.m_Month = static_cast<unsigned>(parts.tm_mon + 1);
    time.m_Year = static_cast<unsigned>(parts.tm_year + 1900);
    time.m_Hour = static_cast<unsigned>(parts.tm_hour);
    time.m_Minute = static_cast<unsigned>(parts.tm_min);
    time.m_Second = static_cast<unsigned>(parts.tm_sec);
    return time;
}

bool ToLocal(const CUtcTime& time, std::tm& local) {
    std::time_t seconds = 0;
    return UtcTimeToSeconds(time, seconds) && localtime_r(&seconds, &local) != nullptr;
}

// strftime returns 0 when the text and its terminator do not fit; the buffer contents must not be
// used after false.
bool FormatWith(const char* format, const CUtcTime& time, char* buffer, std::size_t size) {
    std::tm local{};
    if (!buffer || size == 0 || !ToLocal(time, local)) return false;
    return std::strftime(buffer, size, format, &local) != 0;
}

bool DefaultLocalDate(const CUtcTime& time, char* buffer, std::size_t size) {
    return FormatWith("%x", time, buffer, size);
}

bool DefaultLocalTime(const CUtcTime& time, char* buffer, std::size_t size) {
    return FormatWith("%X", time, buffer, size);
}

// These start on the defaults and never hold null.
CMessageBoxHook g_MessageBox = DefaultMessageBox;
CUtcTimeHook g_UtcTime = DefaultUtcTime;
CFormatTimeHook g_LocalDate = DefaultLocalDate;
CFormatTimeHook g_LocalTime = DefaultLocalTime;

} // namespace

void SetMessageBoxHook(CMessageBoxHook hook) {
    g_MessageBox = hook ? hook : DefaultMessageBox;
}
int ShowMessageBox(const char* title, const char* text) {
    return g_MessageBox(title, text);
}

void SetUtcTimeHook(CUtcTimeHook hook) {
    g_UtcTime = hook ? hook : DefaultUtcTime;
}
CUtcTime GetUtcTime() {
    return g_UtcTime();
}

void SetFormatLocalDateHook(CFormatTimeHook hook) {
    g_LocalDate = hook ? hook : DefaultLocalDate;
}
void SetFormatLocalTimeHook(CFormatTimeHook hook) {
    g_LocalTime = hook ? hook : DefaultLocalTime;
}
bool FormatLocalDate(const CUtcTime& time, char* buffer, std::size_t size) {
    return g_LocalDate(time, buffer, size);
}
bool FormatLocalTime(const CUtcTime& time, char* buffer, std::size_t size) {
    return g_LocalTime(time, buffer, size);
}

// Reverses the field shifts of DefaultUtcTime; m_DayOfWeek is not read. timegm takes the fields as
// UTC and carries excess values over, so 32 January becomes 1 February instead of failing.
bool UtcTimeToSeconds(const CUtcTime& time, std::time_t& seconds) {
    std::tm utc{};
    utc.tm_mday = static_cast<int>(time.m_Day);
    utc.tm_mon = static_cast<int>(time.m_Month) - 1;
    utc.tm_year = static_cast<int>(time.m_Year) - 1900;
    utc.tm_hour = static_cast<int>(time.m_Hour);
    utc.tm_min = static_cast<int>(time.m_Minute);
    utc.tm_sec = static_cast<int>(time.m_Second);
    seconds = timegm(&utc);
    return seconds != static_cast<std::time_t>(-1);
}
