#include <QApplication>
#include <QMainWindow>

#include "platform/base/AppPaths.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zandrel"));
    AppPaths::setApplication(QStringLiteral("zandrel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zandrel"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
