#pragma once

#include "widgets/widget.h"

#include <memory>

class CImage;
class CMemoryImage;

// The picture of the template keyword BITMAP: one picture stretched to the widget's rectangle,
// magenta transparent; from a raw picture file named in the template, or from any image handed
// over in code (saved-game thumbnails).
class CWidgetBitmap : public CWidgetObjet {
public:
    explicit CWidgetBitmap(CSndBank* soundBank);
    ~CWidgetBitmap() override;
    void DrawContent(CImage* image, HDC dc, int pass) override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Layout() override;

    void SetImage(CImage& image);
    // The picture stops showing; its surface is kept for the next image.
    void ClearImage();
    bool HasPicture() const { return m_bHasPicture; }
    CMemoryImage* GetPicture() const { return m_pPicture.get(); }
    const CString& GetFileName() const { return m_FileName; }

private:
    CString m_FileName;
    std::unique_ptr<CMemoryImage> m_pPicture;
    bool m_bHasPicture = false;
};
