/*
 * Holds the state that the widgets share: directories, catalog, font, screen size, writing
 * direction, the list of open interfaces, the one bulle box and the calls that create and delete
 * device contexts. InitWidgetToolkit fills in the settings and picks the sprite folder by the
 * display width. Each state object is a function-local static, built when first asked for. The
 * bulle box keeps a plain pointer to a text owned beside it, so showing and hiding have to change
 * the two together.
 */
#include "widgets/toolkit.h"

#include "foundation/process.h"
#include "gfx2d/text_draw.h"
#include "platform/gdi.h"
#include "shell/process_layer.h"
#include "shell/shell_system.h"
#include "shell/toolkit_link.h"
#include "widgets/widget_interface.h"

#include <memory>

namespace {

// m_Box.m_pText points at the object that m_pText owns; it must be cleared before that object
// goes.
struct CBulleState {
    CBulleBox m_Box;
    std::unique_ptr<CTextDraw> m_pText;
};

CBulleState& Bulle() {
    static CBulleState bulle;
    return bulle;
}

CWidgetDCCalls& DCCalls() {
    static CWidgetDCCalls calls{&GdiCreateImageDC, &GdiDeleteDC};
    return calls;
}

// Needs a text to measure. At position (100, 50) with a text of 60 by 16, the box runs from (96,
// 48) to (163, 68).
void PlaceBulle(CBulleState& bulle, CPoint position) {
    bulle.m_pText->m_X = position.x;
    bulle.m_pText->m_Y = position.y;
    CTextSize size;
    bulle.m_pText->GetSize(size, nullptr);
    bulle.m_Box.m_Box =
        CRect(position.x - 4, position.y - 2, position.x + size.cx + 3, position.y + size.cy + 2);
}

} // namespace

CWidgetToolkit& GetWidgetToolkit() {
    static CWidgetToolkit toolkit;
    return toolkit;
}

CWidgetState& GetWidgetState() {
    static CWidgetState state;
    return state;
}

void InitWidgetToolkit(const char* interfaceDirectory, const char* templateSuffix,
                       const char* spriteBaseDirectory, const char* catalogPath,
                       const char* fontName, int fontSize) {
    CWidgetToolkit& toolkit = GetWidgetToolkit();
    // Paths are made later by plain joining, so each directory has to bring its own trailing
    // separator. Null strings become empty ones.
    toolkit.m_InterfaceDir = interfaceDirectory ? interfaceDirectory : "";
    toolkit.m_TemplateSuffix = templateSuffix ? templateSuffix : "";
    toolkit.m_SpriteBaseDir = spriteBaseDirectory ? spriteBaseDirectory : "";
    toolkit.m_Catalog.Load(catalogPath ? catalogPath : "");
    toolkit.m_FontName = fontName ? fontName : "";
    toolkit.m_FontSize = fontSize;
    // Comes after the sprite base directory is stored, because the sprite folder is built from it.
    SetWidgetResolution(-1);
}

// -1 stands for the current display width. The height follows from the width alone, so 800 gives
// 600. Any width other than the three listed leaves folder and size as they were.
void SetWidgetResolution(int resolution) {
    if (resolution == -1) resolution = GetShellSystem().GetDisplayWidth();
    CWidgetToolkit& toolkit = GetWidgetToolkit();
    const char* folder = nullptr;
    int height = 0;
    switch (resolution) {
    case 640:
        folder = "640X480\\";
        height = 480;
        break;
    case 800:
        folder = "800X600\\";
        height = 600;
        break;
    case 1024:
        folder = "1024X768\\";
        height = 768;
        break;
    default:
        return;
    }
    toolkit.m_SpriteDir = toolkit.m_SpriteBaseDir + folder;
    toolkit.m_Width = resolution;
    toolkit.m_Height = height;
}

CString GetWidgetFontName() {
    return GetWidgetToolkit().m_FontName;
}

void SetRightToLeft(bool on) {
    CWidgetToolkit& toolkit = GetWidgetToolkit();
    // The screens are told only about a real change.
    if (toolkit.m_bRightToLeft == on) return;
    toolkit.m_bRightToLeft = on;
    for (CNamedObject* node : toolkit.m_Interfaces) {
        // The list holds process ids, not pointers, so each screen is looked up anew, among the
        // ordinary processes and then among the modal ones. An id without a live screen is
        // skipped.
        CProcess* process = FindProcessById(node->GetId());
        if (!process) process = FindModalProcessById(node->GetId());
        if (auto* screen = dynamic_cast<CWidgetInterface*>(process)) screen->SetRightToLeft(on);
    }
}

