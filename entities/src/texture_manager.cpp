#include "entities/texture_manager.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "engine3d/db_file.h"
#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_format.h"
#include "gfx2d/tga.h"
#include "gfx2d/tgp.h"
#include "platform/display.h"
#include "texture_decode.h"

namespace {

// A picture as the loads use it: true-colour pixels in the stored format, or 8-bit indices with a
// colour map of exactly 256 entries. Indices past the file's map are read as entry 0, so a map
// shorter than 256 entries is padded with its entry 0 and 16-bit indices past it become 0.
struct CTexturePicture {
    // When set, `pixels` holds indices and `map` their colours; otherwise `map` stays unused.
    bool mapped = false;
    // The format as the file had it, kept because NormaliseMapped replaces `pixels` with an 8-bit
    // image.
    CPixelFormat stored;
    CMemoryImage pixels;
    CMemoryImage map;
};

// The stand-in of a texture that cannot be used: 32 x 32, one white cell.
constexpr uint32_t kMissingSide = 32;

bool ReadDataFile(const char* path, std::string& bytes) {
    CVirtualFile file;
    if (!file.Open(path, kVfRead | kVfShareRead)) return false;
    const int64_t size = file.GetSize();
    if (size < 0 || size > int64_t(CMemoryImage::kMaxBlockSize)) return false;
    bytes.assign(size_t(size), '\0');
    // An empty file counts as read, and it is left to the decoder to refuse it.
    return bytes.empty() || file.Read(bytes.data(), uint32_t(size));
}

// `bytes` may be at most 4, the size of the value. Copying allows entries at any address, as
// 3-byte ones need; on a little-endian machine the bytes 34 12 give 0x1234.
uint32_t LoadEntry(const uint8_t* at, uint32_t bytes) {
    uint32_t value = 0;
    std::memcpy(&value, at, bytes);
    return value;
}

// The counterpart of LoadEntry: on a little-endian machine the low `bytes` bytes are stored and
// higher bits are dropped.
void StoreEntry(uint8_t* at, uint32_t bytes, uint32_t value) {
    std::memcpy(at, &value, bytes);
}

// Builds the 256-entry map and the 8-bit indices from what the TGA reader gave.
bool NormaliseMapped(CTexturePicture& picture, const CMemoryImage& fileMap, std::string& error) {
    // The map is an image one entry high, so its width is its number of entries. It must be at
    // least 1, which DecodePicture checks, because entry 0 fills the gaps.
    const uint32_t length = fileMap.m_Width;
    CPixelFormat mapFormat = fileMap.m_Format;
    // The palette copies read 16- to 32-bit entries; 8-bit entries are widened.
    const bool widen = mapFormat.m_Bpp < 16;
    if (widen) mapFormat = CPixelFormat::FromCode(CPixelFormat::CodeX8R8G8B8);
    if (!picture.map.Create(kTexturePaletteEntries, 1, mapFormat, 0, 1)) {
        error = "no memory for the colour map";
        return false;
    }
    const uint32_t fileBytes = fileMap.m_Format.m_Bpp / 8, mapBytes = mapFormat.m_Bpp / 8;
    // Gives entry n in the format of the new map; the value is converted only when 8-bit entries
    // are widened.
    auto entry = [&](uint32_t n) {
        const uint32_t value = LoadEntry(fileMap.m_pPixels + size_t(n) * fileBytes, fileBytes);
        return widen ? CPixelFormat::ConvertPixel(mapFormat, fileMap.m_Format, value) : value;
    };
    // A file map of 16 entries fills 0 to 15 as they are, and 16 to 255 repeat entry 0.
    for (uint32_t n = 0; n < kTexturePaletteEntries; ++n)
        StoreEntry(picture.map.m_pPixels + size_t(n) * mapBytes, mapBytes,
                   entry(n < length ? n : 0));

    CMemoryImage indices;
    const uint32_t width = picture.pixels.m_Width, height = picture.pixels.m_Height;
    if (!indices.Create(width, height, CPixelFormat::FromCode(CPixelFormat::CodePalette8), 0, 1)) {
        error = "no memory for the picture";
        return false;
    }
    // The cap at 256 also makes sure that an index fits its byte. In a map of 300 entries, index
    // 280 exists in the file but becomes 0.
    const uint32_t usable = std::min(length, kTexturePaletteEntries);
    const uint32_t indexBytes = picture.pixels.m_Format.m_Bpp / 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = picture.pixels.Row(int32_t(y));
        uint8_t* out = indices.Row(int32_t(y));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t index = LoadEntry(in + size_t(x) * indexBytes, indexBytes);
            out[x] = uint8_t(index < usable ? index : 0);
        }
    }
    // The old rows have been read to the end by now, and `width` and `height` were saved earlier,
    // so the picture can be replaced by its 8-bit form.
    picture.pixels.Destroy();
    picture.pixels.Create(width, height, indices.m_Format, 0, 1);
    std::memcpy(picture.pixels.m_pPixels, indices.m_pPixels, indices.GetLevelSize(0));
    return true;
}

