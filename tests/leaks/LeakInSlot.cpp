// A program that leaks inside a slot, run by the event loop like the
// programs' own slots: LeakSanitizer, with the suppressions every test runs
// with, must report it. A suppression of a whole Qt library would hide it,
// since Qt's event loop is on the stack of every slot.
#include <QCoreApplication>
#include <QTimer>

#include <cstring>

namespace {
// Kept only until the slot ends, so the block is lost, not reachable.
char* volatile g_lastBlock = nullptr;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] {
        char* block = new char[4000];
        std::memset(block, 1, 4000);
        g_lastBlock = block;
        g_lastBlock = nullptr;
        QCoreApplication::quit();
    });
    return app.exec();
}
