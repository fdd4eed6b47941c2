/*
 * Provides eight in-process decoder libraries that look like loaded ones. FindBuiltinDecoder turns
 * a folded file name into a lookup function, which in turn gives out the Init, DecodeFrame and
 * Cleanup functions of that library. Templates stamp out one set of plain functions per library,
 * each bound to its own entry of g_Pictures, so that Init's settings reach the later DecodeFrame
 * calls without a handle being passed.
 */
#include "builtin_decoder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

#include "media/zqv_decoder.h"

namespace {

constexpr int kWidths[] = {512, 640, 800, 1024};
// Entries 0 to 3 belong to the plain names and 4 to 7 to the x16 names, both in the order of
// kWidths.
constexpr size_t kLibraries = 2 * std::size(kWidths);

// What ZQVPI_Init gave one library. Init runs before its users decode and Cleanup after they
// are done (the movie player's video thread included).
struct CBuiltinPicture {
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
};
CBuiltinPicture g_Pictures[kLibraries];

// Height comes before width in the arguments but after it in the struct. A refused call leaves the
// earlier settings in place.
int Init(CBuiltinPicture& picture, int bitsPerPixel, int height, int width, const void* header) {
    if (header == nullptr || width <= 0 || height <= 0 ||
        (bitsPerPixel != 15 && bitsPerPixel != 16 && bitsPerPixel != 24))
        return 0;
    picture = {bitsPerPixel, width, height};
    return 1;
}

int DecodeFrame(const CBuiltinPicture& picture, const void* payload, size_t payloadSize,
                const void* previous, void* destination) {
    // Width 0 marks a library that has not been initialised or has been cleaned up.
    if (payload == nullptr || destination == nullptr || picture.width == 0) return 0;
    const std::span bytes(static_cast<const uint8_t*>(payload), payloadSize);
    const auto width = uint32_t(picture.width), height = uint32_t(picture.height);
    const auto depth = uint32_t(picture.bitsPerPixel);
    // A payload without the delta tag goes to the key decoder, which refuses an encoding it does
    // not know.
    const bool done =
        ZqvDeltaPicture::IsOurs(bytes)
            ? ZqvDeltaPicture::Decode(bytes, width, height, depth, previous, destination)
            : ZqvKeyPicture::Decode(bytes, width, height, depth, destination);
    return done ? 1 : 0;
}

// The entry points of library n: plain functions, as a loaded library exports them.
template <size_t N> int InitOf(int bitsPerPixel, int height, int width, const void* header) {
    return Init(g_Pictures[N], bitsPerPixel, height, width, header);
}
template <size_t N>
int DecodeFrameOf(const void* payload, size_t payloadSize, const void* previous,
                  void* destination) {
    return DecodeFrame(g_Pictures[N], payload, payloadSize, previous, destination);
}
template <size_t N> int CleanupOf() {
    g_Pictures[N] = {};
    return 1;
}
template <size_t N> void* LookupOf(const char* entryPoint) {
    if (std::strcmp(entryPoint, "ZQVPI_Init") == 0) return reinterpret_cast<void*>(&InitOf<N>);
    if (std::strcmp(entryPoint, "ZQVPI_DecodeFrame") == 0)
        return reinterpret_cast<void*>(&DecodeFrameOf<N>);
    if (std::strcmp(entryPoint, "ZQVPI_Cleanup") == 0)
        return reinterpret_cast<void*>(&CleanupOf<N>);
    return nullptr;
}

// Expands the indices 0 to 7 into one LookupOf instance each, at compile time.
template <size_t... N>
constexpr std::array<CDllLookup, sizeof...(N)> Lookups(std::index_sequence<N...>) {
    return {&LookupOf<N>...};
}
constexpr auto kLookups = Lookups(std::make_index_sequence<kLibraries>());

} // namespace

// For example, "kx6_800x16.dll" matches at i = 2 and gives entry 4 + 2 = 6.
CDllLookup FindBuiltinDecoder(std::string_view foldedName) {
    for (size_t i = 0; i < std::size(kWidths); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "kx6_%d.dll", kWidths[i]);
        if (foldedName == name) return kLookups[i];
        std::snprintf(name, sizeof name, "kx6_%dx16.dll", kWidths[i]);
        if (foldedName == name) return kLookups[std::size(kWidths) + i];
    }
    return nullptr;
}