// Reads a whole TGA picture (ID field, packed rows and sizes as the TGA reader takes them). A
// colour-mapped picture without a colour map has nothing to show and is refused.
bool DecodePicture(const std::string& bytes, const char* name, CTexturePicture& picture,
                   std::string& error) {
    std::istringstream stream(bytes);
    CMemoryImage fileMap;
    if (!TgaLoad(stream, name, picture.pixels, &fileMap, &error)) return false;
    // Has to be noted before NormaliseMapped changes the format of `pixels`.
    picture.stored = picture.pixels.m_Format;
    if (picture.pixels.m_Width == 0 || picture.pixels.m_Height == 0) {
        error = std::string("TGA picture \"") + name + "\": the picture is empty";
        return false;
    }
    picture.mapped = picture.stored.HasFlag(CPixelFormat::Paletted);
    if (!picture.mapped) return true;
    if (fileMap.m_Width == 0 || !fileMap.m_pPixels) {
        error = std::string("TGA picture \"") + name + "\": colour-mapped without a colour map";
        return false;
    }
    return NormaliseMapped(picture, fileMap, error);
}

// The stand-in picture, in place of what could not be read.
void MissingImage(CMemoryImage& image, const CPixelFormat& format) {
    if (image.Create(kMissingSide, kMissingSide, format, 0, 1)) DrawCheckerboard(image, 32);
}

void MissingSurface(CDirectDrawSurface& surface, const CPixelFormat& format) {
    surface.Initialize(kMissingSide, kMissingSide, format, kTextureSurfaceFlags);
    if (surface.GetSurface()) DrawCheckerboard(surface, 32);
}

void Warn(const char* where, const std::string& error) {
    // The error goes in as an argument and not as the format, so a percent sign in a file name is
    // printed as it is.
    WarningMessage("%s:\n%s", where, error.c_str());
}

// Reads the picture of a load; false (with the warning for a bad file) when there is none.
bool ReadPicture(const std::string* bytes, const char* name, const char* where,
                 CTexturePicture& picture) {
    // A file that could not be read gives no warning here; only bytes that do not decode do.
    if (!bytes) return false;
    std::string error;
    if (DecodePicture(*bytes, name, picture, error)) return true;
    Warn(where, error);
    return false;
}

// Zeroes every level, so that a copy that cannot convert leaves black, never stale memory.
void ClearLevels(CImage& image) {
    // An image that states 0 levels still has its one level cleared.
    for (uint32_t level = 0; level < std::max(image.m_MipLevels, 1u); ++level) {
        // A level that cannot be locked is passed over and the others are still cleared. The lock
        // bits are taken off m_Flags in either case.
        if (!image.LockAs(kImageLockWrite, level)) {
            image.m_Flags &= kImageUnlockMask;
            continue;
        }
        // Clears row by row through Row(), so the rows need not lie back to back in memory.
        if (image.m_pPixels)
            for (uint32_t y = 0; y < image.m_Height; ++y)
                std::memset(image.Row(int32_t(y)), 0,
                            size_t(image.m_Width) * image.BytesPerPixel());
        image.m_Flags &= kImageUnlockMask;
        image.Unlock();
    }
}

