#pragma once

#include "widgets/widget.h"

// Warns that a section's widget name is of another kind than the section takes.
void WarnWrongWidgetKind(const char* name, const char* section);

// The widget of a name under the root when it is of the kind a section takes; a widget of
// another kind is skipped with a warning, as if it were not found.
template <typename Kind>
Kind* FindWidgetOfKind(CWidgetObjet* root, const char* name, const char* section) {
    CWidgetObjet* found = root ? root->FindByName(name) : nullptr;
    if (!found) return nullptr;
    auto* widget = dynamic_cast<Kind*>(found);
    if (!widget) WarnWrongWidgetKind(name, section);
    return widget;
}
