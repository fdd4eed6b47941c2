/*
 * Finds a screen's widgets, picks its template by width, and sets pointer shapes, button colours
 * and list cells. Both lookups, NeedNamedWidget here and the header's NeedWidget, end in
 * MissingWidget when nothing is found, so callers use the returned pointer without a null test.
 * The width, settings and catalog come from the shared toolkit and shell.
 */
#include "startup_widgets.h"

#include "shell/process_layer.h"
#include "shell/settings.h"
#include "widgets/toolkit.h"
#include "widgets/widget_statique.h"

// The name decides the wording: the id is printed only when name is null, which is why
// NeedNamedWidget can pass 0 for it.
void MissingWidget(const CWidgetInterface& screen, int id, const char* name) {
    if (name)
        ThrowError("Le gabarit %s n'a pas le widget %s !", screen.GetTemplateName().c_str(), name);
    ThrowError("Le gabarit %s n'a pas le widget %d !", screen.GetTemplateName().c_str(), id);
}

CWidgetObjet* NeedNamedWidget(const CWidgetInterface& screen, const char* name) {
    CWidgetObjet* widget = screen.FindWidgetByName(name);
    if (!widget) MissingWidget(screen, 0, name);
    return widget;
}

void SetActivePointer(const CWidgetInterface& screen, int id) {
    NeedWidget<CWidgetObjet>(screen, id)->SetRollover(true, kPointerActive);
}

void SetActivePointer(const CWidgetInterface& screen, const char* name) {
    NeedNamedWidget(screen, name)->SetRollover(true, kPointerActive);
}

void OnRolloverEvent(int a, int b) {
    if (b == 0)
        SetMouseCursor(kPointerPlain);
    else if (b == 1 && a >= 100)
        SetMouseCursor(a);
}

const char* TemplateByWidth(const char* name640, const char* name800) {
    switch (GetWidgetToolkit().m_Width) {
    case 640:
        return name640;
    case 800:
        return name800;
    default:
        ThrowError("Résolution inconnue !");
    }
}

CString GetSavedGamesDir() {
    CString folder;
    MakeDirPath(GetShellSettings().m_ArchiveDir.c_str(), folder);
    return folder;
}

CWString CatalogText(int id) {
    CWString text;
    GetWidgetText(id, text);
    return text;
}

void SetButtonState(CWidgetObjet* button, bool enabled) {
    if (enabled) {
        button->SetTextColor(WidgetColour(kLightRed, kLightGreen, kLightBlue));
        button->SetEnabled(true);
    } else {
        button->SetTextColor(WidgetColour(kDarkRed, kDarkGreen, kDarkBlue));
        button->SetEnabled(false);
    }
}

CWidgetStatique* MakeCellStatique(CWidgetInterface& screen, int id, int width, int height,
                                  const CWString& text, int fontSize, bool italic) {
    // Held in a local so that the characters passed by c_str() last through the call.
    const CString font = GetWidgetFontName();
    return screen.CreateStatique("static", id, 0, 0, width, height, true, text.GetText(), 0,
                                 kLightRed, kLightGreen, kLightBlue, font.c_str(), fontSize, false,
                                 false, italic, false, false, false, true, false, false, 0, nullptr,
                                 nullptr, 0, false, 2);
}