// Picks the copy by two questions: whether the pixels are indices that go through the map, and
// whether colour 0 is to be treated as the key. The target is cleared first, so its earlier
// content is lost in any case.
void CopyPicture(CImage& target, CTexturePicture& picture, bool keyed) {
    ClearLevels(target);
    if (picture.mapped) {
        if (keyed)
            CopyImagePalKeyed(target, picture.pixels, picture.map, 0);
        else
            CopyImagePal(target, picture.pixels, picture.map);
    } else if (keyed) {
        CopyImageKeyed(target, picture.pixels, 0);
    } else {
        CopyImage(target, picture.pixels);
    }
}

// Converts each level of `source` into the same level of `target`.
void CopyLevels(CImage& target, CImage& source) {
    // Levels that only one of the two images has are left alone.
    const uint32_t levels = std::min(target.m_MipLevels, source.m_MipLevels);
    for (uint32_t level = 0; level < levels; ++level) {
        if (!source.LockAs(kImageLockRead, level)) {
            source.m_Flags &= kImageUnlockMask;
            continue;
        }
        // The target is locked while the source is still held, and the two are released in reverse
        // order. A level that fails on either side is skipped without stopping the rest.
        if (target.LockAs(kImageLockWrite, level)) {
            ConvertImage(target, source, nullptr, false, 0);
            target.m_Flags &= kImageUnlockMask;
            target.Unlock();
        } else {
            target.m_Flags &= kImageUnlockMask;
        }
        source.m_Flags &= kImageUnlockMask;
        source.Unlock();
    }
}

uint32_t ModelMipLevels(uint32_t width, uint32_t height, uint32_t materialFlags) {
    if (!(materialFlags & kMaterialMipMapped)) return 1;
    // The smallest level keeps 4 pixels on its shorter side; smaller pictures keep one level.
    const uint32_t halvings = MipLevelCount(width, height);
    // A count of 7 gives 5 levels and a count of 4 gives 2; 3 or less gives the single full-size
    // level.
    return halvings > 3 ? halvings - 2 : 1;
}

// The two parts are joined without a separator, so the folder has to bring its own. A null name
// gives the folder alone.
CString PathOf(const CString& folder, const char* name) {
    return folder + (name ? name : "");
}

} // namespace

CModelTexture::CModelTexture() : m_pSurfaces(std::make_unique<CTextureSurfaces>()) {}
CModelTexture::~CModelTexture() = default;

bool IsDirect3DTextureMode() {
    return !SoftwareDisplayFlag;
}

CPixelFormat DisplayScreenFormat() {
    // A depth of 0 means that ScreenPixelFormat has not been filled in, and the display is asked
    // instead.
    return ScreenPixelFormat.m_Bpp ? ScreenPixelFormat : GetScreenPixelFormat();
}

CPixelFormat DisplayTextureFormat() {
    // The stand-in display opens no Direct3D device, so textures take the screen's format.
    return DisplayScreenFormat();
}

bool ModelTextureToImage(const CModelTextureLoader& loader, const std::string* bytes,
                         const char* name, uint32_t materialFlags, CMemoryImage& image) {
    CTexturePicture picture;
    if (!ReadPicture(bytes, name, "CModelTextureLoader::LoadToImage()", picture)) {
        MissingImage(image, loader.m_TextureFormat);
        return false;
    }
    const uint32_t width = picture.pixels.m_Width, height = picture.pixels.m_Height;
    // Only colour-mapped pictures get mip levels; a true-colour one keeps a single level whatever
    // the material flags say.
    const uint32_t levels = picture.mapped ? ModelMipLevels(width, height, materialFlags) : 1;
    if (!image.Create(width, height, loader.m_TextureFormat, 0, levels)) {
        Warn("CModelTextureLoader::LoadToImage()", std::string(name) + ": no memory");
        MissingImage(image, loader.m_TextureFormat);
        return false;
    }
    CopyPicture(image, picture, false);
    // Must follow the copy, since the smaller levels are made from the full-size one.
    if (levels > 1) BuildMipmaps(image);
    return true;
}

