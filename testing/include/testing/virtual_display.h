#pragma once

#include <string>
#include <sys/types.h>

// A virtual X server of the test's own (Xvfb), so that a window test never draws on a real
// screen. Stopped when the object goes.
class CVirtualDisplay {
public:
    CVirtualDisplay() = default;
    CVirtualDisplay(const CVirtualDisplay&) = delete;
    CVirtualDisplay& operator=(const CVirtualDisplay&) = delete;
    ~CVirtualDisplay();

    // Starts Xvfb and waits until it takes connections; false with a reason when it cannot
    // (the caller skips its test then).
    bool Start(std::string& reason);
    // The display's name, ":N", for DISPLAY.
    const std::string& GetName() const { return m_Name; }

private:
    pid_t m_Pid = -1;
    std::string m_Name;
};
