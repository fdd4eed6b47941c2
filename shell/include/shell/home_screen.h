#pragma once

class CHomeScreenLink;

// What the home screen chose for the game to start.
struct CHomeChoices {
    bool m_bLoad = false;
    // 0 continues from the autosave.
    int m_SaveSlot = 0;
    // 1 = the Christian side.
    int m_Christian = 0;
    bool m_bWarpCache = true;
    bool m_bSoftBilinear = false;
    int m_ShadowMode = 1;
    int m_VoicesVolume = 100;
    int m_MoviesVolume = 100;
};

// Runs the home-screen controller modally and applies the player's choices; false when the
// player quits.
bool RunHomeScreen(CHomeChoices& choices);
// Writes the controller's choices to the registry.
void SaveOptions(CHomeScreenLink& controller);
// The main step's home-screen step: runs the home screen and starts the game it chose; the
// player's quit ends the program. Without a home-screen controller it does nothing.
bool HomeScreenStep();
// Makes the home-screen step the shell's.
void InstallGameServices();
// Forgets the display the home screen opened (tests).
void ForgetDisplayState();
