/*
 * Gives shell tests a clean starting point and a process whose calls can be checked. ShellTest
 * clears the shell's global state before and after a test and installs a fake system that lives
 * inside the fixture. CLogProcess adds a line of text to a log for the calls it receives, and its
 * public fields decide what it answers. A test can thus compare the order of events across several
 * processes by sharing one log among them.
 */
#pragma once

#include "foundation/process.h"
#include "shell/process_layer.h"
#include "shell/shell_services.h"
#include "shell/startup.h"
#include "shell/toolkit_link.h"
#include "testing/fake_shell_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Every shell test runs on a fresh fake machine with empty process lists.
class ShellTest : public ::testing::Test {
public:
    // The services and the toolkit link are replaced by freshly built ones, so a hook installed by
    // one test does not reach the next.
    static void Reset() {
        ClearProcessLayer();
        ResetShellState();
        GetShellServices() = CShellServices();
        GetToolkitLink() = CToolkitLink();
        ResetProcessIds();
    }

protected:
    void SetUp() override {
        Reset();
        SetShellSystem(&m_System);
    }
    void TearDown() override {
        // Runs while the fake system is still installed. The pointer is withdrawn afterwards,
        // because m_System is destroyed with the fixture.
        Reset();
        SetShellSystem(nullptr);
    }
    CFakeShellSystem m_System;
};

// A process that writes what happens to it into a shared log.
class CLogProcess : public CProcess {
public:
    // The log is held by reference and must outlive the calls made to the process.
    CLogProcess(std::vector<std::string>& log, const char* name, int priority, int layer,
                int id = -1)
        : CProcess(name, id, priority, layer), m_Log(log) {}

    bool Begin() override { return m_bBegin; }
    int Run() override {
        m_Log.push_back(std::string("run ") + GetName());
        // A set m_OnRun takes precedence over m_RunResult. The log line is already written, so
        // anything the function logs comes after it.
        if (m_OnRun) return m_OnRun();
        return m_RunResult;
    }
    bool Draw() override {
        m_Log.push_back(std::string("draw ") + GetName());
        return m_bDraw;
    }
    bool Activate(bool active) override {
        m_Log.push_back(std::string(active ? "on " : "off ") + GetName());
        return true;
    }
    bool OnKeyDown(int keyIndex, int character, int modifiers) override {
        m_Log.push_back(std::string("key down ") + GetName() + " " + std::to_string(keyIndex) +
                        " " + std::to_string(character) + " " + std::to_string(modifiers));
        return m_bConsume;
    }
    bool OnKeyUp(int keyIndex, int character, int modifiers) override {
        m_Log.push_back(std::string("key up ") + GetName() + " " + std::to_string(keyIndex) + " " +
                        std::to_string(character) + " " + std::to_string(modifiers));
        return m_bConsume;
    }
    bool OnLButtonDown(int x, int y, int flags) override { return Mouse("left down", x, y, flags); }
    bool OnRButtonDown(int x, int y, int flags) override {
        return Mouse("right down", x, y, flags);
    }
    bool OnMButtonDown(int x, int y, int flags) override {
        return Mouse("middle down", x, y, flags);
    }
    bool OnLButtonUp(int x, int y, int flags) override { return Mouse("left up", x, y, flags); }
    bool OnRButtonUp(int x, int y, int flags) override { return Mouse("right up", x, y, flags); }
    bool OnMButtonUp(int x, int y, int flags) override { return Mouse("middle up", x, y, flags); }
    bool OnMouseMove(int x, int y, int flags) override { return Mouse("move", x, y, flags); }

    std::vector<std::string>& m_Log;
    bool m_bBegin = true;
    int m_RunResult = 1;
    bool m_bDraw = true;
    // The answer given by the key and mouse handlers alike; the event is logged whichever way it
    // is set.
    bool m_bConsume = false;
    std::function<int()> m_OnRun;

private:
    // Shared by the mouse handlers. A left press at 10, 20 without flags on a process named A logs
    // "left down A 10 20 0".
    bool Mouse(const char* what, int x, int y, int flags) {
        m_Log.push_back(std::string(what) + " " + GetName() + " " + std::to_string(x) + " " +
                        std::to_string(y) + " " + std::to_string(flags));
        return m_bConsume;
    }
};
