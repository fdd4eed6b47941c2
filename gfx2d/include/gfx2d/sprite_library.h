#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The loader of the external sprite library: one library at a time, kept in module state. The
// library is found through a module opener (by default the built-in library of
// gfx2d/sprite_encoding.h) and must export every entry point named in kSprEntryPoints.

// Result codes of the loader.
constexpr int kSprOk = 0;
constexpr int kSprNoLibrary = 1;
constexpr int kSprNoEntryPoint = 2;
constexpr int kSprFileUnreadable = 3;
constexpr int kSprBadSignature = 4;
constexpr int kSprNothingDrawn = 5;
constexpr int kSprNoCallbacks = 6;
// The file's data does not fit its own header or is not in an encoding the library reads.
constexpr int kSprBadData = 7;
constexpr int kSprBadVersion = 8;

constexpr int kSprInterfaceVersion = 11900;

// Flag bits of the first word of a sprite data block.
constexpr uint32_t kSprFlagConvert565 = 0x80;
constexpr uint32_t kSprFlagColours512 = 0x04;
constexpr uint32_t kSprFlagColours1024 = 0x08;
constexpr size_t kSprColourBlock512 = 512;
constexpr size_t kSprColourBlock1024 = 1024;
// Where the data after the colour blocks starts: the 512-byte block begins at the flags word, the
// 1024-byte block after it (or at the flags word without it), and with neither the data follows
// the flags.
size_t SprBodyOffset(uint32_t flags);

// The signature in front of the data block of a ".spr" file.
constexpr size_t kSprSignatureSize = 8;

// Screen record handed to the library at start-up: mode, then red, green and blue bit counts at
// bytes 2, 4 and 6.
constexpr uint8_t kSprMode565 = 0;
constexpr uint8_t kSprMode555 = 1;
constexpr uint8_t kSprMode32 = 2;
struct CSprScreenRecord {
    uint8_t bytes[7] = {};
};

// Where and inside which inclusive rectangle the library draws; pitch in pixels.
struct CSprTarget {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
};

// Both coordinates of a sprite that the library places itself (centred in the target rectangle).
constexpr int32_t kSprUnplaced = INT32_MIN;

// Entry point signatures.
using SprProc = void (*)();
using SprDllInitProc = int8_t (*)(const char* cpuName, const CSprScreenRecord* screen,
                                  uint32_t flags);
using SprDllFreeProc = void (*)();
using SprDrawProc = uint8_t (*)(const uint8_t* data, const CSprTarget* target, int32_t x, int32_t y,
                                int32_t number);
using SprConvertProc = void (*)(uint8_t* block);
// Writes {left, top, right, bottom}.
using SprGetRectProc = void (*)(const uint8_t* data, const CSprTarget* target, int32_t x, int32_t y,
                                int32_t number, int32_t* rect);
// Writes {width, height}.
using SprGetSizeProc = void (*)(const uint8_t* data, int32_t number, int32_t* size);
using SprGetCountProc = int32_t (*)(const uint8_t* data);
// Optional: checks a data block of `size` bytes before anything else reads it; 0 when usable.
using SprCheckProc = int32_t (*)(const uint8_t* data, size_t size);

// The entry points every library must export, in lookup order.
extern const char* const kSprEntryPoints[25];
// The optional check; a library without it is trusted with its data.
extern const char* const kSprCheckEntryPoint;

// A loaded library: looks entry points up by name (null when missing).
class CSprModule {
public:
    virtual ~CSprModule() = default;
    virtual SprProc Find(const char* name) = 0;
};

// Opens a library by file name; null when it cannot be loaded.
using CSprModuleOpener = std::unique_ptr<CSprModule> (*)(const char* fileName);
// Null restores the built-in opener, which knows "spr_p5.dll" and "spr_p6.dll".
void SetSprModuleOpener(CSprModuleOpener opener);
std::unique_ptr<CSprModule> OpenBuiltinSprModule(const char* fileName);

// The processor identification the class is computed from: the words of CPUID leaf 1.
using CSprCpuidHook = void (*)(uint32_t& eax, uint32_t& edx);
// Null restores the processor's own CPUID.
void SetSprCpuidHook(CSprCpuidHook hook);
// 0 "i386" .. 5 "PentiumII", or -1 for an unknown family.
int SprCpuClassFromCpuid(uint32_t eax, uint32_t edx);
int SprGetCpuClass();
// The processor name handed to the library for a class (class -1 counts as 0).
const char* SprCpuName(int cpuClass);

// File callbacks: open returns a handle (0 on failure); read returns the bytes read, and with
// size 0 reads everything up to the end of the file, never more than `capacity` bytes.
using SprFileOpenProc = intptr_t (*)(const char* path, void* user);
using SprFileReadProc = uint32_t (*)(intptr_t handle, void* buffer, uint32_t size,
                                     uint32_t capacity, void* user);
using SprFileCloseProc = void (*)(intptr_t handle, void* user);

int SprInit(int version, const CSprScreenRecord& screen, uint32_t flags);
int SprLoadDll(const char* fileName);
void SprFreeDll();
bool SprIsLoaded();
int SprSetFileCallbacks(SprFileOpenProc open, SprFileReadProc read, SprFileCloseProc close,
                        void* user);
// Reads the file without its signature into dest (capacity bytes); `size` gets the bytes kept.
int SprReadFile(const char* path, uint8_t* dest, size_t capacity, size_t* size);

int SprDraw(const uint8_t* data, const CSprTarget& target, int32_t x, int32_t y, int32_t number);
void SprGetRect(const uint8_t* data, const CSprTarget& target, int32_t x, int32_t y, int32_t number,
                int32_t* rect);
void SprGetSize(const uint8_t* data, int32_t number, int32_t* size);
int32_t SprGetCount(const uint8_t* data);
void SprConvPal32(uint8_t* block);
void SprConvPal16(uint8_t* block);
void SprConvert32To64(uint8_t* data);
