#include "foundation/application.h"
#include "shell/host_shell_system.h"
#include "shell/shell_processes.h"
#include "shell/sound_services.h"
#include "shell/startup.h"

// Fills the three entry hooks with the shell's start-up, shutdown and error report, on the
// machine layer of the platform, with the sound library behind the shell's sound steps.
static void RegisterEntryHooks() {
    UseHostShellSystem();
    InstallShellProcesses();
    InstallSoundServices();
    SetInitHook(CInitHook(&OnAppInit));
    SetExitHook(CExitHook(&OnAppExit));
    SetExceptionHook(CExceptionHook(&OnAppException));
}

int main(int argc, char** argv) {
    RegisterEntryHooks();
    HostMain(argc, argv);
}
