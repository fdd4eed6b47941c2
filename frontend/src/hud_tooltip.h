#pragma once

class CWidgetObjet;

// The head-up display's tooltips: the default style (black text on the pale yellow of the
// system's tooltips, with a border), with a catalog text id or a text (-1 and null for none).
void SetHudBulle(CWidgetObjet* widget, int textId, const char16_t* text = nullptr);
