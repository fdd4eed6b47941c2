/*
 * Loads a sprite module, picks its variant by processor class, and forwards calls to it through a
 * table of entry points. SprInit loads the module and starts it; SprSetFileCallbacks and
 * SprReadFile then fetch a file, check it and convert it in place for the screen. All of this
 * shares the one CSprState, so loading or freeing a module also drops the callbacks. Drawing,
 * measuring and converting look at the table first and do nothing, or answer with zeros, when no
 * module is loaded.
 */
#include "gfx2d/sprite_library.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// The order is part of the contract: the indexes below and the procs table go by position.
const char* const kSprEntryPoints[25] = {
    "SprDll_Init",   "SprDll_Free",   "AFF_SPR",      "AFF_SPRZOOM",   "AFF_SPW",
    "AFF_SPRTRS50",  "AFF_SPRTRS",    "AFF_SPRALPHA", "AFF_SPRECL",    "AFF_SPROMB",
    "SPR_CONVPAL32", "SPR_CONVPAL16", "GET_SPRZ",     "GET_SPWZ",      "GET_SPRT",
    "MOD_SPROFF",    "GET_SPROFF",    "GET_NBSPR",    "CONV_SPR32_64", "SPR_RESTOPAL",
    "SPR_SAVPAL",    "SPR_OMBREPAL",  "SPR_REPAL",    "SPR_COLLISION", "SPW_COLLISION",
};
// Looked up apart from the list, so a module without a check routine still loads.
const char* const kSprCheckEntryPoint = "SPR_CHECKDATA";

namespace {

// Indexes into kSprEntryPoints of the entry points that are called.
enum : int {
    kInit = 0,
    kFree = 1,
    kDraw = 2,
    kConvPal32 = 10,
    kConvPal16 = 11,
    kGetRect = 12,
    kGetSize = 14,
    kGetCount = 17,
    kConvert = 18,
};

// Fixed 20-byte texts, as the library receives them.
const char kCpuNames[6][20] = {"i386", "i486", "Pentium", "PentiumMMX", "PentiumPro", "PentiumII"};

// The procs point into module and are valid only while it is held. SprFreeDll leaves opener and
// cpuid alone, so both hooks carry over to the next load.
struct CSprState {
    std::unique_ptr<CSprModule> module;
    SprProc procs[25] = {};
    SprCheckProc check = nullptr;
    SprFileOpenProc open = nullptr;
    SprFileReadProc read = nullptr;
    SprFileCloseProc close = nullptr;
    void* user = nullptr;
    int cpuClass = 0;
    uint32_t flags = 0;
    CSprScreenRecord screen;
    CSprModuleOpener opener = nullptr;
    CSprCpuidHook cpuid = nullptr;
};

CSprState& State() {
    // Built on first use, so calls made during static initialisation find it ready.
    static CSprState state;
    return state;
}

// T must be the entry point's real signature. An empty slot gives null, so callers test the slot
// first; SprInit need not, as a successful load fills them all.
template <typename T> T Proc(int index) {
    return reinterpret_cast<T>(State().procs[index]);
}

void ReadCpuid(uint32_t& eax, uint32_t& edx) {
    eax = 0;
    edx = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 1 gives the processor signature in eax and the feature bits in edx. Without it both
    // stay 0, which leads to class -1.
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        eax = a;
        edx = d;
    }
#endif
}

uint32_t ReadWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Opens, reads and closes through the callbacks or the standard library.
class CSprReader {
public:
    explicit CSprReader(const char* path) {
        CSprState& s = State();
        // The choice is made once, so the file is read and closed the same way it was opened.
        m_Callbacks = s.open != nullptr;
        if (m_Callbacks) {
            m_Handle = s.open(path, s.user);
        } else {
            m_File = std::fopen(path, "rb");
        }
    }
    CSprReader(const CSprReader&) = delete;
    CSprReader& operator=(const CSprReader&) = delete;
    // Closing here covers the early returns of SprReadFile as well.
    ~CSprReader() {
        CSprState& s = State();
        if (m_Callbacks) {
            if (m_Handle != 0 && s.close) s.close(m_Handle, s.user);
        } else if (m_File) {
            std::fclose(m_File);
        }
    }
    bool IsOpen() const { return m_Callbacks ? m_Handle != 0 : m_File != nullptr; }