// The result tells whether the picture could be decoded, not whether the surface could be made: it
// is also true when creating the surface or the chain fails.
bool ModelTextureToSurface(const CModelTextureLoader& loader, const std::string* bytes,
                           const char* name, uint32_t materialFlags, CDirectDrawSurface& surface,
                           uint32_t* imageLevels) {
    if (imageLevels) *imageLevels = 1;
    CTexturePicture picture;
    if (!ReadPicture(bytes, name, "CModelTextureLoader::LoadToSurface()", picture)) {
        MissingSurface(surface, loader.m_TextureFormat);
        return false;
    }
    const uint32_t width = picture.pixels.m_Width, height = picture.pixels.m_Height;
    // This is the count ModelTextureToImage would use, which can be lower than the number of
    // levels the surface itself gets below.
    if (imageLevels && picture.mapped) *imageLevels = ModelMipLevels(width, height, materialFlags);
    const bool keyed = (materialFlags & kMaterialColourKey) != 0;
    const CPixelFormat& format = keyed ? loader.m_SecondFormat : loader.m_TextureFormat;
    // A colour-mapped picture without a key is the one case that gets a mipmapped surface. Its
    // levels are built in a memory image of the same format and then copied over one by one.
    if (picture.mapped && !keyed) {
        surface.Initialize(width, height, format, kTextureSurfaceMipFlags);
        CMemoryImage chain;
        if (!surface.GetSurface() ||
            !chain.Create(width, height, format, 0, MipLevelCount(width, height)))
            return true;
        CopyPicture(chain, picture, false);
        BuildMipmaps(chain);
        CopyLevels(surface, chain);
        return true;
    }
    // Keyed and true-colour pictures are copied straight into a surface created without the mip
    // flags.
    surface.Initialize(width, height, format, kTextureSurfaceFlags);
    if (surface.GetSurface()) CopyPicture(surface, picture, keyed);
    return true;
}

bool ManagerTextureToImage(const CTextureManager& manager, const std::string* bytes,
                           const char* name, CMemoryImage& image) {
    CTexturePicture picture;
    if (!ReadPicture(bytes, name, "CTextureManager::LoadToImage()", picture)) {
        MissingImage(image, manager.m_TextureFormat);
        return false;
    }
    const uint32_t width = picture.pixels.m_Width, height = picture.pixels.m_Height;
    // True-colour pixels are converted to the texture format and need no palette.
    if (!picture.mapped) {
        if (!image.Create(width, height, manager.m_TextureFormat, 0, 1)) {
            MissingImage(image, manager.m_TextureFormat);
            return false;
        }
        CopyPicture(image, picture, false);
        return true;
    }
    // Unlike the model load, this keeps the 8-bit indices. The palette is 256 entries wide, with
    // its colours in the texture format and further rows for the shades.
    if (!image.CreatePaletted(width, height, picture.pixels.m_Format, kTexturePaletteEntries,
                              kTexturePaletteRows, manager.m_TextureFormat)) {
        MissingImage(image, manager.m_TextureFormat);
        return false;
    }
    CImageView& palette = image.GetPalette();
    // Palette bytes that neither the colours nor the ramps fill then read as 0.
    std::memset(palette.m_pPixels, 0,
                size_t(kTexturePaletteEntries) * kTexturePaletteRows * palette.BytesPerPixel());
    CImageView colours;
    // The view covers just the first palette row, so the copy converts the 256 map entries into
    // row 0 and touches no other row.
    colours.Attach(kTexturePaletteEntries, 1, manager.m_TextureFormat, palette.m_pPixels);
    CopyImage(colours, picture.map);
    // Reads its colours from row 0, so it has to come after the copy of the map.
    BuildShadeRamps(palette, manager.m_TextureFormat);
    // Both images were made with the same size and index format, so the indices can be copied as
    // one block.
    std::memcpy(image.m_pPixels, picture.pixels.m_pPixels, picture.pixels.GetLevelSize(0));
    return true;
}

