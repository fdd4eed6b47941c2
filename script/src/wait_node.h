#pragma once

#include "script_node.h"

class CScriptHost;
class CSyncWatcher;

// A synchronisation statement: the CTR sequencer polls it once per tick until it answers true.
class CWaitNode : public CScriptNode {
public:
    enum EWait : int { kState, kFx, kPulse, kTime, kFight, kGoto, kOrient, kComm };

    CWaitNode(int wait, int scope, unsigned line, CScriptHost& host)
        : CScriptNode(kWait, scope, line), m_Wait(wait), m_pHost(&host) {}
    ~CWaitNode() override;

    bool Execute(CInterp&) override { return true; }
    virtual bool Poll(CInterp& interp, double elapsed);

    // Called by the watcher when the awaited thing happens.
    void Fire() {
        m_bFired = true;
        m_bRegistered = false;
        m_pWatcher = nullptr;
    }
    // Called when the world lets the watcher go without calling it: the next poll files the
    // watch again.
    void Drop() {
        m_bRegistered = false;
        m_pWatcher = nullptr;
    }

    int m_Wait;
    CScriptHost* m_pHost;
    bool m_bFired = false;
    bool m_bRegistered = false;
    bool m_bWide = false;
    bool m_bBegin = false;
    double m_Elapsed = -1.0;

private:
    bool PollWatcher();
    CSyncWatcher* m_pWatcher = nullptr;
};
