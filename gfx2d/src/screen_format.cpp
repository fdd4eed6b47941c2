/*
 * Supplies the screen's pixel format: the registered one, kept by pointer and so outliving its use
 * here, or R5G6B5.
 */
#include "gfx2d/screen_format.h"

namespace {

const CPixelFormat kDefaultScreenFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
const CPixelFormat* g_pScreenFormat = nullptr;

} // namespace

void SetScreenPixelFormatSource(const CPixelFormat* format) {
    g_pScreenFormat = format;
}

const CPixelFormat& GetScreenPixelFormat() {
    return g_pScreenFormat ? *g_pScreenFormat : kDefaultScreenFormat;
}
