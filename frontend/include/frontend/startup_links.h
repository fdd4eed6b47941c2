#pragma once

// Fills the shell's factories of the home-screen controller and the in-game menu with the front
// end's own, and makes saved-game pictures load as images; the program calls it at start-up.
void InstallStartupLinks();
