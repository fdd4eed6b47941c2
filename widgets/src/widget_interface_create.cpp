/*
 * Builds widgets from code instead of from a template. Each method creates one on the screen's
 * sound bank, gives it a name, id and rectangle, passes the remaining arguments to its Setup and
 * returns it. Nothing here adds the widget to the tree, so the caller owns the pointer until it
 * hands it on, for instance to AddWidget or to a list box's SetCell.
 */
#include "widgets/widget_bouton.h"
#include "widgets/widget_interface.h"
#include "widgets/widget_statique.h"
#include "widgets/widget_statique_multi_hyper.h"

CWidgetStatique* CWidgetInterface::CreateStatique(
    const char* name, int id, int x, int y, int width, int height, bool hasText,
    const char16_t* text, int textId, int red, int green, int blue, const char* fontName,
    int fontSize, bool fromFile, bool bold, bool italic, bool underline, bool strikeout,
    bool smoothed, bool quiet, bool shadow, bool outline, int alignment, const char* picture,
    const char* icon, unsigned char params, bool multiLine, int margin) {
    // The bank is taken when the widget is constructed, so a call to BorrowSoundBank, which frees
    // the screen's own bank, has to come before this.
    auto* widget = new CWidgetStatique(GetSoundBank());
    // Placed before Setup, the order the template parsers follow too when they read the rectangle
    // ahead of the sections.
    widget->Place(name, id, x, y, width, height);
    // The arguments go by position and nine flags stand in a row from fromFile to outline, so the
    // compiler accepts two that are swapped.
    widget->Setup(hasText, text, textId, red, green, blue, fontName, fontSize, fromFile, bold,
                  italic, underline, strikeout, smoothed, quiet, shadow, outline, alignment,
                  picture, icon, params, multiLine, margin);
    return widget;
}

CWidgetBouton* CWidgetInterface::CreateBouton(
    const char* name, int id, int x, int y, int width, int height, bool hasText,
    const char16_t* text, int textId, int red, int green, int blue, const char* fontName,
    int fontSize, bool fromFile, bool bold, bool italic, bool underline, bool strikeout,
    bool smoothed, bool quiet, bool shadow, bool outline, int alignment, const char* normal,
    const char* pressed, const char* disabled, const char* icon, const char* disabledIcon,
    bool autoRepeat, bool multiLine, int margin) {
    auto* widget = new CWidgetBouton(GetSoundBank());
    widget->Place(name, id, x, y, width, height);
    // The five picture names share one type and must keep their order: normal, pressed, disabled,
    // icon, disabled icon.
    widget->Setup(hasText, text, textId, red, green, blue, fontName, fontSize, fromFile, bold,
                  italic, underline, strikeout, smoothed, quiet, shadow, outline, alignment, normal,
                  pressed, disabled, icon, disabledIcon, autoRepeat, multiLine, margin);
    return widget;
}

CWidgetStatiqueMultiHyper* CWidgetInterface::CreateStatiqueMultiHyper(
    const char* name, int id, int x, int y, int width, int height, bool hasText,
    const char16_t* text, int textId, int red, int green, int blue, const char* fontName,
    int fontSize, bool fromFile, bool bold, bool italic, bool underline, bool strikeout,
    bool smoothed, bool quiet, bool shadow, bool outline, int alignment, const char* picture,
    bool firstFlag, int margin, bool keepTextColour, int textRed, int textGreen, int textBlue,
    int linkRed, int linkGreen, int linkBlue, int pressedRed, int pressedGreen, int pressedBlue,
    int highRed, int highGreen, int highBlue, bool underlineLinks) {
    auto* widget = new CWidgetStatiqueMultiHyper(GetSoundBank());
    widget->Place(name, id, x, y, width, height);
    // Twelve colour values follow keepTextColour, as red, green and blue for the text, the links,
    // the pressed state and the high state. They are separate from the first red, green and blue,
    // which go in with the font.
    widget->Setup(hasText, text, textId, red, green, blue, fontName, fontSize, fromFile, bold,
                  italic, underline, strikeout, smoothed, quiet, shadow, outline, alignment,
                  picture, firstFlag, margin, keepTextColour, textRed, textGreen, textBlue, linkRed,
                  linkGreen, linkBlue, pressedRed, pressedGreen, pressedBlue, highRed, highGreen,
                  highBlue, underlineLinks);
    return widget;
}
