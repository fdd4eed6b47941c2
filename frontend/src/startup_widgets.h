#pragma once

#include "foundation/errors.h"
#include "foundation/string.h"
#include "foundation/wstring.h"
#include "widgets/widget_interface.h"

#include <cstdint>

class CWidgetStatique;

// What the start-up and menu screens share: finding their template's widgets, the pointer over
// them, the saved-games folder and the colours of their buttons and rows.

constexpr int kPointerPlain = 103;
constexpr int kPointerActive = 104;
constexpr int kPointerBusy = 100;

// Texts and rows in the light colour; buttons greyed out in the dark one.
constexpr int kLightRed = 201, kLightGreen = 216, kLightBlue = 227;
constexpr int kDarkRed = 103, kDarkGreen = 88, kDarkBlue = 64;

// A template that lacks a widget a screen uses is bad data: one fatal error naming the
// template and the widget.
[[noreturn]] void MissingWidget(const CWidgetInterface& screen, int id, const char* name);

template <class T> T* NeedWidget(const CWidgetInterface& screen, int id) {
    T* widget = dynamic_cast<T*>(screen.FindWidget(id));
    if (!widget) MissingWidget(screen, id, nullptr);
    return widget;
}

CWidgetObjet* NeedNamedWidget(const CWidgetInterface& screen, const char* name);

// Rollover on with the active pointer for a widget of the template, by id or by name.
void SetActivePointer(const CWidgetInterface& screen, int id);
void SetActivePointer(const CWidgetInterface& screen, const char* name);

// The listener's answer to a rollover event: the plain pointer when the pointer leaves a
// widget, the widget's own shape when it enters one with a shape of 100 or more.
void OnRolloverEvent(int a, int b);

// The template of a screen made at 640 x 480 and 800 x 600 by the toolkit's width; any other
// width raises "Résolution inconnue !".
const char* TemplateByWidth(const char* name640, const char* name800);

// The saved-games folder of the settings, ending with a backslash.
CString GetSavedGamesDir();

// A text of the toolkit's catalog; empty when it has none.
CWString CatalogText(int id);

// Enables a button with the light caption or disables it with the dark one.
void SetButtonState(CWidgetObjet* button, bool enabled);

// A cell of a list row made in code: a static named "static" at (0, 0) with one line of text in
// the toolkit font and the light colour, only the quiet font flag set (italic on request), no
// pictures, margin 2.
CWidgetStatique* MakeCellStatique(CWidgetInterface& screen, int id, int width, int height,
                                  const CWString& text, int fontSize, bool italic = false);
