#pragma once

// Fills the shell's sound entries (start-up's sound set-up, shutdown's closing) with the sound
// library's set-up and streams.
void InstallSoundServices();
