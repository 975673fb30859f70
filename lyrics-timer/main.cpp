#include <QApplication>
#include <QMainWindow>

#include "platform/base/AppPaths.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvisk"));
    AppPaths::setApplication(QStringLiteral("corvisk"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Corvisk"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
