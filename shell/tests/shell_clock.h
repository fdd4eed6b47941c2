#pragma once

#include "foundation/task.h"

// A clock the test moves by hand; installed for the fixture's lifetime.
class CManualClock final : public CClockSource {
public:
    CManualClock() { SetClockSource(this); }
    ~CManualClock() override { SetClockSource(nullptr); }
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;
    double Now() override { return m_Now; }
    double m_Now = 100.0;
};
