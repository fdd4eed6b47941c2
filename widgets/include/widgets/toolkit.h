#pragma once

#include "foundation/catalog.h"
#include "foundation/object_list.h"
#include "foundation/string.h"
#include "foundation/wstring.h"
#include "gfx2d/rect.h"
#include "gfx2d/text_device.h"

#include <cstdint>

class CImage;
class CTextDraw;
class CWidgetObjet;
struct CBulleBox;

// The toolkit's process-wide settings: where templates, pictures and interface sounds are found,
// the widget resolution, the catalog of displayed texts, the font of every widget text and the
// registry of live screens.
struct CWidgetToolkit {
    CString m_InterfaceDir;
    CString m_TemplateSuffix;
    CString m_SpriteBaseDir;
    CString m_SpriteDir;
    int m_Width = 0;
    int m_Height = 0;
    CCatalog m_Catalog;
    CString m_FontName;
    int m_FontSize = 12;
    bool m_bRightToLeft = false;
    // One node a screen, its id the screen's process id.
    CObjectList m_Interfaces;
};

// The widget state shared by every screen: focus and its lock, rollover widget, tooltip owner and
// its timer, the hover switches and the id counter.
struct CWidgetState {
    CWidgetObjet* m_pFocus = nullptr;
    bool m_bFocusLock = false;
    CWidgetObjet* m_pRollover = nullptr;
    CWidgetObjet* m_pBulleOwner = nullptr;
    double m_BulleStart = 0;
    bool m_bBulleArmed = false;
    bool m_bTooltipsProcessed = true;
    bool m_bRolloverProcessed = true;
    int m_NextId = 0;
};

CWidgetToolkit& GetWidgetToolkit();
CWidgetState& GetWidgetState();

void InitWidgetToolkit(const char* interfaceDirectory, const char* templateSuffix,
                       const char* spriteBaseDirectory, const char* catalogPath,
                       const char* fontName, int fontSize);
// -1: the current display width; 640, 800 and 1024 select their picture folder; any other value
// changes nothing.
void SetWidgetResolution(int resolution);
CString GetWidgetFontName();
void SetRightToLeft(bool on);
bool IsRightToLeft();
void RegisterInterface(int processId);
void UnregisterInterface(int processId);
// The catalog's text of an id; empty (and false) when it has none.
bool GetWidgetText(int id, CWString& text);

// The tooltip box, drawn each frame by the shell's "Bulle" process.
void ShowBulleBox(int textId, const CWString& text, uint32_t textColour, bool fromFile, bool bold,
                  bool italic, bool underline, bool strikeout, bool smoothed, bool quiet,
                  bool shadow, bool outline, bool border, bool noBackground,
                  uint32_t backgroundColour, uint32_t borderColour, CPoint position);
void MoveBulleBox(CPoint position);
void HideBulleBox();
void CloseBulleBox();
const CBulleBox& GetBulleBox();

// Device contexts that draw into a widget surface. The platform's by default; tests hand in the
// calls of their own text device.
struct CWidgetDCCalls {
    HDC (*Create)(CImage* image) = nullptr;
    void (*Delete)(HDC dc) = nullptr;
};
void SetWidgetDCCalls(const CWidgetDCCalls& calls);
HDC CreateWidgetDC(CImage* image);
void DeleteWidgetDC(HDC dc);

// Installs the toolkit's entries in the shell: its start-up and shutdown calls and the links the
// cursor, tooltip, movie and disc-prompt processes use.
void InstallWidgetToolkit();
