/*
 * Shows one picture, scaled to the widget's size. ParseParams or SetImage supplies the picture,
 * Create allocates the widget-sized buffer m_pPicture, and DrawContent copies that buffer to the
 * screen image. m_bHasPicture decides whether the buffer is drawn, so ClearImage can hide the
 * picture without freeing anything.
 */
#include "widgets/widget_bitmap.h"

#include "colour_key.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/screen_format.h"
#include "widgets/raw_picture.h"

CWidgetBitmap::CWidgetBitmap(CSndBank* soundBank) : CWidgetObjet(soundBank) {}

CWidgetBitmap::~CWidgetBitmap() = default;

void CWidgetBitmap::ParseParams(const CString* words, int count) {
    PlaceFromBlock(words, count);
    // Option words start at index 6. ParseCommonSection has to move i on when it returns true,
    // because continue skips every other step.
    for (int i = 6; i < count;) {
        if (ParseCommonSection(words, count, i)) continue;
        if (IsSection(words[i], "BITMAP")) {
            m_FileName = WordText(words, count, i + 1);
            m_bHasPicture = true;
            i += 2;
        } else {
            ++i;
        }
    }
}

void CWidgetBitmap::Create() {
    m_pPicture = std::make_unique<CMemoryImage>();
    // A widget with no area gets no buffer, and the other methods test m_pPicture for that case.
    if (GetWidth() <= 0 || GetHeight() <= 0 ||
        !m_pPicture->Create(static_cast<uint32_t>(GetWidth()), static_cast<uint32_t>(GetHeight()),
                            GetScreenPixelFormat(), 0, 1)) {
        m_pPicture.reset();
    }
    if (!m_FileName.IsEmpty()) {
        CRawPicture raw;
        // A file that cannot be read shows no picture (the warning names it).
        if (!LoadRawPicture(m_FileName.c_str(), raw)) {
            m_bHasPicture = false;
        } else if (m_pPicture) {
            StretchRawPicture(raw, *m_pPicture);
        }
    }
    Layout();
}

void CWidgetBitmap::Layout() {
    CWidgetObjet::Layout();
}

void CWidgetBitmap::SetImage(CImage& image) {
    m_bHasPicture = true;
    if (m_pPicture) {
        if (image.m_Width == m_pPicture->m_Width && image.m_Height == m_pPicture->m_Height) {
            CopyImage(*m_pPicture, image);
        } else {
            // The intermediate image keeps the source's format, so SampleNearest changes only the
            // size and CopyImage then works on equal sizes.
            CMemoryImage stretched;
            if (stretched.Create(m_pPicture->m_Width, m_pPicture->m_Height, image.m_Format, 0, 1)) {
                {
                    // The inner braces end both locks before CopyImage uses stretched.
                    CImageLock in(image, kImageLockRead);
                    CImageLock out(stretched, kImageLockWrite);
                    if (in.IsReady() && out.IsReady()) SampleNearest(stretched, image);
                }
                CopyImage(*m_pPicture, stretched);
            }
        }
    }
    SetEnabled(IsEnabled());
    Invalidate();
}

void CWidgetBitmap::ClearImage() {
    m_bHasPicture = false;
    Invalidate();
}

void CWidgetBitmap::DrawContent(CImage* image, HDC, int pass) {
    if (pass != kImagePass || !image || !m_bHasPicture || !m_pPicture) return;
    const CRect& r = GetRect();
    BlitImageTransparent(*image, r, *m_pPicture, CRect(0, 0, r.right - r.left, r.bottom - r.top),
                         kMagenta);
}
