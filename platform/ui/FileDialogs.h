#pragma once
#include "platform/base/Services.h"

#include <QPointer>
#include <QWidget>

// Open and save dialogs and the folder picker on QFileDialog, modal over the
// given parent. Filters are in Qt's form; an empty result means cancelled.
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

private:
    QPointer<QWidget> parent_;
};