    bool ReadExactly(void* buffer, uint32_t size) {
        CSprState& s = State();
        // A short read counts as failure. The size must not be 0, which would ask the callback for
        // the rest of the file.
        if (m_Callbacks) return s.read(m_Handle, buffer, size, size, s.user) == size;
        return std::fread(buffer, 1, size, m_File) == size;
    }
    // Everything up to the end of the file; a file longer than the buffer is refused.
    size_t ReadRest(uint8_t* buffer, size_t capacity) {
        CSprState& s = State();
        if (m_Callbacks) {
            // The callback takes a 32-bit capacity, so a larger buffer is announced as UINT32_MAX.
            const uint32_t bound = capacity > UINT32_MAX ? UINT32_MAX : uint32_t(capacity);
            const uint32_t n = s.read(m_Handle, buffer, 0, bound, s.user);
            return n <= capacity ? n : 0;
        }
        const size_t n = std::fread(buffer, 1, capacity, m_File);
        // A full buffer may be an exact fit; one more readable byte shows that the file is longer.
        if (n == capacity && std::fgetc(m_File) != EOF) return 0;
        return n;
    }

private:
    bool m_Callbacks = false;
    intptr_t m_Handle = 0;
    std::FILE* m_File = nullptr;
};

} // namespace

size_t SprBodyOffset(uint32_t flags) {
    const size_t blocks = ((flags & kSprFlagColours512) ? kSprColourBlock512 : 0) +
                          ((flags & kSprFlagColours1024) ? kSprColourBlock1024 : 0);
    // The flags word lies inside the first colour block, so it adds four bytes only when there is
    // no block. With both flags the two sizes add up.
    return blocks ? blocks : 4;
}

void SetSprModuleOpener(CSprModuleOpener opener) {
    State().opener = opener;
}

void SetSprCpuidHook(CSprCpuidHook hook) {
    State().cpuid = hook;
}

int SprCpuClassFromCpuid(uint32_t eax, uint32_t edx) {
    // Bits 8 to 11 hold the family and bit 23 of edx tells of MMX: eax 0x0543 with that bit set
    // gives 2 + 1 = 3, "PentiumMMX".
    const uint32_t family = (eax >> 8) & 0xF;
    const int mmx = (edx >> 23) & 1;
    switch (family) {
    case 4:
        return 1;
    case 5:
        return 2 + mmx;
    case 6:
        return 4 + mmx;
    default:
        // Other families, such as 15, are unknown; SprInit treats them as class 0 with the
        // "spr_p5.dll" module.
        return -1;
    }
}

// The alignment-check and ID flags toggle on every processor this builds for, so the class
// comes from CPUID alone.
int SprGetCpuClass() {
    uint32_t eax = 0, edx = 0;
    if (State().cpuid) {
        State().cpuid(eax, edx);
    } else {
        ReadCpuid(eax, edx);
    }
    return SprCpuClassFromCpuid(eax, edx);
}

const char* SprCpuName(int cpuClass) {
    if (cpuClass < 0 || cpuClass > 5) cpuClass = 0;
    return kCpuNames[cpuClass];
}

int SprInit(int version, const CSprScreenRecord& screen, uint32_t flags) {
    if (version != kSprInterfaceVersion) return kSprBadVersion;
    int cpuClass = SprGetCpuClass();
    const int loaded = SprLoadDll(cpuClass >= 4 ? "spr_p6.dll" : "spr_p5.dll");
    if (cpuClass < 0) cpuClass = 0;
    if (loaded != kSprOk) return loaded;
    CSprState& s = State();
    s.cpuClass = cpuClass;
    s.flags = flags;
    s.screen = screen;
    // The module gets the address of the stored copy, which outlasts the caller's record. If it
    // refuses, it stays loaded and the caller has to free it.
    return Proc<SprDllInitProc>(kInit)(SprCpuName(cpuClass), &s.screen, flags);
}

int SprLoadDll(const char* fileName) {
    // The old module goes first, so a failed load leaves none behind.
    SprFreeDll();
    CSprState& s = State();
    std::unique_ptr<CSprModule> module =
        s.opener ? s.opener(fileName) : OpenBuiltinSprModule(fileName);
    if (!module) return kSprNoLibrary;
    // Gathered locally so that a missing entry point leaves the shared table empty.
    SprProc procs[25] = {};
    for (int i = 0; i < 25; ++i) {
        procs[i] = module->Find(kSprEntryPoints[i]);
        if (!procs[i]) return kSprNoEntryPoint;
    }
    std::memcpy(s.procs, procs, sizeof procs);
    s.check = reinterpret_cast<SprCheckProc>(module->Find(kSprCheckEntryPoint));
    // Moving the pointer does not move the module itself, so the procs just found stay valid.
    s.module = std::move(module);
    return kSprOk;
}

