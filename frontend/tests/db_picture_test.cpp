#include "demo_play_fixture.h"
#include "frontend/base_doc.h"
#include "frontend/base_jeu.h"
#include "testing/fiche_writer.h"
#include "testing/spr_writer.h"
#include "widgets/widget_statique.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The demo's databases at 800 x 600, with pictures added to the documentation fiche 10 (from
// the base's own "Sprites" folder) and to the game fiche 5 (from the toolkit's sprites).
class DbPictureTest : public DemoPlayFixture {
protected:
    void SetUp() override {
        DemoPlayFixture::SetUp();
        std::filesystem::create_directories(m_Root + "/BaseDoc/800x600/Sprites");
        for (const auto& [name, width, height] :
             {std::tuple{"carte", 64, 32}, std::tuple{"sceau", 16, 16}})
            ASSERT_TRUE(WriteSprFixture(
                m_Root + "/BaseDoc/800x600/Sprites/" + name + ".spr",
                WriteSprFile({SolidSprite(uint16_t(width), uint16_t(height), 0x1234)})));
    }
    // The text rows and two pictures on page 1: a bitmap at (300, 50) and a 40 x 40 icon at
    // (20, 30).
    void Layout(const std::string& path, std::vector<CDbLayoutRow> rows, const char* bitmap,
                const char* icon) {
        CDbPictureRow picture;
        picture.number = 7;
        picture.page = 1;
        picture.name = bitmap;
        picture.x = 300;
        picture.y = 50;
        CDbPictureRow sign = picture;
        sign.number = 8;
        sign.name = icon;
        sign.x = 20;
        sign.y = 30;
        sign.icon = true;
        sign.width = 40;
        sign.height = 40;
        rows.push_back(picture);
        rows.push_back(sign);
        ASSERT_TRUE(WriteDbFile(m_Root + "/" + path, BuildDbLayout(rows)));
    }
    // A page picture: its place and size, and the sprite it shows.
    static void ExpectPicture(CWidgetInterface& screen, int id, int x, int y, int width, int height,
                              bool icon) {
        SCOPED_TRACE(id);
        auto* widget = dynamic_cast<CWidgetStatique*>(screen.FindWidget(id));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->GetName(), "Bloc_Image");
        const CRect& r = widget->GetRect();
        EXPECT_EQ(r.left, x);
        EXPECT_EQ(r.top, y);
        EXPECT_EQ(r.right - r.left + 1, width);
        EXPECT_EQ(r.bottom - r.top + 1, height);
        EXPECT_EQ(widget->GetIconSprite() != nullptr, icon);
        EXPECT_EQ(widget->GetPictureSprite() != nullptr, !icon);
    }
};

// A bitmap takes its picture's size, an icon the size its row gives; both go with their page.
TEST_F(DbPictureTest, PagePicturesStandWhereTheirRowsSay) {
    Layout("BaseDoc/800x600/fic_10.txt", {MakeDbTextRow(10)}, "carte", "sceau");
    CIntBaseDoc doc("BaseDoc", true, "Arial", 18, false, false);
    doc.ShowScreen();
    doc.ShowFiche(10, 1, true);
    ExpectPicture(doc, 7, 300, 50, 64, 32, false);
    ExpectPicture(doc, 8, 20, 30, 40, 40, true);
    doc.ShowFiche(11, 1, true);
    EXPECT_EQ(doc.FindWidget(7), nullptr);
    EXPECT_EQ(doc.FindWidget(8), nullptr);
    doc.HideScreen();

    // The game base's pictures come from the toolkit's sprite folder ("hudbouton" is 40 x 40).
    CDbTextRow entry = MakeDbTextRow(501);
    entry.active = false;
    Layout("BaseJeu/800x600/fic_5.txt", {MakeDbTextRow(500), entry}, "hudbouton", "hudparle");
    CIntBaseJeu game("BaseJeu", true, "Arial", 18, false, false);
    ASSERT_TRUE(game.SetBlocTexteActive(1, 5, true, nullptr));
    game.ShowScreen();
    game.ShowFiche(5, 1, true);
    ExpectPicture(game, 7, 300, 50, 40, 40, false);
    ExpectPicture(game, 8, 20, 30, 40, 40, true);
    game.HideScreen();
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
}

} // namespace
