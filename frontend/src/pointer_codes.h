#pragma once

// The mouse pointers that the panels and the play screen show over their widgets.
inline constexpr int kPlainPointer = 103;
inline constexpr int kActivePointer = 104;
