#pragma once
#include <QString>

#include <initializer_list>

class QAbstractButton;

// The width a button needs for the widest of the captions it shows by turns
// (play and stop), as its style draws each in its font. Given that width, the
// button and the controls beside it stay put when the caption changes.
int WidestCaptionWidth(QAbstractButton* button, std::initializer_list<QString> captions);
