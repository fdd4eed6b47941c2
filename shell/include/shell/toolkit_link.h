#pragma once

#include "gfx2d/rect.h"

#include <cstdint>

class CTextDraw;
class CWString;

// The tooltip box: one for the program, kept by the widget toolkit and drawn by "Bulle".
struct CBulleBox {
    bool m_bShown = false;
    // Every edge belongs to the box.
    CRect m_Box;
    // Translucent: the screen under the box darkened to half instead of the box colour.
    bool m_bTranslucent = false;
    bool m_bBorder = true;
    uint32_t m_BoxColour = 0;
    uint32_t m_BorderColour = 0;
    // Draws the tooltip's text into a device context; none draws no text.
    CTextDraw* m_pText = nullptr;
};

// What the shell's processes use of the widget toolkit, which sits above the shell and installs
// these when it is linked into the game. Without them no tooltip shows, no message box is asked
// (answered as cancelled) and texts read left to right.
struct CToolkitLink {
    const CBulleBox* (*GetBulleBox)() = nullptr;
    // The toolkit's sprite folder (the cursor sprites' folder).
    const char* (*GetSpriteFolder)() = nullptr;
    // The modal message box of a template: true for the first button (or Enter).
    bool (*RunMessageBox)(const char* templateName, const CWString& text, int flags) = nullptr;
    bool (*IsRightToLeft)() = nullptr;
};

CToolkitLink& GetToolkitLink();
