#pragma once

#include <cstddef>
#include <cstdint>

// Library loading as the decoder loaders see it. The decoder libraries are not files on this
// system: LoadDLL resolves the names "KX6_<width>.DLL" and "KX6_<width>x16.DLL" (any case;
// widths 512, 640, 800 and 1024) to the built-in decoder, each name a library with its own
// state, and tests put modules of their own under any name (a missing entry point, a failing
// Init, an absent file).
using CDllLookup = void* (*)(const char* entryPoint);
struct CDllModule;

CDllModule* LoadDLL(const char* fileName);
void* GetDLLFuncPtr(CDllModule* module, const char* entryPoint);
bool FreeDLL(CDllModule* module);
// Registers a module under a file name (any case); a null lookup makes the name fail to load.
void RegisterDLL(const char* fileName, CDllLookup lookup);
// Forgets every registration: only the built-in names load again.
void ClearRegisteredDLLs();
// Modules loaded and not yet freed (tests of leaks).
int CountLoadedDLLs();

// The entry points of a decoder library. The payload size travels beside its address.
using ZqvInitProc = int (*)(int bitsPerPixel, int height, int width, const void* header);
using ZqvDecodeFrameProc = int (*)(const void* payload, size_t payloadSize, const void* previous,
                                   void* destination);
using ZqvCleanupProc = int (*)();

// The movie player's loader: one library for the whole module, one playback at a time.
// Codes: 0, -14 width refused, -19 no library, -20 already loaded for this picture (accepted
// by Play), -21 an entry point missing, -46 Init failed.
int LoadDecoderLibrary(const uint8_t* header, int bitsPerPixel);
// 0, or -22 when nothing is loaded.
int FreeDecoderLibrary();
// The loaded library's picture decoder; null when nothing is loaded.
ZqvDecodeFrameProc GetDecodeFrameProc();
