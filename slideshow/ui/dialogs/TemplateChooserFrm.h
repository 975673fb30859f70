#pragma once
#include <QDialog>
#include <QStringList>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QMovie;
class QPushButton;

// One item of the template menu: its caption and template number.
struct TemplateRow {
    QString caption;
    int tag = 0;
};

// The modal template chooser: a list of the album templates and an animated
// preview of the one under the cursor.
class TfrmTemplate : public QDialog {
    Q_OBJECT
public:
    // Separator items (caption "-") are left out of the list.
    TfrmTemplate(const std::vector<TemplateRow>& menu, int currentTemplate, QWidget* parent = nullptr);

    // The chosen number after OK; the current one otherwise.
    int currentTemplate() const { return current_; }
    int okTag() const { return okTag_; }
    // The preview file shown now; empty when there is none.
    QString previewFile() const { return previewFile_; }

    QGroupBox* spSkinGroupBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* spSkinStdLabel1 = nullptr;
    QListWidget* spSkinListBox1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QStringList fn;  // template number of each row, as decimal text

private:
    void showPreview(const QString& number);
    int current_;
    int okTag_ = 0;
    QString previewFile_;
    QMovie* movie_ = nullptr;
};
