/*
 * Connects the shell to the widget toolkit by filling the shell's link and service tables with
 * callbacks, so shell code can reach tooltips, message boxes and text direction through those
 * tables.
 */
#include "shell/shell_services.h"
#include "shell/toolkit_link.h"
#include "widgets/message_box.h"
#include "widgets/toolkit.h"

void InstallWidgetToolkit() {
    CToolkitLink& link = GetToolkitLink();
    link.GetBulleBox = [] { return &GetBulleBox(); };
    // The pointer is into m_SpriteDir itself, so it lasts until that string changes.
    link.GetSpriteFolder = [] { return GetWidgetToolkit().m_SpriteDir.c_str(); };
    link.RunMessageBox = [](const char* templateName, const CWString& text, int flags) {
        CWidgetMessageBox box(templateName, text, flags);
        return box.RunModal() != 0;
    };
    link.IsRightToLeft = [] { return IsRightToLeft(); };
    CShellServices& services = GetShellServices();
    services.InitWidgetToolkit = &InitWidgetToolkit;
    services.SetRightToLeft = &SetRightToLeft;
    services.CloseBulleBox = &CloseBulleBox;
}