bool IsRightToLeft() {
    return GetWidgetToolkit().m_bRightToLeft;
}

void RegisterInterface(int processId) {
    // This node is freed in UnregisterInterface, so each registration needs its own matching call.
    GetWidgetToolkit().m_Interfaces.Insert(new CNamedObject(processId, 0));
}

void UnregisterInterface(int processId) {
    CObjectList& interfaces = GetWidgetToolkit().m_Interfaces;
    if (CNamedObject* node = interfaces.FindById(processId)) {
        // The node must leave the list before it is deleted, or the list would keep a dangling
        // entry.
        interfaces.Remove(node);
        delete node;
    }
}

bool GetWidgetText(int id, CWString& text) {
    return GetWidgetToolkit().m_Catalog.GetText(id, text);
}

void ShowBulleBox(int textId, const CWString& text, uint32_t textColour, bool fromFile, bool bold,
                  bool italic, bool underline, bool strikeout, bool smoothed, bool quiet,
                  bool shadow, bool outline, bool border, bool noBackground,
                  uint32_t backgroundColour, uint32_t borderColour, CPoint position) {
    CWString shown;
    if (textId == -1) {
        shown = text;
    } else {
        GetWidgetText(textId, shown);
    }
    // The old bulle goes before the test for an empty text, so asking for an empty one simply
    // hides it.
    HideBulleBox();
    if (shown.IsEmpty()) return;
    CBulleState& bulle = Bulle();
    const CWidgetToolkit& toolkit = GetWidgetToolkit();
    bulle.m_pText =
        std::make_unique<CTextDraw>(0, shown.GetText(), position, toolkit.m_FontName.c_str(),
                                    static_cast<uint32_t>(toolkit.m_FontSize), fromFile, bold,
                                    italic, underline, strikeout, smoothed, quiet);
    bulle.m_pText->m_TextColor = textColour;
    bulle.m_pText->m_Shadow = shadow;
    // The shadow takes precedence: an outline asked for along with it is dropped.
    bulle.m_pText->m_Outline = !shadow && outline;
    // The size depends on the finished text, so the box is placed only after the text exists.
    PlaceBulle(bulle, position);
    if (!noBackground) {
        bulle.m_Box.m_BoxColour = backgroundColour;
        if (border) bulle.m_Box.m_BorderColour = borderColour;
    }
    bulle.m_Box.m_bBorder = border;
    bulle.m_Box.m_bTranslucent = noBackground;
    bulle.m_Box.m_pText = bulle.m_pText.get();
    bulle.m_Box.m_bShown = true;
}

void MoveBulleBox(CPoint position) {
    CBulleState& bulle = Bulle();
    if (bulle.m_pText) PlaceBulle(bulle, position);
}

void HideBulleBox() {
    CBulleState& bulle = Bulle();
    if (!bulle.m_Box.m_bShown) return;
    bulle.m_Box.m_bShown = false;
    // The box lets go of the text before the text is destroyed, so a reader of GetBulleBox is not
    // left with a stale pointer.
    bulle.m_Box.m_pText = nullptr;
    bulle.m_pText.reset();
}

void CloseBulleBox() {
    HideBulleBox();
}

const CBulleBox& GetBulleBox() {
    return Bulle().m_Box;
}

// The two calls are replaced as a pair. If either is null, both defaults return, so a context is
// not created by one set and deleted by the other. Change them only while no context is
// outstanding.
void SetWidgetDCCalls(const CWidgetDCCalls& calls) {
    DCCalls() =
        calls.Create && calls.Delete ? calls : CWidgetDCCalls{&GdiCreateImageDC, &GdiDeleteDC};
}

HDC CreateWidgetDC(CImage* image) {
    return DCCalls().Create(image);
}

void DeleteWidgetDC(HDC dc) {
    // A null context is ignored, so callers can pass on a failed creation as it is.
    if (dc) DCCalls().Delete(dc);
}
