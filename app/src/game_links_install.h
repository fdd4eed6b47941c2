#pragma once

// Fills the shell's game links with the parts of the program that make them, and the home-screen
// step of the main step.
void InstallGameLinks();
