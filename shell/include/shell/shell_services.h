#pragma once

class CProcess;
class CWString;

// The start-up and shutdown steps that belong to subsystems built on top of the shell: each one
// installs its entries here when it is linked into the game. An entry left empty is skipped.
struct CShellServices {
    // Sound manager and streams.
    bool (*InitSoundManager)(float minDistance, float maxDistance, float rolloff) = nullptr;
    int (*GetSoundDriverCount)() = nullptr;
    const char* (*GetSoundDriverName)(int index) = nullptr;
    bool (*SelectSoundDriver)(int index, bool sound3d) = nullptr;
    void (*SetStereoInvert)(bool on) = nullptr;
    void (*InitSoundStreams)() = nullptr;
    void (*CloseSoundStreams)() = nullptr;
    void (*ShutdownSound)() = nullptr;
    // The sound manager is set up; the chosen driver's name; the device closed, the manager kept.
    bool (*IsSoundManagerOpen)() = nullptr;
    const char* (*GetSelectedSoundDriverName)() = nullptr;
    void (*CloseSoundDevice)() = nullptr;
    bool (*AreSoundStreamsOpen)() = nullptr;

    // Widget toolkit.
    void (*InitWidgetToolkit)(const char* templateFolder, const char* templateSuffix,
                              const char* spriteFolder, const char* catalogPath,
                              const char* fontName, int fontSize) = nullptr;
    void (*SetRightToLeft)(bool on) = nullptr;
    void (*CloseBulleBox)() = nullptr;
    // The toolkit takes the display's new resolution (-1: the current one).
    void (*SetWidgetResolution)(int resolution) = nullptr;

    // The standing processes: the mouse cursor (made with its cursor hidden) and the tooltip.
    CProcess* (*CreateMouse)() = nullptr;
    CProcess* (*CreateBulle)() = nullptr;
    void (*SetMouseCursor)(CProcess* mouse, int shape) = nullptr;
    void (*SetMouseBusy)(CProcess* mouse, bool on) = nullptr;
    void (*ShowMouseCursor)(CProcess* mouse, bool visible) = nullptr;
    // The cover picture screen of the disc prompt.
    CProcess* (*CreatePictureScreen)(const char* folder, const char* name) = nullptr;

    // The voice copy process (its modal result is true when every file was copied).
    CProcess* (*CreateCopyVoicesTask)(const char* source, const char* destination,
                                      int expectedCount) = nullptr;

    // Plays a movie of a folder; false when there is no such movie.
    bool (*PlayMovie)(const char* folder, const char* name, const char* fontName,
                      int fontSize) = nullptr;

    // The home-screen step: runs the home screen modally and starts the game it chose; false
    // when the player quits.
    bool (*RunHomeScreen)() = nullptr;

    // Closes the saved-game writer when a save is open.
    void (*CloseSaveIfOpen)() = nullptr;
    // Sets the numbers the save writer puts into every header.
    void (*SetSaveVersion)(int version, int revision) = nullptr;
};

CShellServices& GetShellServices();
