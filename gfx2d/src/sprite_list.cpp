/*
 * Keeps sprites together with the image files they draw from, so that sprites added under one name
 * can share a file object. Adding finds or creates the file and then loads the sprite; removing a
 * sprite also frees its file once the use count is zero. First and Next walk the list through one
 * shared cursor, which Draw moves too, so one walk cannot be nested in another.
 */
#include "gfx2d/sprite_list.h"

CSpriteList::CSpriteList(const char* folder, const CPixelFormat& screenFormat)
    : m_Folder(folder ? folder : ""), m_Format(screenFormat) {}

CSprite* CSpriteList::Add(const char* name, int id, const char* folder) {
    auto* file = static_cast<CSpriteFile*>(m_Files.FindByName(name, nullptr, true, true));
    if (!file) {
        file = new CSpriteFile(name, m_Format, id);
        m_Files.Insert(file);
    }
    auto* sprite = new CSprite(file, name, id);
    sprite->m_X = 0;
    sprite->m_Y = 0;
    sprite->m_Unplaced = true;
    if (sprite->Load(folder ? folder : m_Folder.GetText())) {
        sprite->m_Clip = m_Clip;
        sprite->SetVisible(true);
        m_Sprites.Insert(sprite);
        return sprite;
    }
    delete sprite;
    // A failed load must not leave a file behind that no sprite uses; one still in use stays
    // listed.
    if (file->m_UseCount == 0) {
        m_Files.Remove(file);
        delete file;
    }
    return nullptr;
}

bool CSpriteList::Remove(int id) {
    auto* sprite = static_cast<CSprite*>(m_Sprites.FindById(id));
    if (!sprite) return false;
    RemoveSprite(sprite);
    return true;
}

void CSpriteList::RemoveSprite(CSprite* sprite) {
    // The cursor must not point at a deleted sprite. A walk under way ends here, since Next
    // returns null from a null cursor.
    if (m_pCursor == sprite) m_pCursor = nullptr;
    CSpriteFile* file = sprite->GetFile();
    m_Sprites.Remove(sprite);
    delete sprite;
    if (file->m_UseCount == 0) {
        m_Files.Remove(file);
        delete file;
    }
}

bool CSpriteList::Show(int id, bool visible) {
    auto* sprite = static_cast<CSprite*>(m_Sprites.FindById(id));
    if (!sprite) return false;
    sprite->SetVisible(visible);
    return true;
}

void CSpriteList::SetClipRect(const CRect& rect) {
    m_Clip = rect;
    for (CNamedObject* node : m_Sprites) static_cast<CSprite*>(node)->m_Clip = rect;
}

void CSpriteList::Draw(CImage& image) {
    for (CSprite* sprite = First(); sprite; sprite = Next()) {
        if (sprite->IsVisible()) sprite->Draw(image, CSprite::kCurrent);
    }
}

CSprite* CSpriteList::First() {
    m_pCursor = static_cast<CSprite*>(m_Sprites.GetHead());
    return m_pCursor;
}

CSprite* CSpriteList::Next() {
    if (m_pCursor) m_pCursor = static_cast<CSprite*>(m_pCursor->GetNext());
    return m_pCursor;
}
