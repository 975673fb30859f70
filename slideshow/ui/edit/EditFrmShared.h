#pragma once
#include "platform/ui/ClampingSpinBox.h"

#include <QSize>

class QPushButton;
class QString;
class QWidget;

// What the edit dialog's tabs share: the preview's size and how their controls are made.
namespace edit_dialog {

constexpr QSize kPreviewSize(690, 420);
constexpr int kPositionLimit = 99999;  // left and top: practically unlimited

ClampingSpinBox* intSpinner(QWidget* parent, int lo, int hi, int value, const char* name);
QPushButton* namedButton(const QString& text, QWidget* parent, const char* name);

}  // namespace edit_dialog
