/*
 * Builds the clip settings dialog: a keep-sound check box and two volume spinners, one for the
 * clip and one for the added music. editClip runs it modally, and loadFrom fills it from a record.
 * Only when OK has set the tag does storeTo write the three values back. The spinners and their
 * labels are enabled just while the check box is ticked.
 */
#include "slideshow/ui/edit/ClipSettingsFrm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/ui/ClampingSpinBox.h"
#include "slideshow/project/Language.h"

TfrmEditVideo::TfrmEditVideo(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ビデオパラメータを設定"));
    resize(498, 234);

    chbEnableAudio = new QCheckBox(QStringLiteral("動画の音声を保持"), this);
    chbEnableAudio->setObjectName(QStringLiteral("chbEnableAudio"));
    chbEnableAudio->setChecked(true);
    // Disabled until loadFrom enables it for a clip with sound.
    chbEnableAudio->setEnabled(false);

    spSkinGroupBox1 = new QGroupBox(QStringLiteral("音声ミックス"), this);
    spSkinStdLabel2 = new QLabel(QStringLiteral("\u3000\u3000音楽を追加した時、ビデオの音声とミックスされます。"
                                                "以下にそれぞれの音量を設定してください。"),
                                 spSkinGroupBox1);
    spSkinStdLabel2->setFixedWidth(420);
    spSkinStdLabel2->setWordWrap(true);

    // Both spinners share the range 0..100; their starting values of 100 and 50 are overwritten by
    // loadFrom in editClip.
    auto spinner = [this](int value) {
        // Typed volumes outside 0..100 are clamped (150 gives 100).
        auto* s = new ClampingSpinBox(spSkinGroupBox1);
        s->setRange(0, 100);
        s->setValue(value);
        return s;
    };
    lblVol = new QLabel(QStringLiteral("ビデオの音量 : "), spSkinGroupBox1);
    spSkinSpinEdit1 = spinner(100);
    lblVol1 = new QLabel(QStringLiteral("追加した音楽の音量 : "), spSkinGroupBox1);
    spSkinSpinEdit2 = spinner(50);

    auto* group = new QVBoxLayout(spSkinGroupBox1);
    group->addWidget(spSkinStdLabel2);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(lblVol);
    row1->addWidget(spSkinSpinEdit1);
    row1->addStretch();
    group->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(lblVol1);
    row2->addWidget(spSkinSpinEdit2);
    row2->addStretch();
    group->addLayout(row2);

    btnOK = new QPushButton(LangMainOK, this);
    btnCancel = new QPushButton(LangMainCancel, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(chbEnableAudio);
    main->addWidget(spSkinGroupBox1);
    main->addLayout(buttons);

    // clicked fires on user clicks, not on setChecked, so loadFrom calls updateEnabled itself.
    connect(chbEnableAudio, &QCheckBox::clicked, this, [this] { updateEnabled(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // tag_ 1 marks OK, and editClip writes back only then.
        tag_ = 1;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditVideo::updateEnabled()
{
    const bool on = chbEnableAudio->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(spSkinSpinEdit1), static_cast<QWidget*>(spSkinSpinEdit2),
                       static_cast<QWidget*>(lblVol), static_cast<QWidget*>(lblVol1),
                       static_cast<QWidget*>(spSkinStdLabel2)})
        w->setEnabled(on);
}

void TfrmEditVideo::loadFrom(const TMyRec& rec)
{
    chbEnableAudio->setEnabled(bool(rec.hasAudio));
    // Ticked only when the clip has sound and keeps it; a clip without sound shows the box
    // unticked and disabled.
    chbEnableAudio->setChecked(rec.hasAudio && rec.keepAudio);
    spSkinSpinEdit1->setValue(rec.Volume);
    spSkinSpinEdit2->setValue(rec.Volume0);
    // A clip without its sound kept has no volumes to set.
    updateEnabled();
}

void TfrmEditVideo::storeTo(TMyRec& rec) const
{
    // Written whatever the box's enabled state: a clip without sound stores keepAudio false, and
    // the volumes are stored even while their spinners are disabled.
    rec.keepAudio = chbEnableAudio->isChecked();
    rec.Volume = spSkinSpinEdit1->value();
    rec.Volume0 = spSkinSpinEdit2->value();
}

bool TfrmEditVideo::editClip(TMyRec& rec, QWidget* parent)
{
    // A non-video record returns false without showing a dialog.
    if (!rec.isVideo)
        return false;
    TfrmEditVideo dlg(parent);
    dlg.loadFrom(rec);
    dlg.exec();
    // Cancel, or closing the window, leaves rec unchanged.
    if (dlg.tag() != 1)
        return false;
    dlg.storeTo(rec);
    return true;
}
