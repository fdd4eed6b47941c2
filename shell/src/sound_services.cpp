/*
 * Connects the shell's sound callbacks to the media library, so that shell code can start, select
 * and stop sound without calling the library directly. InstallSoundServices fills the shared
 * services table and then links movie playback. It has to run before SetUpSound, which passes over
 * callbacks that are not set.
 */
#include "shell/sound_services.h"

#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "platform/display.h"
#include "platform/window.h"
#include "shell/movie_player_link.h"
#include "shell/shell_services.h"

namespace {

// The one window of the game, whether or not its display is open yet.
HWND MainWindowHandle() {
    // Both arms are cast to CWindowBase so that the conditional has a single type.
    return MainWindow ? static_cast<CWindowBase*>(MainWindow)
                      : static_cast<CWindowBase*>(&GetMainWindowObject());
}

} // namespace

void InstallSoundServices() {
    CShellServices& services = GetShellServices();
    services.InitSoundManager = [](float minDistance, float maxDistance, float rolloff) {
        return SetupSound(minDistance, maxDistance, rolloff);
    };
    services.GetSoundDriverCount = [] { return GetSoundDriverCount(); };
    services.GetSoundDriverName = [](int index) -> const char* {
        const SoundDriver* driver = GetSoundDriver(index);
        // An index without a driver gives null, which SetUpSound skips when it compares names.
        return driver ? driver->description.c_str() : nullptr;
    };
    services.SelectSoundDriver = [](int index, bool sound3d) {
        return SelectSoundDriver(MainWindowHandle(), index, sound3d);
    };
    services.SetStereoInvert = [](bool on) { SetStereoInvert(on); };
    services.InitSoundStreams = [] { InitSoundStreams(); };
    services.CloseSoundStreams = [] {
        CloseSoundStreams();
        // AreSoundStreamsOpen answers from this flag, so closing clears it too.
        SetStreamingEnabled(false);
    };
    services.ShutdownSound = [] { ShutdownSound(); };
    services.IsSoundManagerOpen = [] { return GetSoundManager() != nullptr; };
    services.GetSelectedSoundDriverName = [] { return GetSelectedSoundDriver().c_str(); };
    services.CloseSoundDevice = [] { CloseSoundDevice(); };
    services.AreSoundStreamsOpen = [] { return IsStreamingEnabled(); };
    // Movies play through the sound library's movie player.
    InstallMediaAudioLink();
}
