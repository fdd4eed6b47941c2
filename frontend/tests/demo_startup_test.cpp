#include "frontend/credits_screen.h"
#include "frontend/device_dialogs.h"
#include "frontend/home_screen.h"
#include "frontend/language_dialog.h"
#include "frontend/load_screen.h"
#include "frontend/login_screen.h"
#include "frontend/menu_screen.h"
#include "frontend/options_screen.h"
#include "frontend/save_screen.h"
#include "frontend/volume_dialog.h"
#include "startup_fakes.h"
#include "testing/demo_startup.h"
#include "widgets/message_box.h"

#include <fstream>
#include <sstream>

namespace {

// The demo installation's templates, pictures and texts build every screen.
TEST_F(FrontEndTest, TheDemoBuildsEveryStartupScreen) {
    const std::filesystem::path root(m_Root);
    const std::string tales = (root / "Locale" / "english" / "Catalogs" / "tales.cat").string();
    std::filesystem::create_directories(root / "Locale" / "english" / "Catalogs");
    ASSERT_TRUE(WriteCatalog(tales, {{1, u"OK"}}, true));
    ASSERT_TRUE(WriteDemoStartup(root));
    std::ifstream file(tales, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    CWidgetToolkit& toolkit = GetWidgetToolkit();
    ASSERT_TRUE(toolkit.m_Catalog.LoadContent(bytes.str()));
    CWString text;
    EXPECT_TRUE(GetWidgetText(1, text));
    EXPECT_TRUE(GetWidgetText(604, text));
    toolkit.m_InterfaceDir = "Interface\\";
    toolkit.m_SpriteBaseDir = "Interface\\";
    SetWidgetResolution(800);
    CListedDevices devices;
    devices.m_Displays = {{"display", "Affichage", true}};
    devices.m_Drivers = {Driver("Son", true, true)};
    SetStartupDevices(&devices);
    PutEmptySave(1, 0, 'c');

    std::vector<std::unique_ptr<CWidgetInterface>> screens;
    screens.push_back(std::make_unique<CIntLogin>("Log28", 1));
    screens.push_back(std::make_unique<CIntAccueil>("Acc28", 2));
    screens.push_back(std::make_unique<CIntOptions>("Opt28", 0, 0, true, false, true, true, true,
                                                    100, 0, 0, false, nullptr, 100));
    screens.push_back(std::make_unique<CIntCarteGraphique>("GCr28", 0));
    screens.push_back(std::make_unique<CIntCarteSon>("SCr28", 0));
    screens.push_back(std::make_unique<CIntChargement>("Loa28", 3));
    screens.push_back(std::make_unique<CIntMenuJeu>("MJe28", true, false, false, true));
    screens.push_back(std::make_unique<CIntSauvegarde>("Sav28", 4, 1));
    screens.push_back(std::make_unique<CIntCredits>());
    screens.push_back(std::make_unique<CIntVolumeSon>("SndV8", 70));
    screens.push_back(std::make_unique<CIntChoixLangue>("Lang8", 0, 0));
    screens.push_back(std::make_unique<CWidgetMessageBox>("c8msb", 500, 0x42));
    for (auto& screen : screens) {
        Warnings().clear();
        EXPECT_TRUE(screen->Begin()) << screen->GetTemplateName().c_str();
        EXPECT_TRUE(Warnings().empty())
            << screen->GetTemplateName().c_str() << ": " << Warnings().front();
    }
    SetStartupDevices(nullptr);
}

} // namespace
