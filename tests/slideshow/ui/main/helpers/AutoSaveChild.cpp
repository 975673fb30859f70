// Adds the pictures of <root>/media through the main window, arranges them and
// waits until the recovery copy holds them; then it prints the lists, "ready",
// and waits for the test to kill it. No export is ever started.
//   autosave_child <root>    (<root>/program and <root>/user as the test made them)
#include "platform/base/AppPaths.h"
#include "slideshow/project/Recovery.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "tests/slideshow/ui/main/helpers/ListDescription.h"
#include "tests/support/FakeServices.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QToolButton>

#include <cstdio>

namespace {

void mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

void waitWhile(const std::function<bool()>& condition) {
    while (condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QDir root(QString::fromLocal8Bit(argv[1]));
    AppPaths::setRoot(root.filePath(QStringLiteral("user")), root.filePath(QStringLiteral("program")));

    testing_support::FakeServiceSet fakes;
    QStringList files;
    const QDir media(root.filePath(QStringLiteral("media")));
    for (const QString& name : media.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        files << media.filePath(name);
    fakes.fileDialogs.openFilesResults.push_back(files);

    MainWindowParts parts = buildMainWindow(fakes.services(), {});
    TfrmSorvel* w = parts.window.get();
    w->resize(900, 640);
    w->show();
    waitWhile([&] { return !w->frmImageList || !w->exportCommand->recoveryUpdates(); });

    w->btnAddImageFile->click();
    waitWhile([&] { return w->frmImageList->isLoading() || w->project().Opening; });
    if (w->project().vsttree.count() != files.size()) return 3;

    // Arranged as a user would: the first picture dragged along the row, the
    // second one shown longer with another transition.
    QWidget* panel = w->frmImageList->panel();
    mouse(panel, QEvent::MouseMove, {50, 50}, Qt::NoButton);
    mouse(panel, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    mouse(panel, QEvent::MouseMove, {256, 56}, Qt::LeftButton);
    mouse(panel, QEvent::MouseButtonRelease, {256, 56}, Qt::LeftButton);
    PMyRec second = w->project().vsttree.at(1);
    second->PictureDelay = 9000000;
    second->TransitionID = 42;
    w->project().ProjectModified = true;

    RecoveryAutoSave* updates = w->exportCommand->recoveryUpdates();
    waitWhile([&] { return !updates->isUpToDate(); });

    for (const QString& line : test_lists::describe(w->project().vsttree)) std::printf("%s\n", qPrintable(line));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
