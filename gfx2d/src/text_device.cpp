/*
 * Holds the one text device that the drawing code shares; it is null until set, and the pointer is
 * not owned.
 */
#include "gfx2d/text_device.h"

namespace {
CTextDevice* g_pTextDevice = nullptr;
}

void SetTextDevice(CTextDevice* device) {
    g_pTextDevice = device;
}

CTextDevice* GetTextDevice() {
    return g_pTextDevice;
}
