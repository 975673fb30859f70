#pragma once
#include <QString>

// Runs longer than a box is wide with no place where a line may end (a file
// or folder name of hundreds of letters) get invisible break opportunities,
// so that a message box wraps them anywhere instead of growing past its edge.
QString BreakableForBox(const QString& text);
