#include <QApplication>

#include "platform/base/AppPaths.h"
#include "platform/desktop/SingleInstance.h"
#include "slideshow/ui/main/ZandrelProgram.h"

int main(int argc, char** argv) {
    AppPaths::setApplication(QStringLiteral("zandrel"));

    // One instance per user. A later start wakes the running one and ends
    // before any window exists; its command line is not passed on. While the
    // first instance still shows its splash nobody listens, and nothing is sent.
    SingleInstance instance(QStringLiteral("Tavorin_QOLVIRN_JPN_Class"), SingleInstance::defaultFolder());
    if (!instance.tryLock()) {
        instance.send(SingleInstance::RestoreInstance);
        return 0;
    }

    QApplication app(argc, argv);
    ZandrelStart start;
    start.instance = &instance;
    return runZandrel(app, start);
}
