#pragma once

#include <cstddef>
#include <ctime>

// System services that the foundation needs and the platform layer provides. Until the platform
// installs its own, plain host services stand in: message boxes go to the standard error stream,
// time comes from the C library.

// Shows a message box with a title and one OK button; returns the button pressed (1 for OK).
using CMessageBoxHook = int (*)(const char* title, const char* text);
void SetMessageBoxHook(CMessageBoxHook hook);
int ShowMessageBox(const char* title, const char* text);

// The current time in UTC: day of week (0 Sunday), day, month (1..12), year, hour, minute, second.
struct CUtcTime {
    unsigned m_DayOfWeek = 0;
    unsigned m_Day = 0;
    unsigned m_Month = 0;
    unsigned m_Year = 0;
    unsigned m_Hour = 0;
    unsigned m_Minute = 0;
    unsigned m_Second = 0;
};
using CUtcTimeHook = CUtcTime (*)();
void SetUtcTimeHook(CUtcTimeHook hook);
CUtcTime GetUtcTime();
// The seconds since 1970 of a UTC time; false for a time that has none.
bool UtcTimeToSeconds(const CUtcTime& time, std::time_t& seconds);

// Converts a UTC time to local time and writes its date, or its time of day, in the user's
// format; false when the text cannot be made.
using CFormatTimeHook = bool (*)(const CUtcTime& time, char* buffer, std::size_t size);
void SetFormatLocalDateHook(CFormatTimeHook hook);
void SetFormatLocalTimeHook(CFormatTimeHook hook);
bool FormatLocalDate(const CUtcTime& time, char* buffer, std::size_t size);
bool FormatLocalTime(const CUtcTime& time, char* buffer, std::size_t size);