void SprFreeDll() {
    CSprState& s = State();
    if (s.module) {
        // The module's own clean-up has to run while its code is still loaded.
        if (s.procs[kFree]) Proc<SprDllFreeProc>(kFree)();
        s.module.reset();
    }
    std::memset(s.procs, 0, sizeof s.procs);
    s.check = nullptr;
    s.open = nullptr;
    s.read = nullptr;
    s.close = nullptr;
    s.user = nullptr;
}

bool SprIsLoaded() {
    return State().module != nullptr;
}

int SprSetFileCallbacks(SprFileOpenProc open, SprFileReadProc read, SprFileCloseProc close,
                        void* user) {
    // The callbacks come as a full set; a refused call leaves the earlier ones in place.
    if (!open || !read || !close) return kSprNoCallbacks;
    CSprState& s = State();
    s.open = open;
    s.read = read;
    s.close = close;
    s.user = user;
    return kSprOk;
}

int SprReadFile(const char* path, uint8_t* dest, size_t capacity, size_t* size) {
    // The size stays 0 unless the whole read succeeds. On failure dest may already hold part of
    // the file.
    if (size) *size = 0;
    size_t n = 0;
    {
        CSprReader reader(path);
        if (!reader.IsOpen()) return kSprFileUnreadable;
        char signature[kSprSignatureSize];
        // The signature goes to its own buffer, so dest begins with the flags word.
        if (!reader.ReadExactly(signature, kSprSignatureSize)) return kSprFileUnreadable;
        if (std::memcmp(signature, "SPRDRAL ", 8) != 0 &&
            std::memcmp(signature, "SPRDRAL1", 8) != 0) {
            return kSprBadSignature;
        }
        n = reader.ReadRest(dest, capacity);
        if (n == 0) return kSprFileUnreadable;
    }

    // The flags and the colour blocks they announce must lie inside what was read. The blocks
    // start at the flags word itself.
    if (n < 4) return kSprBadData;
    const uint32_t flags = ReadWord(dest);
    if (SprBodyOffset(flags) > n) return kSprBadData;
    CSprState& s = State();
    // The check must come before the conversion, which follows the offsets in the data without
    // testing them.
    if (s.check && s.check(dest, n) != 0) return kSprBadData;

    // Only a 565 screen needs this; a 555 screen takes the stored pixels as they are.
    if ((flags & kSprFlagConvert565) && s.screen.bytes[0] == kSprMode565) SprConvert32To64(dest);
    size_t position = 0;
    if (flags & kSprFlagColours512) {
        SprConvPal32(dest + position);
        // With both flags set, the 1024-colour block follows the 512-colour one.
        position += kSprColourBlock512;
    }
    if (flags & kSprFlagColours1024) SprConvPal16(dest + position);
    if (size) *size = n;
    return kSprOk;
}

int SprDraw(const uint8_t* data, const CSprTarget& target, int32_t x, int32_t y, int32_t number) {
    if (!State().procs[kDraw]) return kSprNothingDrawn;
    // The module's non-zero answer means that something was drawn and becomes kSprOk.
    return Proc<SprDrawProc>(kDraw)(data, &target, x, y, number) ? kSprOk : kSprNothingDrawn;
}

void SprGetRect(const uint8_t* data, const CSprTarget& target, int32_t x, int32_t y, int32_t number,
                int32_t* rect) {
    if (!State().procs[kGetRect]) {
        std::memset(rect, 0, 4 * sizeof(int32_t));
        return;
    }
    Proc<SprGetRectProc>(kGetRect)(data, &target, x, y, number, rect);
}

void SprGetSize(const uint8_t* data, int32_t number, int32_t* size) {
    if (!State().procs[kGetSize]) {
        size[0] = size[1] = 0;
        return;
    }
    Proc<SprGetSizeProc>(kGetSize)(data, number, size);
}

int32_t SprGetCount(const uint8_t* data) {
    if (!State().procs[kGetCount]) return 0;
    return Proc<SprGetCountProc>(kGetCount)(data);
}

void SprConvPal32(uint8_t* block) {
    if (State().procs[kConvPal32]) Proc<SprConvertProc>(kConvPal32)(block);
}

void SprConvPal16(uint8_t* block) {
    if (State().procs[kConvPal16]) Proc<SprConvertProc>(kConvPal16)(block);
}

void SprConvert32To64(uint8_t* data) {
    if (State().procs[kConvert]) Proc<SprConvertProc>(kConvert)(data);
}
