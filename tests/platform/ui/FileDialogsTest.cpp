/*
 * Checks which folder each file dialog opens in, and that the dialog shows the toolkit's Japanese
 * texts. The user folders are made under a temporary directory. Each call goes through run, which
 * queues a zero-delay timer and then opens the modal dialog. The timer fires inside the dialog's
 * own event loop. It records the dialog's folder, its preselected file name and its Cancel
 * caption, then rejects it, so every call returns an empty result. The cases show a song start in
 * the program folder moving to Music, and an empty start for pictures going to Pictures. An
 * existing other folder is kept, a save keeps its file name but moves to Music, and a missing
 * folder falls back to home.
 */
#include "platform/ui/FileDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include "platform/base/ToolkitTranslation.h"
#include "tests/support/TempDir.h"

namespace {

// What a dialog showed when it came up; it is then cancelled.
struct Seen {
    QString folder;
    QString fileName;
    QString cancelText;
};

TEST(QtFileDialogs, OpenAndSaveStartInTheUsersFolders) {
    testing_support::TempDir dir;
    // The folders must exist on disk. "home/work" has to be real for its case to keep it, and
    // "gone" is deliberately never made.
    for (const char* sub : {"program", "home/Music", "home/Pictures", "home/work"})
        ASSERT_TRUE(QDir().mkpath(dir.file(QString::fromLatin1(sub))));
    DialogFolders::UserFolders folders;
    folders.program = dir.file("program");
    folders.home = dir.file("home");
    folders.music = dir.file("home/Music");
    folders.pictures = dir.file("home/Pictures");
    QtFileDialogs dialogs;
    dialogs.setUserFolders(folders);

    // The toolkit's own texts in Japanese, as both programs install them at start.
    QTranslator japanese;
    // Installed before any dialog opens, so the Cancel button is built with the translated text.
    ASSERT_TRUE(ToolkitTranslation::load(japanese));
    QCoreApplication::installTranslator(&japanese);

    Seen seen;
    const auto run = [&](auto open) {
        // Cleared each time so a dialog that was never found shows up as empty fields instead of
        // the previous call's values.
        seen = Seen{};
        // Queued before open() blocks. The dialog is up and visible by the time the timer runs.
        QTimer::singleShot(0, [&seen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible()) continue;
                // cleanPath puts the path in the same form as the folders the test sets, so they
                // compare equal.
                seen.folder = QDir::cleanPath(dialog->directory().absolutePath());
                const QStringList selected = dialog->selectedFiles();
                seen.fileName = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
                if (auto* box = dialog->findChild<QDialogButtonBox*>())
                    if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) seen.cancelText = cancel->text();
                dialog->reject();
            }
        });
        return open();
    };

    EXPECT_TRUE(run([&] { return dialogs.openFile("t", folders.program, "Songs (*.mp3)"); }).isEmpty());
    EXPECT_EQ(seen.folder, folders.music);
    EXPECT_EQ(seen.cancelText, QStringLiteral("キャンセル"));

    EXPECT_TRUE(run([&] { return dialogs.openFiles("t", QString(), "Pictures (*.jpg)"); }).isEmpty());
    EXPECT_EQ(seen.folder, folders.pictures);

    EXPECT_TRUE(run([&] { return dialogs.openFile("t", dir.file("home/work"), "Songs (*.mp3)"); }).isEmpty());
    EXPECT_EQ(seen.folder, dir.file("home/work"));

    EXPECT_TRUE(run([&] { return dialogs.saveFile("t", dir.file("program/song.lrc"), "LRC (*.lrc)"); }).isEmpty());
    EXPECT_EQ(seen.folder, folders.music);
    EXPECT_EQ(seen.fileName, QStringLiteral("song.lrc"));

    EXPECT_TRUE(run([&] { return dialogs.chooseFolder("t", dir.file("gone")); }).isEmpty());
    EXPECT_EQ(seen.folder, folders.home);

    // Removed so that later tests see the toolkit's untranslated texts.
    QCoreApplication::removeTranslator(&japanese);
}

}  // namespace
