#pragma once

#include "widgets/widget.h"

// The static of the template keyword STATIQUE: a caption, one background picture and one icon;
// it reacts to nothing of its own.
class CWidgetStatique : public CWidgetObjet {
public:
    explicit CWidgetStatique(CSndBank* soundBank);
    ~CWidgetStatique() override;
    void ParseParams(const CString* words, int count) override;
    void Create() override;
    void Layout() override;

    // Nothing when the name is the current one (compared without regard to case).
    void SetBitmap(const char* name, const char* path = nullptr,
                   const char* fallbackPath = nullptr);
    void SetIcon(const char* name, const char* path = nullptr, const char* fallbackPath = nullptr);
    // The adding step of SetIcon without the comparison (the message box's icon).
    void ReplaceIcon(const char* name, const char* path = nullptr,
                     const char* fallbackPath = nullptr);
    void Setup(bool hasText, const char16_t* text, int textId, int red, int green, int blue,
               const char* fontName, int fontSize, bool fromFile, bool bold, bool italic,
               bool underline, bool strikeout, bool smoothed, bool quiet, bool shadow, bool outline,
               int alignment, const char* picture, const char* icon, unsigned char params,
               bool multiLine, int margin);
    CSprite* GetPictureSprite() const { return m_pPicture; }
    CSprite* GetIconSprite() const { return m_pIcon; }
    const CString& GetIconName() const { return m_IconName; }

private:
    void ReplacePicture(const char* name, const char* path, const char* fallbackPath);

    CString m_PictureName;
    CSprite* m_pPicture = nullptr;
    CString m_IconName;
    CSprite* m_pIcon = nullptr;
    unsigned char m_Params = 0;
};
