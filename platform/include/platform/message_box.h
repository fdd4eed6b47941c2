#pragma once

// Message boxes over the main window. Each formats into a 1024-character buffer (a longer text is
// cut there), shows the GDI surface first, and returns the box's result: 1 OK, 2 Cancel.
int ErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ErrorBoxW(const char16_t* format, ...);
int WarningBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// OK and Cancel.
int WarningBoxW(const char16_t* format, ...);
// A box with a caption of its own and no formatting (start-up errors).
int ErrorBoxCaption(const char* caption, const char* text);

constexpr int kMessageBoxSize = 1024;
