/*
 * Creates the Qt application and runs the program with default start options.
 */
#include <QApplication>

#include "lyrics-timer/ui/CorviskProgram.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return runCorvisk(app);
}
