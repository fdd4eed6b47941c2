/*
 * Stands in for the system's library loader and keeps the movie player's current decoder library.
 * LoadDLL looks a name up among the registered lookups, then among the built-in ones, with a mutex
 * guarding that registry. LoadDecoderLibrary builds on it: it reads the picture size from a movie
 * header, finds the three entry points and initialises the library in g_Loader, which
 * FreeDecoderLibrary undoes. GetDecodeFrameProc hands out the decode function while one is loaded.
 */
#include "media/decoder_library.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "builtin_decoder.h"

// Each successful LoadDLL allocates one of these, even for a name already loaded, and FreeDLL
// deletes it, so each handle must be freed exactly once.
struct CDllModule {
    CDllLookup lookup = nullptr;
};

namespace {

std::string Folded(const char* name) {
    std::string folded = name ? name : "";
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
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
    // Atomic so that GetDecodeFrameProc can read it while another thread changes it; holding the
    // pointer does not keep the library initialised.
    std::atomic<ZqvDecodeFrameProc> decode = nullptr;
    ZqvCleanupProc cleanup = nullptr;
};
CLoaderRecord g_Loader;

// Low byte first: the bytes 0x80, 0x02 give 640.
int16_t HeaderWord(const uint8_t* header, int offset) {
    return int16_t(header[offset] | (header[offset + 1] << 8));
}

} // namespace

CDllModule* LoadDLL(const char* fileName) {
    CRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const std::string folded = Folded(fileName);
    CDllLookup lookup = nullptr;
    // A registered name hides the built-in library of that name, even when null was registered,
    // which makes the load fail.
    if (auto found = registry.modules.find(folded); found != registry.modules.end())
        lookup = found->second;
    else
        lookup = FindBuiltinDecoder(folded);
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

// Decode is withdrawn before cleanup runs, and cleanup runs before the module that supplied it is
// freed. Returns -22 when nothing is loaded.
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

// Returns 0 after a fresh load and -20 when the loaded library already fits. The header must hold
// at least 12 bytes, since the height is read at offset 10.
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
    // By now a library of another size has been freed, so a refused width leaves none loaded.
    if (width != 512 && width != 640 && width != 800 && width != 1024) return -14;
    char name[32];
    std::snprintf(name, sizeof name, "KX6_%dx16.DLL", width);
    CDllModule* module = LoadDLL(name);
    if (module == nullptr) {
        std::snprintf(name, sizeof name, "KX6_%d.DLL", width);
        module = LoadDLL(name);
    }
    if (module == nullptr) return -19;
    // Each lookup runs only if the one before succeeded, so testing cleanup alone below covers all
    // three.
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
    // The record is filled before init runs, so that FreeDecoderLibrary has the cleanup address
    // and the module if init fails.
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
        // This returns early unless loaded is set, hence the assignment just before it.
        FreeDecoderLibrary();
        return -46;
    }
    g_Loader.loaded = true;
    return 0;
}

ZqvDecodeFrameProc GetDecodeFrameProc() {
    return g_Loader.decode.load();
}
