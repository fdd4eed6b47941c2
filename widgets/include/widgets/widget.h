#pragma once

#include "foundation/named_object.h"
#include "foundation/object_list.h"
#include "foundation/string.h"
#include "foundation/wstring.h"
#include "gfx2d/rect.h"
#include "gfx2d/text_device.h"

#include <cstdint>
#include <functional>
#include <memory>

class CImage;
class CSndBank;
class CSndVoice;
class CSprite;
class CSpriteList;
class CTextDraw;
class CWidgetObjet;

// A link of the event chain: events rise from a widget through its ancestors to the screen's
// listener.
class CEventHandler {
public:
    CEventHandler() = default;
    CEventHandler(const CEventHandler&) = delete;
    CEventHandler& operator=(const CEventHandler&) = delete;
    virtual ~CEventHandler();
    // Passes the event to the parent handler; true without one.
    virtual bool OnEvent(CWidgetObjet* sender, int type, int a, int b);

    void SetParent(CEventHandler* handler) { m_pParentHandler = handler; }
    CEventHandler* GetParent() const { return m_pParentHandler; }

private:
    CEventHandler* m_pParentHandler = nullptr;
};

// Colour of three template components: opaque, each component above 255 (negative ones read as
// unsigned) counting as 255.
uint32_t WidgetColour(int red, int green, int blue);

// Every element of a screen: the root of the template's MAIN block and every widget kind. The
// virtual operations keep their order; kinds override them and call the base first.
class CWidgetObjet : public CEventHandler, public CNamedObject {
public:
    static constexpr int kImagePass = 1;
    static constexpr int kTextPass = 0;

    explicit CWidgetObjet(CSndBank* soundBank);
    ~CWidgetObjet() override;
    bool OnEvent(CWidgetObjet* sender, int type, int a, int b) override;
    virtual void SetEnabled(bool on);
    virtual void UpdateBounds();
    virtual bool OnKeyUp(int key, int character, int modifiers);
    virtual bool OnKeyDown(int key, int character, int modifiers);
    virtual bool OnLButtonDown(int x, int y, int modifiers);
    virtual bool OnMButtonDown(int x, int y, int modifiers);
    virtual bool OnRButtonDown(int x, int y, int modifiers);
    virtual bool OnLButtonUp(int x, int y, int modifiers);
    virtual bool OnMButtonUp(int x, int y, int modifiers);
    virtual bool OnRButtonUp(int x, int y, int modifiers);
    virtual bool OnMouseMove(int x, int y, int modifiers);
    virtual void DrawContent(CImage* image, HDC dc, int pass);
    virtual void ParseParams(const CString* words, int count);
    virtual void Create();
    virtual void Update();
    virtual void Layout();
    virtual void SetFocus();
    virtual void KillFocus();
    virtual void RebuildText();
    virtual void SetRightToLeft(bool on);

    // Tree.
    void AddChild(CWidgetObjet* child);
    void RemoveChild(CWidgetObjet* child);
    void DeleteChild(CWidgetObjet* child);
    void DeleteLater();
    CWidgetObjet* FindById(int id);
    CWidgetObjet* FindByName(const char* name);
    CObjectList& GetChildren() { return m_Children; }
    CWidgetObjet* GetRoot() const { return m_pRoot; }
    void SetRoot(CWidgetObjet* root) { m_pRoot = root; }
    bool IsRoot() const { return m_pRoot == this; }
    CWidgetObjet* GetParentWidget() const;
    bool IsPendingDeletion() const { return m_bPendingDeletion; }

    // Geometry, in screen pixels.
    void Place(const char* name, int id, int x, int y, int width, int height);
    void SetRect(const CRect& rect) { m_Rect = rect; }
    const CRect& GetRect() const { return m_Rect; }
    CPoint GetPosition() const { return {m_Rect.left, m_Rect.top}; }
    void SetPosition(CPoint point);
    int GetWidth() const { return m_Rect.right - m_Rect.left + 1; }
    int GetHeight() const { return m_Rect.bottom - m_Rect.top + 1; }
    void SetWidth(int width) { m_Rect.right = m_Rect.left + width - 1; }
    void SetHeight(int height) { m_Rect.bottom = m_Rect.top + height - 1; }
    CPoint GetCentre() const;
    CRect GetRectOffset(int dl, int dt, int dr, int db) const;
    bool HitTest(CPoint point) const;
    CPoint GetMousePos() const { return m_LastPointer; }
    CPoint GetMousePosInParent() const;
    static CPoint ToLocal(const CWidgetObjet* widget, CPoint point);
    static CPoint ToParent(const CWidgetObjet* widget, CPoint point);
    void MoveBy(CPoint delta);
    void MoveTreeBy(CPoint delta);
    void MoveTo(CPoint point, bool centred);
    void MoveInRoot(CPoint point, bool centred);
    const CRect& GetBounds() const { return m_Bounds; }
    void RecomputeBounds();

