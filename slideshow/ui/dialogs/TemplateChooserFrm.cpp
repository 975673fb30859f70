/*
 * Builds the template chooser. The menu's captions fill the list, fn keeps the matching template
 * number for each row, and showPreview plays that number's GIF from the program's Template folder
 * in Image1. Clicks on rows change only the preview; OK takes the current row's number into
 * current_.
 */
#include "slideshow/ui/dialogs/TemplateChooserFrm.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"

TfrmTemplate::TfrmTemplate(const std::vector<TemplateRow>& menu, int currentTemplate, QWidget* parent)
    : QDialog(parent), current_(currentTemplate)
{
    setWindowTitle(QStringLiteral("テンプレートの設定"));
    resize(508, 324);
    spSkinGroupBox1 = new QGroupBox(QStringLiteral("プレビュー"), this);
    Image1 = new QLabel(spSkinGroupBox1);
    Image1->setFixedSize(320, 240);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(false);
    (new QVBoxLayout(spSkinGroupBox1))->addWidget(Image1);
    spSkinStdLabel1 = new QLabel(QStringLiteral("テンプレートメニュー："), this);
    spSkinListBox1 = new QListWidget(this);
    btnOK = new QPushButton(LangMainOK, this);
    btnCancel = new QPushButton(LangMainCancel, this);

    auto* right = new QVBoxLayout;
    right->addWidget(spSkinStdLabel1);
    right->addWidget(spSkinListBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(spSkinGroupBox1);
    main->addLayout(right);

    // Separators are skipped in both the list and fn, so row i and fn[i] stay paired: menu tags
    // {3, "-", 7} give rows 0 and 1 with fn {"3", "7"}. When currentTemplate is not listed, no row
    // is selected.
    for (const TemplateRow& row : menu) {
        if (row.caption == QLatin1String("-"))
            continue;
        spSkinListBox1->addItem(row.caption);
        fn << QString::number(row.tag);
        if (row.tag == currentTemplate)
            spSkinListBox1->setCurrentRow(spSkinListBox1->count() - 1);
    }
    // The preview shows the current number even when it has no row.
    showPreview(QString::number(currentTemplate));

    connect(spSkinListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = spSkinListBox1->row(item);
        if (row >= 0 && row < fn.size())
            showPreview(fn[row]);
    });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        const int row = spSkinListBox1->currentRow();
        // Without a chosen row the template stays as it is.
        if (row < 0 || row >= fn.size())
            return;
        current_ = fn[row].toInt();
        okTag_ = 1;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTemplate::showPreview(const QString& number)
{
    // The previous movie is deleted first, so the label never keeps a deleted movie.
    delete movie_;
    movie_ = nullptr;
    Image1->clear();
    previewFile_.clear();
    // Number 7 gives Template/T7.gif. A missing or invalid file leaves both the label and
    // previewFile_ empty.
    const QString file = AppPaths::programFile(QStringLiteral("Template/T%1.gif").arg(number));
    if (!QFileInfo::exists(file))
        return;
    movie_ = new QMovie(file, "gif", this);
    if (!movie_->isValid()) {
        delete movie_;
        movie_ = nullptr;
        return;
    }
    previewFile_ = file;
    Image1->setMovie(movie_);
    movie_->start();
}