bool ManagerTextureToSurface(const CTextureManager& manager, const std::string* bytes,
                             const char* name, CDirectDrawSurface& surface) {
    CTexturePicture picture;
    if (!ReadPicture(bytes, name, "CTextureManager::LoadToSurface()", picture)) {
        MissingSurface(surface, manager.m_TextureFormat);
        return false;
    }
    const bool keyed = manager.m_ColourKey != 0;
    CPixelFormat format = keyed ? manager.m_SecondFormat : manager.m_TextureFormat;
    // A true-colour picture whose file format has a mask in m_Masks[3] takes the alpha format,
    // even when the manager uses a colour key. The key then still decides how the pixels are
    // copied.
    if (!picture.mapped && picture.stored.m_Masks[3] != 0) format = manager.m_AlphaFormat;
    surface.Initialize(picture.pixels.m_Width, picture.pixels.m_Height, format,
                       kTextureSurfaceFlags);
    if (surface.GetSurface()) CopyPicture(surface, picture, keyed);
    return true;
}

bool CModelTextureLoader::Load(const CDbMaterial& material, CModelTexture& texture) const {
    texture.m_Name = material.textureName;
    if (!texture.m_pSurfaces) texture.m_pSurfaces = std::make_unique<CTextureSurfaces>();
    const CString path = PathOf(m_Folder, material.textureName.c_str());
    CTextureSurfaces& surfaces = *texture.m_pSurfaces;
    // The surface is used only in Direct3D mode and when m_Memory is not set; otherwise the
    // picture goes into the memory image. Only the chosen one of the two is written.
    if (IsDirect3DTextureMode() && !m_Memory) {
        const bool loaded =
            LoadToSurface(path.c_str(), material.flags, surfaces.surface, &surfaces.imageLevels);
        surfaces.imageHeight = surfaces.surface.m_Height;
        return loaded;
    }
    const bool loaded = LoadToImage(path.c_str(), material.flags, surfaces.image);
    surfaces.imageLevels = surfaces.image.m_MipLevels;
    surfaces.imageHeight = surfaces.image.m_Height;
    return loaded;
}

// The path also serves as the picture's name in warnings.
bool CModelTextureLoader::LoadToImage(const char* path, uint32_t materialFlags,
                                      CMemoryImage& image) const {
    std::string bytes;
    const bool read = ReadDataFile(path, bytes);
    return ModelTextureToImage(*this, read ? &bytes : nullptr, path, materialFlags, image);
}

bool CModelTextureLoader::LoadToSurface(const char* path, uint32_t materialFlags,
                                        CDirectDrawSurface& surface, uint32_t* imageLevels) const {
    std::string bytes;
    const bool read = ReadDataFile(path, bytes);
    return ModelTextureToSurface(*this, read ? &bytes : nullptr, path, materialFlags, surface,
                                 imageLevels);
}

// Makes the same choice between surface and memory image as CModelTextureLoader::Load. A null name
// is stored as an empty one.
bool CTextureManager::LoadTexture(const char* name, CModelTexture& texture) const {
    texture.m_Name = name ? name : "";
    if (!texture.m_pSurfaces) texture.m_pSurfaces = std::make_unique<CTextureSurfaces>();
    const CString path = PathOf(m_Folder, name);
    if (IsDirect3DTextureMode() && !m_Memory)
        return LoadToSurface(path.c_str(), texture.m_pSurfaces->surface);
    return LoadToImage(path.c_str(), texture.m_pSurfaces->image);
}

