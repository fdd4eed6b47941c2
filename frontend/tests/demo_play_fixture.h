#pragma once

#include "frontend_fixture.h"
#include "shell/install.h"
#include "testing/demo_play.h"

#include <filesystem>
#include <string>

// The demo's files of play (screens, pictures, databases and their texts) on the fixture's root,
// the screens at 800 x 600.
class DemoPlayFixture : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        m_SavedLocale = GetShellSettings().m_LocaleDir;
        GetShellSettings().m_LocaleDir = "Locale";
        std::string locale = GetLocaleDir().c_str();
        for (char& c : locale)
            if (c == '\\') c = '/';
        std::filesystem::create_directories(m_Root + "/" + locale);
        ASSERT_TRUE(WriteDemoPlay(m_Root));
        CWidgetToolkit& toolkit = GetWidgetToolkit();
        toolkit.m_InterfaceDir = "Interface\\";
        toolkit.m_SpriteBaseDir = "Interface\\";
        SetWidgetResolution(800);
    }
    void TearDown() override {
        GetShellSettings().m_LocaleDir = m_SavedLocale;
        FrontEndTest::TearDown();
    }
    CString m_SavedLocale;
};
