#include "entry_hooks.h"

#include "foundation/application.h"
#include "game_links_install.h"
#include "shell/audio_services_media.h"
#include "shell/host_shell_system.h"
#include "shell/shell_processes.h"
#include "shell/sound_services.h"
#include "shell/startup.h"
#include "widgets/toolkit.h"

// The shell runs on the machine layer of the platform, with the sound library behind its sound
// steps, the widget toolkit behind its screens and the front end and the script host behind the
// game process.
void RegisterEntryHooks() {
    UseHostShellSystem();
    InstallShellProcesses();
    InstallSoundServices();
    InstallWidgetToolkit();
    InstallGameLinks();
    InstallAudioServices();
    SetInitHook(CInitHook(&OnAppInit));
    SetExitHook(CExitHook(&OnAppExit));
    SetExceptionHook(CExceptionHook(&OnAppException));
}
