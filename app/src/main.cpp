/*
 * Registers the entry hooks, then runs the host with the arguments.
 */
#include "entry_hooks.h"
#include "foundation/application.h"

int main(int argc, char** argv) {
    RegisterEntryHooks();
    // When this returns, main ends with exit code 0.
    HostMain(argc, argv);
}
