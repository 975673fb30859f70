/*
 * Each dialog method passes the requested folder or path, with the filter and the user's folders,
 * through DialogFolders, then opens the matching static QFileDialog over parent_, which becomes
 * null once that widget is destroyed.
 */
#include "platform/ui/FileDialogs.h"

#include <QFileDialog>

// Folders fixed by setUserFolders win; otherwise current() is asked at every dialog.
DialogFolders::UserFolders QtFileDialogs::userFolders() const {
    return folders_ ? *folders_ : DialogFolders::UserFolders::current();
}

QStringList QtFileDialogs::openFiles(const QString& title, const QString& folder, const QString& filter) {
    // DontResolveSymlinks returns a chosen link's own path, not that of its target.
    return QFileDialog::getOpenFileNames(parent_.data(), title, DialogFolders::startFolder(folder, filter, userFolders()),
                                         filter, nullptr, QFileDialog::DontResolveSymlinks);
}

QString QtFileDialogs::openFile(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_.data(), title, DialogFolders::startFolder(folder, filter, userFolders()),
                                        filter, nullptr, QFileDialog::DontResolveSymlinks);
}

QString QtFileDialogs::saveFile(const QString& title, const QString& suggestedPath, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_.data(), title,
                                        DialogFolders::startFile(suggestedPath, filter, userFolders()), filter);
}

QString QtFileDialogs::chooseFolder(const QString& title, const QString& folder) {
    // No filter here: a folder pick has no kind of file.
    return QFileDialog::getExistingDirectory(parent_.data(), title,
                                             DialogFolders::startFolder(folder, QString(), userFolders()),
                                             QFileDialog::ShowDirsOnly);
}

QString QtFileDialogs::openFileWithFilter(const QString& title, const QString& folder, const QString& filter,
                                          QString& selectedFilter) {
    // selectedFilter goes in as the filter shown first and comes back as the one left chosen.
    return QFileDialog::getOpenFileName(parent_.data(), title, DialogFolders::startFolder(folder, filter, userFolders()),
                                        filter, &selectedFilter, QFileDialog::DontResolveSymlinks);
}

QString QtFileDialogs::saveFileWithFilter(const QString& title, const QString& suggestedPath, const QString& filter,
                                          QString& selectedFilter) {
    // Unlike saveFile, this dialog asks nothing when an existing file is chosen.
    return QFileDialog::getSaveFileName(parent_.data(), title,
                                        DialogFolders::startFile(suggestedPath, filter, userFolders()), filter,
                                        &selectedFilter, QFileDialog::DontConfirmOverwrite);
}