    // Visibility, enabling, focus.
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool IsVisible() const { return m_bVisible; }
    void SetVisibleFlag(bool visible) { m_bVisible = visible; }
    void SetVisible(bool visible);
    bool IsEnabled() const { return m_bEnabled; }
    bool IsHovered() const { return m_bHovered; }
    bool HasFocus() const;
    void ForceFocus();
    void ReleaseFocus();
    static void SetHoverEnabled(bool tooltips, bool rollover);

    // Drawing.
    void SetDirty(int pass, bool value) {
        (pass == kImagePass ? m_bDirtyImage : m_bDirtyText) = value;
    }
    bool IsDirty(int pass) const { return pass == kImagePass ? m_bDirtyImage : m_bDirtyText; }
    void Invalidate();
    void InvalidateAll();
    void Redraw(CImage* image, HDC dc, int pass);
    void DrawTree(CImage* image, HDC dc, int pass);
    void RedrawBackground(CImage* image, HDC dc, int pass, const CRect& rect);

    // Text.
    void SetTextParams(int textId, int red, int green, int blue, const char* fontName, int size,
                       bool fromFile, bool bold, bool italic, bool underline, bool strikeout,
                       bool smoothed, bool quiet, bool shadow, bool outline, int alignment,
                       bool multiLine, int margin);
    void SetText(const char16_t* text);
    bool SetTextId(int id);
    void SetTextNumber(int number);
    const CWString& GetText() const { return m_Text; }
    int GetTextNumber() const;
    bool SetTextColor(uint32_t colour);
    bool SetTextBackground(uint32_t colour);
    bool SetFontSize(int size);
    void SetTextScroll(int pixels);
    void SaveTextColor() { m_SavedTextColour = m_TextColour; }
    void RestoreTextColor() { SetTextColor(m_SavedTextColour); }
    CTextDraw* MakeTextLine(const CWString& text) const;
    CTextDraw* MakeTextBlock(const CWString& text) const;
    void PlaceText();
    void MoveText(CPoint delta);
    CTextDraw* GetTextDraw() const { return m_pTextDraw.get(); }
    bool HasText() const { return m_bHasText; }
    int GetAlignment() const { return m_Alignment; }
    CPoint GetTextSize() const { return {m_TextWidth, m_TextHeight}; }
    void SetCustomTextClip(const CTextRect& clip);

    // Pictures.
    CSprite* AddSprite(const char* name, int id, bool pingPong = false, bool centred = false,
                       int step = 0, const char* path = nullptr,
                       const char* fallbackPath = nullptr);
    void SetBitmap(const char* name);
    bool ShowSprite(CSprite* sprite, bool visible);
    void ShowAllSprites(bool visible);
    bool PlaceSprite(CSprite* sprite, int x, int y, bool centred);
    void MoveSprites(CPoint delta);
    static CPoint GetSpriteSize(const CSprite* sprite);
    void RemoveSprite(CSprite* sprite);
    void DrawSprites(CImage& image);
    void SetSize(int width, int height);
    CSpriteList& GetSprites() { return *m_pSprites; }
    int GetTileSize() const { return m_TileSize; }
    CPoint GetPatternTiles() const { return {m_PatternColumns, m_PatternRows}; }

    // Border.
    void SetBorder(bool on, uint32_t colour, int width);

    // Tooltip.
    void SetBulle(int textId, const char16_t* text, int red, int green, int blue, bool fromFile,
                  bool bold, bool italic, bool underline, bool strikeout, bool smoothed, bool quiet,
                  bool shadow, bool outline, bool border, bool noBackground, int bgRed, int bgGreen,
                  int bgBlue, int borderRed, int borderGreen, int borderBlue);
    void SetBulleText(int textId, const char16_t* text);
    void ShowBulleNow();
    void EndBulle();
    void EndBulleIfShown();
    bool HasBulle() const { return m_bBulle; }
    int GetBulleTextId() const { return m_BulleTextId; }
    uint32_t GetBulleTextColour() const { return m_BulleTextColour; }
    bool m_bBulleWhenDisabled = false;

    // Rollover.
    void SetRollover(bool on, int shape);
    void RolloverEnter();
    void RolloverLeave();
    bool HasRollover() const { return m_bRollover; }
    int GetPointerShape() const { return m_PointerShape; }

    // Animation.
    void PlayAnims(bool on);
    void SetAnimsOnRollover(bool on) { m_bAnimsOnRollover = on; }
    void SetAnimSpeed(int speed);
    void RunAnims(bool on);
    bool IsAnimating() const { return m_bAnimating; }

    // Sounds of the screen's bank.
    CSndVoice* LoadSound(const char* name, int volume);
    void FreeSound(CSndVoice* voice);
    CSndBank* GetSoundBank() const { return m_pSoundBank; }

