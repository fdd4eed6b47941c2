/*
 * Checks the picture widget from file to screen: reading raw 16-bit pictures, stretching them to
 * the widget's size, and drawing them with magenta left out. Most tests write a small file with
 * PutRaw, load it through a template block with Make and compare the widget's own surface pixel by
 * pixel. Damaged files are covered too, together with the warnings they raise.
 */
#include "widget_fixture.h"

#include "gfx2d/memory_image.h"
#include "testing/raw_picture_writer.h"
#include "widgets/widget_bitmap.h"

namespace {

// Magenta has two roles: drawing leaves its pixels out, and the loader puts it where a file has no
// data. Missing data therefore shows as transparent.
constexpr uint16_t kMagenta565 = 0xF81F;

class BitmapTest : public WidgetTest {
protected:
    void PutRaw(const std::string& name, uint16_t width, uint16_t height,
                const std::vector<uint16_t>& pixels) {
        ASSERT_TRUE(WriteRawPicture(m_Root + "/" + name + ".raw", width, height, pixels));
    }
    // A picture widget of the given size at (10, 10) reading "image".
    std::unique_ptr<CWidgetBitmap> Make(int width, int height, const char* file = "image") {
        auto widget = std::make_unique<CWidgetBitmap>(nullptr);
        const CString words[] = {"p",
                                 "7",
                                 "10",
                                 "10",
                                 std::to_string(width).c_str(),
                                 std::to_string(height).c_str(),
                                 "BITMAP",
                                 file};
        widget->ParseParams(words, 8);
        widget->Create();
        return widget;
    }
    // Reads rows as packed, two bytes a pixel with no padding, so it suits the widgets' 16-bit
    // surfaces but not a 32-bit image.
    static std::vector<uint16_t> Pixels(const CMemoryImage& image) {
        std::vector<uint16_t> out;
        for (uint32_t y = 0; y < image.m_Height; ++y) {
            const auto* row =
                reinterpret_cast<const uint16_t*>(image.GetLevelStart() + y * image.m_Width * 2);
            out.insert(out.end(), row, row + image.m_Width);
        }
        return out;
    }
};

TEST_F(BitmapTest, RawPicturesAreStretchedByNearestNeighbour) {
    struct Case {
        uint16_t w, h;
        std::vector<uint16_t> file;
        int width, height;
        std::vector<uint16_t> expected;
    };
    const uint16_t m = kMagenta565;
    // Each target column x takes source column x * source width / target width, rounded down. From
    // 3 to 4 columns that is 0, 0, 1, 2, giving 5, 5, 6, 7; from 4 to 2 it is 0 and 2, giving 1
    // and 3. Rows follow the same rule.
    const Case cases[] = {
        {2, 2, {1, 2, 3, 4}, 4, 4, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
        {3, 1, {5, 6, 7}, 4, 1, {5, 5, 6, 7}},
        {4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, {1, 3}},
        // Short data: the rows it holds, the rest magenta.
        {2, 2, {1, 2, 3}, 2, 2, {1, 2, 3, m}},
        {2, 3, {9}, 2, 3, {9, m, m, m, m, m}},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        PutRaw("image", c.w, c.h, c.file);
        auto widget = Make(c.width, c.height);
        ASSERT_NE(widget->GetPicture(), nullptr);
        EXPECT_TRUE(widget->HasPicture());
        EXPECT_EQ(Pixels(*widget->GetPicture()), c.expected) << c.w << "x" << c.h;
        const bool shortData = c.file.size() < size_t(c.w) * c.h;
        EXPECT_EQ(Warnings().size(), shortData ? 1u : 0u);
    }
}

TEST_F(BitmapTest, AFileThatCannotBeReadShowsNoPicture) {
    std::ofstream(m_Root + "/court.raw", std::ios::binary) << "abc";
    for (const char* name : {"absent", "court"}) {
        Warnings().clear();
        auto widget = Make(4, 4, name);
        EXPECT_FALSE(widget->HasPicture()) << name;
        ASSERT_EQ(Warnings().size(), 1u) << name;
        EXPECT_NE(Warnings()[0].find(std::string(name) + ".raw"), std::string::npos);
    }
    // A header asking for far more than the file holds reads what is there; the rest shows
    // magenta.
    PutRaw("image", 60000, 60000, {7, 8});
    // At a width of 2, column 1 reads source column 1 * 60000 / 2 = 30000, far past the two stored
    // pixels, so it is magenta.
    auto widget = Make(2, 1);
    EXPECT_EQ(Pixels(*widget->GetPicture()), (std::vector<uint16_t>{7, kMagenta565}));
}

TEST_F(BitmapTest, MagentaShowsWhatLiesBeneath) {
    PutRaw("image", 2, 1, {0x1111, kMagenta565});
    auto widget = Make(2, 1);
    CMemoryImage screen;
    ASSERT_TRUE(screen.Create(20, 20, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1));
    CImageLock lock(screen, kImageLockWrite);
    ASSERT_TRUE(lock.IsReady());
    for (uint32_t y = 0; y < 20; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(screen.Row(static_cast<int32_t>(y)));
        std::fill(row, row + 20, uint16_t{0x2222});
    }
    widget->DrawContent(&screen, nullptr, CWidgetObjet::kImagePass);
    const auto* row = reinterpret_cast<const uint16_t*>(screen.Row(10));
    // The widget starts at column 10 and is 2 wide: column 10 is painted, column 11 is its magenta
    // pixel, and column 9 lies outside it.
    EXPECT_EQ(row[10], 0x1111);
    EXPECT_EQ(row[11], 0x2222);
    EXPECT_EQ(row[9], 0x2222);
    // A cleared picture draws nothing; a new image reuses the widget's own surface.
    widget->ClearImage();
    // Clearing keeps the surface allocated, so the pointer taken here can be compared after
    // SetImage.
    CMemoryImage* surface = widget->GetPicture();
    CMemoryImage other;
    ASSERT_TRUE(other.Create(1, 1, CPixelFormat::FromCode(CPixelFormat::CodeA8R8G8B8), 0, 1));
    *reinterpret_cast<uint32_t*>(other.GetLevelStart()) = 0xFFFFFFFF;
    widget->SetImage(other);
    EXPECT_TRUE(widget->HasPicture());
    EXPECT_EQ(widget->GetPicture(), surface);
    // The single white 32-bit pixel is converted to 16 bits and stretched over the 2 by 1 surface.
    EXPECT_EQ(Pixels(*surface), (std::vector<uint16_t>{0xFFFF, 0xFFFF}));
}

} // namespace
