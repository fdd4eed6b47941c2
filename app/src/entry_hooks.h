#pragma once

// Fills the three entry hooks with the shell's start-up, shutdown and error report, and installs
// every service behind them: what the program's main does before its entry runs.
void RegisterEntryHooks();
