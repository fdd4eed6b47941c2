#include "foundation/application.h"

// The static initialiser of the entry module fills the three entry hooks with the shell's
// start-up, shutdown and error report; until the shell is built there is nothing to start.
static void RegisterEntryHooks() {}

int main(int argc, char** argv) {
    RegisterEntryHooks();
    HostMain(argc, argv);
}
