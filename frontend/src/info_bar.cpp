/*
 * Shows short-lived notices, one row for each kind of item. Add creates a row or prolongs the one
 * its kind already has, Run deletes the rows whose time is up, and Draw paints the rest from top
 * to bottom. Entries hold sprite ids, looked up in m_pSprites at each drawing, so Begin must load
 * that list first. m_EntryCount is kept by hand alongside m_Entries and lets Run and Draw leave
 * early when there is nothing to show.
 */
#include "frontend/info_bar.h"

#include "foundation/task.h"
#include "gfx2d/image.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_file.h"
#include "gfx2d/sprite_list.h"
#include "shell/shell_system.h"
#include "widgets/toolkit.h"

namespace {

// A null sprite counts as 0 high, so the centring sums in Draw need no test of their own.
int SpriteHeight(const CSprite* sprite) {
    int32_t size[2] = {0, 0};
    if (sprite) sprite->GetFile()->GetSize(sprite->m_Current, size);
    return size[1];
}

void DrawAt(CSprite* sprite, CImage& screen, int x, int y) {
    if (!sprite) return;
    sprite->m_X = x;
    sprite->m_Y = y;
    sprite->m_Unplaced = false;
    sprite->Draw(screen);
}

} // namespace

CInfoBar::CEntry::CEntry(int kind, double start, int icon, int arrow)
    : CNamedObject("Item", kind, 0), m_Start(start), m_Kind(kind), m_Icon(icon), m_Arrow(arrow) {}

CInfoBar::CInfoBar() : CProcess("InfoBar", -1, kRunPriority, kDrawLayer) {}

CInfoBar::~CInfoBar() {
    // The entries name sprites of the list: they go first.
    m_Entries.DeleteAll();
    m_pSprites.reset();
}

bool CInfoBar::Begin() {
    CImage* screen = GetShellSystem().GetScreenImage();
    const CPixelFormat format = screen ? screen->m_Format : GetScreenPixelFormat();
    m_pSprites = std::make_unique<CSpriteList>(GetWidgetToolkit().m_SpriteDir.c_str(), format);
    // The clip rectangle includes its last pixel, so a screen 800 wide ends at 799.
    if (screen)
        m_pSprites->SetClipRect(CRect(0, 0, static_cast<int32_t>(screen->m_Width) - 1,
                                      static_cast<int32_t>(screen->m_Height) - 1));
    // The order matters. Ids 0, 1 and 2 must equal the kinds, since Draw looks a label up by
    // m_Kind; "Fleche" and "Support" then take 3 and 4 from the running counter, and Draw finds
    // the support by kSupport.
    AddSprite("ItemsObj", 0, false);
    AddSprite("ItemsDia", 1, false);
    AddSprite("ItemsDst", 2, false);
    AddSprite("Fleche", -1, false);
    AddSprite("Support", -1, false);
    // Screens other than 640 wide (1024 too) take the 800 layout.
    const bool narrow = GetWidgetToolkit().m_Width == 640;
    m_RowHeight = narrow ? 60 : 74;
    m_Left = 0;
    m_ArrowColumn = narrow ? 120 : 130;
    m_LabelColumn = 180;
    return true;
}

// A startId of -1 continues the numbering; another value restarts it from there. The id is
// returned even when no sprite was added, and a later lookup then finds nothing to draw.
int CInfoBar::AddSprite(const char* name, int startId, bool animated) {
    if (startId != -1) m_NextId = startId;
    const int id = m_NextId++;
    CSprite* sprite = m_pSprites ? m_pSprites->Add(name, id) : nullptr;
    if (sprite && animated) {
        sprite->m_Speed = 15.0f;
        sprite->m_Current = 0;
        sprite->m_Position = 0;
        sprite->m_StartTime = 0;
        sprite->m_LastTime = -1.0;
    }
    return id;
}

void CInfoBar::RemoveSprite(int id) {
    if (m_pSprites) m_pSprites->Remove(id);
}

CSprite* CInfoBar::FindSpriteById(int id) const {
    if (!m_pSprites) return nullptr;
    for (CSprite* sprite = m_pSprites->First(); sprite; sprite = m_pSprites->Next())
        if (sprite->GetId() == id) return sprite;
    return nullptr;
}

CSprite* CInfoBar::FindSpriteByName(const char* name) const {
    if (!m_pSprites || !name) return nullptr;
    for (CSprite* sprite = m_pSprites->First(); sprite; sprite = m_pSprites->Next())
        if (sprite->GetName() && EqualNoCase(sprite->GetName(), name)) return sprite;
    return nullptr;
}

void CInfoBar::Add(int kind, const char* iconName) {
    for (CNamedObject* node : m_Entries) {
        auto* entry = static_cast<CEntry*>(node);
        if (entry->m_Kind != kind) continue;
        // A kind has at most one row: the new icon replaces the old one and kExtension is added to
        // the duration, while m_Start stays as it was.
        RemoveSprite(entry->m_Icon);
        entry->m_Icon = AddSprite(iconName, -1, false);
        entry->m_Duration += kExtension;
        return;
    }
    const int icon = AddSprite(iconName, -1, false);
    // Each row gets its own animated arrow, removed along with the row in Run.
    const int arrow = AddSprite("Fleche", -1, true);
    m_Entries.Insert(new CEntry(kind, GetClockTime(), icon, arrow));
    ++m_EntryCount;
}

int CInfoBar::Run() {
    if (m_EntryCount == 0) return 1;
    const double now = GetClockTime();
    for (CNamedObject* node = m_Entries.GetHead(); node;) {
        // Taken before the entry can be deleted, as the node could not be asked for it afterwards.
        CNamedObject* next = node->GetNext();
        auto* entry = static_cast<CEntry*>(node);
        if (now - entry->m_Start + entry->m_Offset > entry->m_Duration) {
            RemoveSprite(entry->m_Icon);
            RemoveSprite(entry->m_Arrow);
            // There is no separate removal from m_Entries, so deleting the entry is relied on to
            // unlink it.
            delete entry;
            --m_EntryCount;
        }
        node = next;
    }
    return 1;
}

bool CInfoBar::Draw() {
    if (m_EntryCount == 0) return true;
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!screen) return true;
    CImageLock lock(*screen, kImageLockWrite);
    if (!lock.IsReady()) return true;
    // c is the centre line of a row: height 74 gives 47 for the first and 121 for the second. A
    // support 60 high then starts at 47 - 30 = 17, and its icon at 24.
    int c = m_RowHeight / 2 + 10;
    CSprite* support = FindSpriteById(kSupport);
    for (CNamedObject* node : m_Entries) {
        const auto* entry = static_cast<const CEntry*>(node);
        CSprite* arrow = FindSpriteById(entry->m_Arrow);
        CSprite* label = FindSpriteById(entry->m_Kind);
        const int supportTop = c - SpriteHeight(support) / 2;
        DrawAt(support, *screen, m_Left + 10, supportTop);
        DrawAt(FindSpriteById(entry->m_Icon), *screen, m_Left + 18, supportTop + 7);
        DrawAt(arrow, *screen, m_ArrowColumn + 10, c - SpriteHeight(arrow) / 2);
        DrawAt(label, *screen, m_LabelColumn + 10, c - SpriteHeight(label) / 2);
        c += m_RowHeight;
    }
    return true;
}
