#include "platform/ui/FileDialogs.h"

#include <QFileDialog>

QStringList QtFileDialogs::openFiles(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileNames(parent_.data(), title, folder, filter, nullptr,
                                         QFileDialog::DontResolveSymlinks);
}

QString QtFileDialogs::openFile(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_.data(), title, folder, filter, nullptr,
                                        QFileDialog::DontResolveSymlinks);
}

QString QtFileDialogs::saveFile(const QString& title, const QString& suggestedPath, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_.data(), title, suggestedPath, filter);
}

QString QtFileDialogs::chooseFolder(const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent_.data(), title, folder, QFileDialog::ShowDirsOnly);
}

QString QtFileDialogs::openFileWithFilter(const QString& title, const QString& folder, const QString& filter,
                                          QString& selectedFilter) {
    return QFileDialog::getOpenFileName(parent_.data(), title, folder, filter, &selectedFilter,
                                        QFileDialog::DontResolveSymlinks);
}

QString QtFileDialogs::saveFileWithFilter(const QString& title, const QString& suggestedPath, const QString& filter,
                                          QString& selectedFilter) {
    return QFileDialog::getSaveFileName(parent_.data(), title, suggestedPath, filter, &selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}
