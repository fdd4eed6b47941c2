/*
 * Writes each fuzz input over the registry file, then reads it through the settings calls and
 * checks that a stored number comes back.
 */
#include "platform/settings.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The registry file as it may be found on disk: reads never crash or overrun, whatever it holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/oathvale-registry-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", made ? made : "/tmp", 1);
        return std::string(GetRegistryFolder("Dral", "Oathvale 2"));
    }();
    RegCloseKey(RegOpenSectionKey("Dral", "Oathvale 2", "Setup")); // makes the folder
    const std::string path = folder + "/registry.ini";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // Small enough that a Name in the file can exceed it, which exercises the length limit.
    char buffer[16];
    RegGetString("Dral", "Oathvale 2", "Setup", "Name", buffer, sizeof buffer, "default");
    RegGetInt("Dral", "Oathvale 2", "Setup", "Volume", 3);
    RegSetInt("Dral", "Oathvale 2", "Setup", "Volume", 4);
    // The default 3 differs from the stored 4, so a lost write traps too.
    if (RegGetInt("Dral", "Oathvale 2", "Setup", "Volume", 3) != 4) __builtin_trap();
    return 0;
}