    // Every handler of the toolkit counts itself running here: a widget deleted meanwhile is
    // unlinked at once and freed when the outermost handler returns.
    class CHandlerScope {
    public:
        CHandlerScope();
        ~CHandlerScope();
        CHandlerScope(const CHandlerScope&) = delete;
        CHandlerScope& operator=(const CHandlerScope&) = delete;
    };
    static bool IsHandlerRunning();
    // Frees a widget now, or after the outermost running handler.
    static void Dispose(CWidgetObjet* widget);
    // Runs an action now, or after the outermost running handler has freed its widgets (what
    // those widgets still use goes this way: a screen's sound bank).
    static void AfterHandlers(std::function<void()> action);

    bool m_bInParentBounds = true;

protected:
    // The common sections BORDER, BULLE, ROLLOVER and ANIMS at word i; false when the word opens
    // none of them. The index moves past the keyword and its values.
    bool ParseCommonSection(const CString* words, int count, int& i);
    static int WordInt(const CString* words, int count, int i);
    // A kind's block header: name, id, x, y, width, height, placed in the parent.
    void PlaceFromBlock(const CString* words, int count);
    // The word at i, empty past the block's end.
    static const char* WordText(const CString* words, int count, int i);
    // Section keywords are compared without regard to case.
    static bool IsSection(const CString& word, const char* keyword);
    static bool WordFlag(const CString* words, int count, int i) {
        return WordInt(words, count, i) != 0;
    }
    void BuildTextLine();
    void BuildTextBox();
    void MirrorAlignment();
    // The single line's position by the alignment, from the current rectangle.
    CPoint TextLinePosition() const;
    void BulleTick();
    void RolloverTick();
    void DrawPatternFrame(CImage& image, const CRect& clip);
    void DrawBorder(CImage& image);
    // Routing of the key and button handlers: to every enabled, visible child until one takes it.
    template <typename Call> bool RouteToChildren(Call call, bool leftRelease);
    void ForgetGlobals();

    CObjectList m_Children;
    CRect m_Rect;
    CRect m_Bounds;
    bool m_bHovered = false;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    CPoint m_LastPointer;
    std::unique_ptr<CSpriteList> m_pSprites;
    bool m_bDirtyImage = true;
    bool m_bDirtyText = true;
    CString m_BitmapName;
    CSprite* m_pBitmap = nullptr;
    std::unique_ptr<CTextDraw> m_pTextDraw;
    bool m_bHasText = false;
    bool m_bMultiLine = false;
    int m_TextMargin = 2;
    CWString m_Text;
    int m_TextId = -1;
    uint32_t m_TextColour = 0;
    bool m_bTransparentText = true;
    uint32_t m_TextBackground = 0;
    int m_FontSize = 10;
    bool m_bFromFile = false, m_bBold = false, m_bItalic = false, m_bUnderline = false,
         m_bStrikeout = false, m_bSmoothed = false, m_bQuiet = true, m_bShadow = false,
         m_bOutline = false;
    int m_Alignment = 1;
    int m_UnmirroredAlignment = 1;
    int m_TextScroll = 0;
    bool m_bFullRedrawImage = true;
    bool m_bFullRedrawText = true;
    bool m_bPendingDeletion = false;
    CWidgetObjet* m_pRoot;
    uint32_t m_SavedTextColour = 0;
    int m_TextWidth = 0;
    int m_TextHeight = 0;
    bool m_bBorder = false;
    uint32_t m_BorderColour = 0;
    int m_BorderWidth = 1;
    bool m_bCustomTextClip = false;
    CTextRect m_CustomTextClip;
    bool m_bPatterns = false;
    CString m_PatternNames[9];
    CSprite* m_pPatterns[9] = {};
    int m_PatternColumns = 0;
    int m_PatternRows = 0;
    int m_TileSize = 0;
    bool m_bBulle = false;
    int m_BulleTextId = 0;
    CWString m_BulleText;
    uint32_t m_BulleTextColour = 0;
    bool m_bBulleFromFile = false, m_bBulleBold = false, m_bBulleItalic = false,
         m_bBulleUnderline = false, m_bBulleStrikeout = false, m_bBulleSmoothed = false,
         m_bBulleQuiet = true, m_bBulleShadow = false, m_bBulleOutline = true;
    bool m_bBulleBorder = true;
    bool m_bBulleNoBackground = true;
    uint32_t m_BulleBackground = 0;
    uint32_t m_BulleBorderColour = 0;
    bool m_bRollover = false;
    int m_PointerShape = -1;
    CRect m_OldBounds;
    bool m_bMoved = false;
    bool m_bAnimating = false;
    bool m_bPlayAnims = false;
    bool m_bAnimsOnRollover = false;
    CSndBank* m_pSoundBank;
    bool m_bRightToLeft;
};
