#pragma once

// Fills the shell's factories of the head-up display and the two databases with the front end's
// own; the program calls it at start-up.
void InstallPlayLinks();
