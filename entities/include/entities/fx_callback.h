#pragma once

#include "foundation/named_object.h"

// A script's wait on an effect ("FX Callback", id 100): the effects keep it with the effect it
// watches, call it once when the wait is over and then delete it unless it is kept. The script
// language derives its own from this, so the effects need nothing of the script library.
class FXCallback : public CNamedObject {
public:
    static constexpr int kId = 100;

    // Seconds to wait after the start, or a negative time: wait for the end.
    FXCallback(int link, double seconds, bool keep, int argument, int id = kId)
        : CNamedObject("FX Callback", id, 0), m_Link(link), m_Time(seconds), m_Keep(keep),
          m_Argument(argument) {}

    // Resumes whatever waits, with the watched key and the argument.
    virtual void Call(int key, int argument) = 0;

    int m_Link;
    double m_Time;
    bool m_Keep;
    bool m_Fired = false;
    int m_Argument;
};
