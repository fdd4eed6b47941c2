#pragma once

// Installs the shell's system built on the platform layer and the data roots, and the input
// dispatcher's link to the platform's input pump. The game calls it before its entry runs.
void UseHostShellSystem();
