/*
 * Decodes one input through two separate texture loaders, each set to its own pixel formats and
 * writing to its own image. The images are discarded, as only the decoding matters.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "entities/texture_manager.h"
#include "foundation/errors.h"
#include "texture_decode.h"

// Both loaders' memory paths, with and without mip levels, over one file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        SetWarningBoxHook([](const char*) {});
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const CPixelFormat r5g6b5 = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
    CModelTextureLoader loader;
    loader.m_TextureFormat = r5g6b5;
    loader.m_SecondFormat = CPixelFormat::FromCode(CPixelFormat::CodeA8R8G8B8);
    CMemoryImage model;
    // The input's length picks the flag: 5 bytes ask for mip levels, 4 do not, so both branches
    // are reachable without spending an input byte.
    ModelTextureToImage(loader, &bytes, "fuzz.tga", size & 1 ? kMaterialMipMapped : 0, model);
    CTextureManager manager;
    manager.m_TextureFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G5B5);
    CMemoryImage paletted;
    ManagerTextureToImage(manager, &bytes, "fuzz.tga", paletted);
    return 0;
}
