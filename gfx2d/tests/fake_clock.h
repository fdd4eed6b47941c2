#pragma once

#include "foundation/task.h"

// A clock that stands still until the test moves it.
class CFakeClock : public CClockSource {
public:
    double Now() override { return now; }
    double now = 100.0;
};
