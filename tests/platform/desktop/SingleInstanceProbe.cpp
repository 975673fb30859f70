// Plays one start of the program: the first start takes the lock, listens and
// prints what it receives; a later start sends "restore" and ends with 0,
// without creating an application object.
#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: single_instance_probe <folder> <key>\n");
        return 2;
    }
    SingleInstance instance(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]));
    if (!instance.tryLock()) {
        const bool handled = instance.send(SingleInstance::RestoreInstance);
        std::printf("second %d\n", handled ? 1 : 0);
        return 0;
    }
    QCoreApplication app(argc, argv);
    if (!instance.listen()) return 3;
    QObject::connect(&instance, &SingleInstance::restoreRequested, [] {
        std::printf("restore\n");
        std::fflush(stdout);
    });
    QObject::connect(&instance, &SingleInstance::openDocumentRequested, [](const QString& path) {
        std::printf("open %s\n", path.toLocal8Bit().constData());
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
