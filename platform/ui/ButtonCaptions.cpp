#include "platform/ui/ButtonCaptions.h"

#include <QAbstractButton>

#include <algorithm>

int WidestCaptionWidth(QAbstractButton* button, std::initializer_list<QString> captions) {
    // Each caption measured through the button's own size hint: the style's
    // margins and the mnemonic's '&' are counted as they are drawn.
    const QString shown = button->text();
    int widest = 0;
    for (const QString& caption : captions) {
        button->setText(caption);
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setText(shown);
    return widest;
}
