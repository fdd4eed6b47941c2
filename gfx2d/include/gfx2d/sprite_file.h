#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/named_object.h"
#include "foundation/virtual_file.h"
#include "gfx2d/pixel_format.h"

// One loaded ".spr" file, shared by every sprite that shows it. The first file alive starts the
// sprite library for the screen's pixel format; the last one destroyed unloads it.
class CSpriteFile : public CNamedObject {
public:
    // Throws when the sprite library cannot be started for this screen.
    CSpriteFile(const char* name, const CPixelFormat& screenFormat, int id);
    ~CSpriteFile() override;

    // Reads folder + name + ".spr" from the first data root that holds it; true once loaded.
    virtual bool Load(const char* folder);

    int32_t GetCount() const;
    // {width, height} of one sprite.
    void GetSize(int32_t number, int32_t* size) const;

    const uint8_t* GetData() const { return m_pData.get(); }
    bool IsLoaded() const { return m_pData != nullptr; }
    static int GetLivingCount();

    // Number of sprites that show this file.
    int m_UseCount = 0;

    // Largest file read; sprites of the game are far smaller.
    static constexpr int64_t kMaxFileSize = int64_t(64) << 20;

private:
    static intptr_t OpenCallback(const char* path, void* user);
    static uint32_t ReadCallback(intptr_t handle, void* buffer, uint32_t size, uint32_t capacity,
                                 void* user);
    static void CloseCallback(intptr_t handle, void* user);

    std::unique_ptr<uint8_t[]> m_pData;
    CVirtualFile m_File;
};
