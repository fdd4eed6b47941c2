/*
 * Holds one process-wide device pointer, without taking or releasing a reference to it.
 */
#include "platform/direct3d_device.h"

namespace {

IDirect3DDevice3* CurrentDevice = nullptr;

} // namespace

IDirect3DDevice3* GetDirect3DDevice() {
    return CurrentDevice;
}

void SetDirect3DDevice(IDirect3DDevice3* device) {
    CurrentDevice = device;
}