bool CTextureManager::LoadToImage(const char* path, CMemoryImage& image) const {
    std::string bytes;
    const bool read = ReadDataFile(path, bytes);
    return ManagerTextureToImage(*this, read ? &bytes : nullptr, path, image);
}

bool CTextureManager::LoadToSurface(const char* path, CDirectDrawSurface& surface) const {
    std::string bytes;
    const bool read = ReadDataFile(path, bytes);
    return ManagerTextureToSurface(*this, read ? &bytes : nullptr, path, surface);
}

// Expects the colours in row 0, in `textureFormat`. It writes them as 32-bit values from row 1 on
// and as shades from row 3 on, one row for each level.
void BuildShadeRamps(CImage& palette, const CPixelFormat& textureFormat) {
    if (!palette.m_pPixels || palette.m_Height < kTexturePaletteRows) return;
    const uint32_t count = palette.m_Width;
    const uint32_t bytes = textureFormat.m_Bpp / 8;
    // LoadEntry and StoreEntry handle 1 to 4 bytes, so other sizes leave the palette as it is.
    if (bytes == 0 || bytes > 4) return;
    const CPixelFormat x8r8g8b8 = CPixelFormat::FromCode(CPixelFormat::CodeX8R8G8B8);
    const bool r5g5b5 = textureFormat.GetCode() == CPixelFormat::CodeR5G5B5;
    // Rows 1 and 2 hold 32-bit values; wider rows simply hold them in fewer bytes.
    const size_t rowBytes = size_t(count) * bytes;
    // With 256 colours of 2 bytes, a row has 512 bytes and the 1024 bytes of 32-bit values fill
    // rows 1 and 2 together, which therefore must lie back to back. With 4 bytes they fit row 1.
    // With 1 byte only 512 bytes are available, so the test below stops after 128 colours.
    const size_t colourBytes = std::min<size_t>(size_t(count) * 4, 2 * rowBytes);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t c = CPixelFormat::ConvertPixel(
            x8r8g8b8, textureFormat, LoadEntry(palette.Row(0) + size_t(i) * bytes, bytes));
        if (size_t(i) * 4 + 4 <= colourBytes) StoreEntry(palette.Row(1) + size_t(i) * 4, 4, c);
        // Takes the top five bits of each 8-bit channel.
        const uint32_t r5 = (c >> 19) & 31, g5 = (c >> 11) & 31, b5 = (c >> 3) & 31;
        for (uint32_t s = 0; s < kShadeLevels; ++s) {
            // Level 0 is black and higher levels are brighter. For white at s = 16, red and blue
            // become 16 * 31 / 32 = 15.
            const uint32_t red = s * r5 / 32, blue = s * b5 / 32;
            // Green has six bits outside R5G5B5, hence the division by 16, which doubles it. White
            // at s = 16 has green 31 there and gives 0x7BEF; in R5G5B5 green is 15 and the pixel
            // 0x3DEF. Every format but R5G5B5 gets the 5-6-5 layout.
            const uint32_t pixel = r5g5b5 ? red << 10 | (s * g5 / 32) << 5 | blue
                                          : red << 11 | (s * g5 / 16) << 5 | blue;
            StoreEntry(palette.Row(int32_t(3 + s)) + size_t(i) * bytes, bytes, pixel);
        }
    }
}

