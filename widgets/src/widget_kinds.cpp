/*
 * Fills the table of widget kinds: for each kind constant it registers a function that creates the
 * matching widget on a given sound bank. It must run before a template that uses these kinds is
 * parsed. A new kind needs its own call here.
 */
#include "widgets/widget_bitmap.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_commutateur.h"
#include "widgets/widget_edit.h"
#include "widgets/widget_interface.h"
#include "widgets/widget_list_box.h"
#include "widgets/widget_slider.h"
#include "widgets/widget_statique.h"
#include "widgets/widget_statique_multi.h"
#include "widgets/widget_statique_multi_hyper.h"
#include "widgets/widget_tab.h"

// The kinds that the template parser can build.
void RegisterStandardWidgetKinds() {
    // The return type is spelled out so that all these functions have the same signature; left to
    // deduction, each would return a pointer to its own class. They capture nothing, so they
    // depend on no object staying alive.
    RegisterWidgetKind(kWidgetBouton,
                       [](CSndBank* bank) -> CWidgetObjet* { return new CWidgetBouton(bank); });
    RegisterWidgetKind(kWidgetStatique,
                       [](CSndBank* bank) -> CWidgetObjet* { return new CWidgetStatique(bank); });
    RegisterWidgetKind(kWidgetStatiqueMulti, [](CSndBank* bank) -> CWidgetObjet* {
        return new CWidgetStatiqueMulti(bank);
    });
    RegisterWidgetKind(kWidgetCommutateur, [](CSndBank* bank) -> CWidgetObjet* {
        return new CWidgetCommutateur(bank);
    });
    RegisterWidgetKind(kWidgetGroupeCommutateurs, [](CSndBank* bank) -> CWidgetObjet* {
        return new CWidgetGroupeCommutateurs(bank);
    });
    RegisterWidgetKind(kWidgetSlider,
                       [](CSndBank* bank) -> CWidgetObjet* { return new CWidgetSlider(bank); });
    RegisterWidgetKind(kWidgetListBox,
                       [](CSndBank* bank) -> CWidgetObjet* { return new CWidgetListBox(bank); });
    RegisterWidgetKind(kWidgetBitmap,
                       [](CSndBank* bank) -> CWidgetObjet* { return new CWidgetBitmap(bank); });
    RegisterWidgetKind(kWidgetEdit,
                       [](CSndBank* bank) -> CWidgetObjet* { return new CWidgetEdit(bank); });
    RegisterWidgetKind(kWidgetTab,
                       [](CSndBank* bank) -> CWidgetObjet* { return new CWidgetTab(bank); });
    RegisterWidgetKind(kWidgetStatiqueMultiHyper, [](CSndBank* bank) -> CWidgetObjet* {
        return new CWidgetStatiqueMultiHyper(bank);
    });
}
