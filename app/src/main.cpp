#include "foundation/application.h"
#include "game_links_install.h"
#include "shell/host_shell_system.h"
#include "shell/shell_processes.h"
#include "shell/sound_services.h"
#include "shell/startup.h"
#include "widgets/toolkit.h"

// Fills the three entry hooks with the shell's start-up, shutdown and error report, on the
// machine layer of the platform, with the sound library behind the shell's sound steps, the widget
// toolkit behind its screens and the front end and the script host behind the game process.
static void RegisterEntryHooks() {
    UseHostShellSystem();
    InstallShellProcesses();
    InstallSoundServices();
    InstallWidgetToolkit();
    InstallGameLinks();
    SetInitHook(CInitHook(&OnAppInit));
    SetExitHook(CExitHook(&OnAppExit));
    SetExceptionHook(CExceptionHook(&OnAppException));
}

int main(int argc, char** argv) {
    RegisterEntryHooks();
    HostMain(argc, argv);
}
