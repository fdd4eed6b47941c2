#pragma once

// Fills the shell's services with its own processes: the cursor and the tooltip, the cover
// picture, the voice copy and the movies. The game calls it before start-up.
void InstallShellProcesses();