bool ReadTgaStream(std::istream& stream, CImage& image, uint32_t flags) {
    CMemoryImage picture, map;
    std::string error;
    if (!TgaLoad(stream, "", picture, &map, &error)) {
        Warn("ReadTgaStream()", error);
        return false;
    }
    const bool mapped = picture.m_Format.HasFlag(CPixelFormat::Paletted);
    // The image is created anew only when the flag asks for it and it really is a CMemoryImage.
    // Any other image keeps its own size and format and receives the picture by conversion.
    CMemoryImage* created =
        (flags & kPictureCreate) ? dynamic_cast<CMemoryImage*>(&image) : nullptr;
    if (created) {
        const CPixelFormat format =
            (flags & kPictureScreenFormat) ? DisplayScreenFormat() : picture.m_Format;
        // Indices and map are kept as they are only if the screen format was not asked for and
        // there is a map. Otherwise a colour-mapped picture is created in the screen format and
        // its colours are looked up during the copy.
        const bool keepMap = mapped && !(flags & kPictureScreenFormat) && map.m_Width > 0;
        const bool made = keepMap ? created->CreatePaletted(picture.m_Width, picture.m_Height,
                                                            format, map.m_Width, 1, map.m_Format)
                                  : created->Create(picture.m_Width, picture.m_Height,
                                                    mapped ? DisplayScreenFormat() : format, 0, 1);
        if (!made) {
            Warn("ReadTgaStream()", "no memory for the picture");
            return false;
        }
        // The new image has the sizes and formats of what was read, so plain copies do, and the
        // clearing and conversion below are skipped.
        if (keepMap) {
            std::memcpy(created->GetPalette().m_pPixels, map.m_pPixels, map.GetLevelSize(0));
            std::memcpy(created->m_pPixels, picture.m_pPixels, picture.GetLevelSize(0));
            return true;
        }
    }
    ClearLevels(image);
    if (mapped)
        CopyImagePal(image, picture, map);
    else
        CopyImage(image, picture);
    return true;
}

// Looks for the name with .tgp first and then with .tga. Once a .tgp has been opened its result is
// final: if it does not decode, the answer is false and the .tga is not tried.
bool LoadPicture(const char* name, CImage& image, uint32_t flags, bool forceDisk) {
    const CString base(name ? name : "");
    const CString tgp = base + ".tgp";
    std::string bytes;
    if (CVirtualFile::FindRoot(tgp.c_str(), forceDisk) >= 0) {
        CVirtualFile file;
        // A .tgp that is found but does not open is passed over in favour of the .tga.
        if (file.Open(tgp.c_str(), kVfRead | kVfShareRead, forceDisk)) {
            const int64_t size = file.GetSize();
            bytes.assign(size > 0 ? size_t(size) : 0, '\0');
            // A failed read leaves no bytes, so half-read data never reaches the decoder, which
            // gets an empty stream instead.
            if (size < 0 || (size > 0 && !file.Read(bytes.data(), uint32_t(size)))) bytes.clear();
            std::istringstream stream(bytes);
            CMemoryImage picture;
            std::string error;
            if (!TgpLoad(stream, tgp.c_str(), picture, &error)) {
                Warn("LoadPicture()", error);
                return false;
            }
            CMemoryImage* created =
                (flags & kPictureCreate) ? dynamic_cast<CMemoryImage*>(&image) : nullptr;
            if (created) {
                const CPixelFormat format =
                    (flags & kPictureScreenFormat) ? DisplayScreenFormat() : picture.m_Format;
                if (!created->Create(picture.m_Width, picture.m_Height, format, 0, 1)) {
                    Warn("LoadPicture()", tgp.c_str() + std::string(": no memory for the picture"));
                    return false;
                }
            }
            ClearLevels(image);
            CopyImage(image, picture);
            return true;
        }
    }
    const CString tga = base + ".tga";
    // Having neither file is an ordinary false without a warning, whereas a .tga that is found but
    // does not open is raised as an error.
    if (CVirtualFile::FindRoot(tga.c_str(), forceDisk) < 0) return false;
    CVirtualFile file;
    if (!file.Open(tga.c_str(), kVfRead | kVfShareRead, forceDisk))
        ThrowError("%s:\nfile not found...", tga.c_str());
    const int64_t size = file.GetSize();
    bytes.assign(size > 0 ? size_t(size) : 0, '\0');
    if (size < 0 || (size > 0 && !file.Read(bytes.data(), uint32_t(size)))) bytes.clear();
    std::istringstream stream(bytes);
    return ReadTgaStream(stream, image, flags);
}
