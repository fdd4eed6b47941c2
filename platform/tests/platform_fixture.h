#pragma once

#include "foundation/task.h"
#include "platform/directx.h"
#include "platform/display.h"
#include "platform/headless_host.h"
#include "platform/input.h"
#include "platform/key_tables.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// A fresh headless host and a 2D display, opened as the shell opens it.
class CDisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The displays of these tests are the 2D ones: the OpenGL device, offered wherever a
        // context can be made, is hidden (its own tests offer it again).
        setenv("OATHVALE_D3D", "0", 1);
        auto host = std::make_unique<CHeadlessHost>();
        host->SetFrameLimit(0);
        m_pHost = host.get();
        SetHost(std::move(host));
        ResetScheduler();
        ClearWindowMessages();
        CDirectInputDevice::Release(KeyboardDevice);
        CDirectInputDevice::Release(MouseDevice);
        ResetInputState();
        KeyTablesInit();
    }

    void TearDown() override {
        ReleaseDirectX();
        unsetenv("OATHVALE_D3D");
        CDirectInputDevice::Release(KeyboardDevice);
        CDirectInputDevice::Release(MouseDevice);
        ResetInputState();
        ResetScheduler();
        ClearWindowMessages();
    }

    void OpenDisplay(uint32_t width = 640, uint32_t height = 480, bool fullScreen = false) {
        ASSERT_TRUE(
            SelectDisplayDevice("display", width, height, fullScreen, "Oathvale", 0, kDisplay2D));
        Pump(); // the shown window becomes the active one
        ASSERT_TRUE(MainWindow && MainWindow->m_bActive);
    }

    void Pump(int times = 1) {
        for (int i = 0; i < times; ++i) DXDispatch();
    }

    CHeadlessHost* m_pHost = nullptr;
};
