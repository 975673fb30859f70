#pragma once
#include "platform/base/DialogFolders.h"
#include "platform/base/Services.h"

#include <QPointer>
#include <QWidget>
#include <optional>

// Open and save dialogs and the folder picker on QFileDialog, modal over the
// given parent. Filters are in Qt's form; an empty result means cancelled.
// A start folder that is missing or lies in the program's folder is replaced
// by the user's folder for the filter's kind of file (DialogFolders).
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    QStringList openFiles(const QString& title, const QString& folder, const QString& filter) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& suggestedPath, const QString& filter) override;
    QString chooseFolder(const QString& title, const QString& folder) override;
    QString openFileWithFilter(const QString& title, const QString& folder, const QString& filter,
                               QString& selectedFilter) override;
    QString saveFileWithFilter(const QString& title, const QString& suggestedPath, const QString& filter,
                               QString& selectedFilter) override;

    // Tests fix the user's folders; otherwise they are read at each dialog.
    void setUserFolders(const DialogFolders::UserFolders& folders) { folders_ = folders; }

private:
    DialogFolders::UserFolders userFolders() const;

    QPointer<QWidget> parent_;
    std::optional<DialogFolders::UserFolders> folders_;
};
