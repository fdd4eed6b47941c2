#include "media/decoder_library.h"

#include "media/zqv_decoder.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <string>

struct CDllModule {
    CDllLookup lookup = nullptr;
};

namespace {

std::string Folded(const char* name) {
    std::string folded = name ? name : "";
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// The built-in decoder as the movie player loads it. Its picture size is the one Init gave;
// Init runs before the video thread starts and Cleanup after it ended.
struct CBuiltinMovieDecoder {
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
};
CBuiltinMovieDecoder g_Builtin;

int BuiltinInit(int bitsPerPixel, int height, int width, const void* header) {
    if (header == nullptr || width <= 0 || height <= 0 ||
        (bitsPerPixel != 15 && bitsPerPixel != 16))
        return 0;
    g_Builtin = {bitsPerPixel, width, height};
    return 1;
}

int BuiltinDecodeFrame(const void* payload, size_t payloadSize, const void* previous,
                       void* destination) {
    if (payload == nullptr || destination == nullptr || g_Builtin.width == 0) return 0;
    const std::span bytes(static_cast<const uint8_t*>(payload), payloadSize);
    const auto width = uint32_t(g_Builtin.width), height = uint32_t(g_Builtin.height);
    const auto depth = uint32_t(g_Builtin.bitsPerPixel);
    auto* out = static_cast<uint16_t*>(destination);
    const bool done = ZqvDeltaPicture::IsOurs(bytes)
                          ? ZqvDeltaPicture::Decode(bytes, width, height, depth,
                                                    static_cast<const uint16_t*>(previous), out)
                          : ZqvKeyPicture::Decode(bytes, width, height, depth, out);
    return done ? 1 : 0;
}

int BuiltinCleanup() {
    g_Builtin = {};
    return 1;
}

void* BuiltinLookup(const char* entryPoint) {
    if (std::strcmp(entryPoint, "ZQVPI_Init") == 0) return reinterpret_cast<void*>(&BuiltinInit);
    if (std::strcmp(entryPoint, "ZQVPI_DecodeFrame") == 0)
        return reinterpret_cast<void*>(&BuiltinDecodeFrame);
    if (std::strcmp(entryPoint, "ZQVPI_Cleanup") == 0)
        return reinterpret_cast<void*>(&BuiltinCleanup);
    return nullptr;
}

bool IsBuiltinName(const std::string& folded) {
    for (int width : {512, 640, 800, 1024}) {
        char name[32];
        std::snprintf(name, sizeof name, "kx6_%d.dll", width);
        if (folded == name) return true;
        std::snprintf(name, sizeof name, "kx6_%dx16.dll", width);
        if (folded == name) return true;
    }
    return false;
}

struct CRegistry {
    std::mutex mutex;
    std::map<std::string, CDllLookup> modules;
    int loaded = 0;
};
CRegistry& Registry() {
    static CRegistry registry;
    return registry;
}

// The player's loader record, module-wide.
struct CLoaderRecord {
    bool loaded = false;
    int depth = 0;
    int width = 0;
    int height = 0;
    CDllModule* module = nullptr;
    ZqvInitProc init = nullptr;
    std::atomic<ZqvDecodeFrameProc> decode = nullptr;
    ZqvCleanupProc cleanup = nullptr;
};
CLoaderRecord g_Loader;

int16_t HeaderWord(const uint8_t* header, int offset) {
    return int16_t(header[offset] | (header[offset + 1] << 8));
}

} // namespace

CDllModule* LoadDLL(const char* fileName) {
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const std::string folded = Folded(fileName);
    CDllLookup lookup = nullptr;
    if (auto found = registry.modules.find(folded); found != registry.modules.end())
        lookup = found->second;
    else if (IsBuiltinName(folded))
        lookup = &BuiltinLookup;
    if (lookup == nullptr) return nullptr;
    ++registry.loaded;
    return new CDllModule{lookup};
}

void* GetDLLFuncPtr(CDllModule* module, const char* entryPoint) {
    return module && entryPoint ? module->lookup(entryPoint) : nullptr;
}

bool FreeDLL(CDllModule* module) {
    if (module == nullptr) return false;
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    --registry.loaded;
    delete module;
    return true;
}

void RegisterDLL(const char* fileName, CDllLookup lookup) {
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.modules[Folded(fileName)] = lookup;
}

void ClearRegisteredDLLs() {
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.modules.clear();
}

int CountLoadedDLLs() {
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    return registry.loaded;
}

int FreeDecoderLibrary() {
    if (!g_Loader.loaded) return -22;
    g_Loader.depth = 0;
    g_Loader.init = nullptr;
    g_Loader.decode = nullptr;
    if (g_Loader.cleanup) {
        g_Loader.cleanup();
        g_Loader.cleanup = nullptr;
    }
    FreeDLL(g_Loader.module);
    g_Loader.module = nullptr;
    g_Loader.loaded = false;
    return 0;
}

int LoadDecoderLibrary(const uint8_t* header, int bitsPerPixel) {
    const int width = HeaderWord(header, 8);
    const int height = HeaderWord(header, 10);
    if (g_Loader.loaded) {
        // A library made for another picture size would write past the new pictures: it is
        // kept only when the whole picture matches.
        if (bitsPerPixel == g_Loader.depth && width == g_Loader.width && height == g_Loader.height)
            return -20;
        FreeDecoderLibrary();
    }
    if (width != 512 && width != 640 && width != 800 && width != 1024) return -14;
    char name[32];
    std::snprintf(name, sizeof name, "KX6_%dx16.DLL", width);
    CDllModule* module = LoadDLL(name);
    if (module == nullptr) {
        std::snprintf(name, sizeof name, "KX6_%d.DLL", width);
        module = LoadDLL(name);
    }
    if (module == nullptr) return -19;
    auto init = reinterpret_cast<ZqvInitProc>(GetDLLFuncPtr(module, "ZQVPI_Init"));
    auto decode =
        init ? reinterpret_cast<ZqvDecodeFrameProc>(GetDLLFuncPtr(module, "ZQVPI_DecodeFrame"))
             : nullptr;
    auto cleanup =
        decode ? reinterpret_cast<ZqvCleanupProc>(GetDLLFuncPtr(module, "ZQVPI_Cleanup")) : nullptr;
    if (cleanup == nullptr) {
        FreeDLL(module);
        return -21;
    }
    g_Loader.module = module;
    g_Loader.init = init;
    g_Loader.decode = decode;
    g_Loader.cleanup = cleanup;
    g_Loader.depth = bitsPerPixel;
    g_Loader.width = width;
    g_Loader.height = height;
    if (init(bitsPerPixel, height, width, header) == 0) {
        // Nothing counts as loaded, so the library is freed here rather than left mapped.
        g_Loader.loaded = true;
        FreeDecoderLibrary();
        return -46;
    }
    g_Loader.loaded = true;
    return 0;
}

ZqvDecodeFrameProc GetDecodeFrameProc() {
    return g_Loader.decode.load();
}
