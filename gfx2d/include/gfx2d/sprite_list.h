#pragma once

#include <cstdint>

#include "foundation/object_list.h"
#include "foundation/string.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/rect.h"
#include "gfx2d/sprite.h"
#include "gfx2d/sprite_file.h"

// The sprites of a screen and the files they show; owns both.
class CSpriteList {
public:
    CSpriteList(const char* folder, const CPixelFormat& screenFormat);

    // A visible sprite of the named file (loaded from folder, or the default folder when null),
    // appended to the list; null when the file cannot be loaded.
    CSprite* Add(const char* name, int id, const char* folder = nullptr);
    bool Remove(int id);
    void RemoveSprite(CSprite* sprite);
    bool Show(int id, bool visible);
    void SetClipRect(const CRect& rect);
    // Draws every visible sprite at its current number into a locked image.
    void Draw(CImage& image);
    // Walks the sprites: First sets the cursor to the first one, Next moves it on (null at the
    // end).
    CSprite* First();
    CSprite* Next();

    const CObjectList& GetFiles() const { return m_Files; }
    const CObjectList& GetSprites() const { return m_Sprites; }

private:
    // Declared first so that the sprites go before the files they count on.
    CObjectList m_Files;
    CObjectList m_Sprites;
    CString m_Folder;
    CPixelFormat m_Format;
    CRect m_Clip;
    CSprite* m_pCursor = nullptr;
};
