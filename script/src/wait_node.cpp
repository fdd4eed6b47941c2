/*
 * Answers whether a waiting statement may let its sequence go on. State, effect, pulse and goto
 * waits file a watcher with the host and stay idle until it calls back through Fire or Drop; time,
 * fight, orientation and comment waits look for themselves when polled. m_bFired holds a result
 * until a poll reports it, and m_bRegistered tells that a watch is filed or a comment wait has
 * begun.
 */
#include "wait_node.h"

#include "script/game_hook.h"
#include "script/interp.h"
#include "script/script_host.h"

#include <cmath>

void CSyncWatcher::Call() {
    if (m_pTarget) m_pTarget->Fire();
}

void CSyncWatcher::Drop() {
    if (m_pTarget) m_pTarget->Drop();
}

CWaitNode::~CWaitNode() {
    // Fire and Drop clear the pointer, so a watch that is already gone is not removed again. A
    // comment wait sets m_bRegistered without a watcher, hence both tests.
    if (!m_bRegistered || !m_pWatcher) return;
    uint32_t target = m_pFirst ? m_pFirst->m_Value : 0;
    switch (m_Wait) {
    case kState:
        m_pHost->RemoveStateWatch(m_pWatcher, target);
        break;
    case kFx:
        m_pHost->RemoveFXCallback(m_pWatcher, target);
        break;
    case kPulse:
        m_pHost->RemovePulseWatch(m_pWatcher, target);
        break;
    case kGoto:
        m_pHost->RemoveGotoWatch(m_pWatcher, target);
        break;
    default:
        break;
    }
}

bool CWaitNode::PollWatcher() {
    // Clearing the flag as it is reported lets the next run of the sequence file a new watch.
    if (m_bFired) {
        m_bFired = false;
        return true;
    }
    if (m_bRegistered) return false;
    uint32_t target = m_pFirst->m_Value;
    CSyncWatcher* watcher = nullptr;
    bool accepted = false;
    switch (m_Wait) {
    case kState:
        watcher = new CSyncWatcher(m_pSecond ? m_pSecond->m_Text.c_str() : "", 100, this);
        watcher->m_bWide = m_bWide;
        watcher->m_bBegin = m_bBegin;
        accepted = m_pHost->AddStateWatch(watcher, target);
        break;
    case kFx: {
        watcher = new CSyncWatcher("FX Callback", 100, this);
        uint32_t milliseconds = m_pSecond ? m_pSecond->m_Value : 0;
        watcher->m_Effect = target;
        // No duration, or 0, becomes -1.0; 1500 becomes 1.5.
        watcher->m_Time = milliseconds == 0 ? -1.0 : milliseconds * 0.001;
        accepted = m_pHost->AddFXCallback(watcher);
        break;
    }
    case kPulse:
        watcher = new CSyncWatcher("Sync", 500, this);
        accepted = m_pHost->AddPulseWatch(watcher, target);
        break;
    case kGoto:
        watcher = new CSyncWatcher("Goto", 500, this);
        accepted = m_pHost->AddGotoWatch(watcher, target);
        break;
    default:
        break;
    }
    // The node deletes a refused watcher only; an accepted one it remembers just to name it on
    // removal.
    if (accepted) {
        m_bRegistered = true;
        m_pWatcher = watcher;
    } else {
        delete watcher; // the next poll tries again
    }
    return false;
}

bool CWaitNode::Poll(CInterp& interp, double elapsed) {
    switch (m_Wait) {
    case kState:
    case kFx:
    case kPulse:
    case kGoto:
        return PollWatcher();
    case kTime:
        if (m_bFired) {
            m_bFired = false;
            m_Elapsed = -1.0;
            return true;
        }
        // -1.0 means not started: the first poll starts the count and ignores elapsed. Waiting for
        // 1 with ticks of 1.0, the polls start, count and answer, so the third returns true.
        if (m_Elapsed == -1.0) {
            m_Elapsed = 0.0;
            return false;
        }
        m_Elapsed += elapsed;
        if (static_cast<double>(std::floor(m_Elapsed)) >= static_cast<double>(m_pFirst->m_Value))
            m_bFired = true;
        return false;
    case kFight:
    case kOrient:
        if (m_bFired) {
            m_bFired = false;
            return true;
        }
        if (m_Wait == kFight) {
            uint32_t count = 0;
            m_bFired = interp.GetHost().GetCombatResult(m_pFirst->m_Value, &count);
        } else {
            m_bFired = interp.GetHost().IsOrientDone(m_pFirst->m_Value);
        }
        return m_bFired;
    case kComm:
        if (m_bFired) {
            m_bFired = false;
            m_bRegistered = false;
            return true;
        }
        // Takes at least three polls: begin, see no comment running, answer.
        if (!m_bRegistered) {
            m_bRegistered = true;
            return false;
        }
        if (!interp.GetHost().IsCommentRunning()) m_bFired = true;
        return false;
    default:
        return true;
    }
}
