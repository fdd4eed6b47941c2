#pragma once

// The one start-up of the platform layer, called by the shell before anything else of it:
// chooses the host (OATHVALE_HOST=sdl|headless, else sdl when a display is there), installs the
// foundation's hooks (warning boxes, the code page of 8-bit text), publishes the screen format,
// builds the key tables, takes the DirectX registry references and configures the disc drive
// (OATHVALE_DISC=folder, labelled OATHVALE_DISC_LABEL or "VALEOATH1"). False when the chosen
// host cannot be made. Calling it again changes nothing.
bool PlatformStartup();
// Releases what the start-up took: the display, the input devices, the host's window and audio.
void PlatformShutdown();
