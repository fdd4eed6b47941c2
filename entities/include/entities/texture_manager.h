#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundation/string.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"
#include "platform/surface.h"

struct CDbMaterial;

// The images of one texture: a surface for the Direct3D drawer and a memory image for the software
// drawer. A colour-mapped memory image of the texture manager carries its 35-row palette in front
// of its texels (CMemoryImage::GetPalette).
struct CTextureSurfaces {
    CDirectDrawSurface surface;
    CMemoryImage image;
    // The level count and height of a model texture's memory image: on the surface path those the
    // memory path would have given it, since a model chooses its detail levels from them.
    uint32_t imageLevels = 1;
    uint32_t imageHeight = 0;
};

// A texture of a model, or one of the renderer's own pictures.
class CModelTexture {
public:
    CModelTexture();
    ~CModelTexture();
    CModelTexture(const CModelTexture&) = delete;
    CModelTexture& operator=(const CModelTexture&) = delete;

    CString m_Name;
    std::unique_ptr<CTextureSurfaces> m_pSurfaces;
};

// Material flag bits the texture loads read.
constexpr uint32_t kMaterialColourKey = 0x1;
constexpr uint32_t kMaterialMipMapped = 0x40000;

// Creation flags of texture surfaces: with and without a mip chain.
constexpr uint32_t kTextureSurfaceFlags = 0x11;
constexpr uint32_t kTextureSurfaceMipFlags = 0x100011;

// Loads the textures named by a model's materials. Both loaders take the memory path while the
// meshes are drawn in software (the software drawer reads memory images) or when asked to, and the
// surface path on a Direct3D display.
class CModelTextureLoader {
public:
    // True when the file was read; false when it cannot be opened or is no picture we read, the
    // texture then holding the white 32 x 32 stand-in.
    bool Load(const CDbMaterial& material, CModelTexture& texture) const;
    bool LoadToImage(const char* path, uint32_t materialFlags, CMemoryImage& image) const;
    // imageLevels, when given, receives the level count the memory path would make.
    bool LoadToSurface(const char* path, uint32_t materialFlags, CDirectDrawSurface& surface,
                       uint32_t* imageLevels = nullptr) const;

    CPixelFormat m_TextureFormat;
    CPixelFormat m_SecondFormat;
    // Ends with the path separator.
    CString m_Folder;
    uint8_t m_Memory = 0;
};

// Loads the renderer's own pictures. On the memory path a colour-mapped picture stays paletted,
// its palette padded or cut to the 256 entries the span routines address, with 32 shade levels.
class CTextureManager {
public:
    bool LoadTexture(const char* name, CModelTexture& texture) const;
    bool LoadToImage(const char* path, CMemoryImage& image) const;
    bool LoadToSurface(const char* path, CDirectDrawSurface& surface) const;

    CPixelFormat m_TextureFormat;
    CPixelFormat m_SecondFormat;
    CPixelFormat m_AlphaFormat;
    uint8_t m_ColourKey = 1;
    CString m_Folder;
    uint8_t m_Memory = 0;
};

// Entries of the palette of a paletted texture, and its rows: the colours, the colours as 32-bit
// values (rows 1 and 2), then shade level s in row 3 + s.
constexpr uint32_t kTexturePaletteEntries = 256;
constexpr uint32_t kTexturePaletteRows = 35;
constexpr uint32_t kShadeLevels = 32;

// Fills rows 1 to 34 of a 35-row palette image from its row 0, whose entries are in
// `textureFormat` (r5g5b5 or r5g6b5 shades).
void BuildShadeRamps(CImage& palette, const CPixelFormat& textureFormat);

// LoadPicture and ReadTgaStream flags.
constexpr uint32_t kPictureCreate = 0x1;
constexpr uint32_t kPictureScreenFormat = 0x2;

// A packed TGP picture, else a TGA picture of the name (no extension) on the data roots. False
// when neither exists or the picture cannot be read (a warning names it); throws
// "%s:\nfile not found..." when a root holds it but cannot open it. Without kPictureCreate the
// picture is copied into the caller's image over their common size.
bool LoadPicture(const char* name, CImage& image, uint32_t flags, bool forceDisk);
// A whole TGA picture from a stream (ID field skipped, either row order, packed rows).
bool ReadTgaStream(std::istream& stream, CImage& image, uint32_t flags);

// The Direct3D mode flag: meshes and their textures are drawn through Direct3D.
bool IsDirect3DTextureMode();
// The display's screen pixel format and its texture format (the screen's on a 2D display).
CPixelFormat DisplayScreenFormat();
CPixelFormat DisplayTextureFormat();
