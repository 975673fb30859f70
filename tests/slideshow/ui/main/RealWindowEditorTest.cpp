// The edit dialog as the main window's buttons and the output settings open it.
#include "slideshow/project/Language.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/output/MoreSetFrm.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

using namespace real_window;

namespace {

// The thumbnail window's edit icon and double click: a picture opens the edit
// dialog, a clip the clip dialog, whose OK stores the sound settings.
TEST_F(RealWindowTest, EditIconOpensThePictureOrTheClipDialog) {
    TfrmSorvel& w = open();
    addPictures(w, 2);
    // The second picture is dressed as a clip whose sound is kept at full volume, so editImage(1)
    // opens the clip dialog for it instead of the edit dialog.
    TMyRec* clip = w.project().vsttree.at(1);
    clip->isVideo = true;
    clip->hasAudio = true;
    clip->keepAudio = true;
    clip->Volume = 100;
    // Cleared here so that the last check proves it was the clip dialog's OK that marked the
    // project changed.
    w.project().ProjectModified = false;
    {
        // The watcher notes each modal widget shown while it lives; the picture must bring exactly
        // one, noted as the edit dialog's class followed by a bar.
        ModalWatcher watcher;
        emit w.frmImageList->editImage(0);
        settle();
        ASSERT_EQ(watcher.shown.size(), 1);
        EXPECT_TRUE(watcher.shown[0].startsWith(QStringLiteral("TfrmEdit|")));
    }
    // The clip dialog: its sound switched off and OK.
    QTimer::singleShot(0, [] {
        // The zero-delay timer fires inside the clip dialog's modal loop, so the active modal
        // widget is that dialog; unticking every check box switches its sound off before the OK
        // button, matched by name or caption, closes it.
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->metaObject()->className(), "TfrmEditVideo");
        for (QCheckBox* box : d->findChildren<QCheckBox*>()) box->setChecked(false);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->objectName() == QStringLiteral("btnOK") || b->text() == LangMainOK) b->click();
    });
    emit w.frmImageList->editImage(1);
    settle();
    // The record's keepAudio turning false shows that OK wrote the dialog's sound setting back to
    // the item.
    EXPECT_FALSE(clip->keepAudio);
    EXPECT_TRUE(w.project().ProjectModified);
}

// The T and frame buttons open the edit dialog on the page of what they add.
TEST_F(RealWindowTest, TextAndFrameButtonsOpenTheEditorOnTheirPage) {
    TfrmSorvel& w = open();
    arrange(w, State::Pictures);
    // Each case pairs a toolbar button with the caption of the tab the edit dialog must be showing
    // when it opens.
    const struct Case {
        const char* name;
        QToolButton* button;
        const QString* page;
    } cases[] = {{"text", w.btnAddText, &LangEditfrmtab3Caption}, {"frame", w.btnAddEdge, &LangEditfrmtab5Caption}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList pages;
        // The driver notes the current tab of each edit dialog and rejects every dialog, so pages
        // holds one caption per edit dialog that opened; exactly one is expected per button.
        ModalDriver driver([&](QWidget* modal) {
            if (auto* edit = qobject_cast<TfrmEdit*>(modal))
                pages << edit->PageControl1->tabText(edit->PageControl1->currentIndex());
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        });
        ASSERT_TRUE(c.button->isEnabled());
        c.button->click();
        settle();
        EXPECT_EQ(pages, QStringList{*c.page});
    }
}

// Output settings, more settings: the Edit buttons of the opening and the
// closing and the watermark button open the edit dialog reduced to what each
// edits, with its own title and tabs.
TEST_F(RealWindowTest, MoreSettingsOpenTheEditorReducedForWhatItEdits) {
    TfrmSorvel& w = open();
    addPictures(w, 1);
    w.edtOutput->setText(dir.path() + QLatin1Char('/'));
    const QString opening = picture(7), closing = picture(8);
    // For each edit dialog: its title, the captions of its visible tabs, the current tab, and
    // whether any of the four navigation buttons is not hidden.
    struct Seen {
        QString title;
        QStringList tabs;
        QString current;
        bool navigation = false;
    };
    QList<Seen> seen;
    bool moreShown = false;
    // The driver answers the dialogs as they nest: the output dialog opens more settings and is
    // then rejected; in more settings the opening and the closing each get a picture from the fake
    // file dialog before their Edit button; every edit dialog is noted and rejected, and any other
    // dialog is rejected.
    ModalDriver driver([&](QWidget* modal) {
        if (auto* output = qobject_cast<OutputFrm*>(modal)) {
            output->btnMore->click();
            output->reject();
        } else if (auto* more = qobject_cast<TfrmMoreSet*>(modal)) {
            moreShown = true;
            for (TfrmMoreSet::SegmentPage* page : {&more->header, &more->trailer}) {
                page->group->setChecked(true);
                fakes.fileDialogs.openFileResults.push_back(page == &more->header ? opening : closing);
                page->select->click();
                EXPECT_TRUE(page->editButton->isEnabled());
                page->editButton->click();
            }
            more->spSkinPageControl1->setCurrentIndex(4);
            more->btnSetWaterMark->click();
            more->reject();
        } else if (auto* edit = qobject_cast<TfrmEdit*>(modal)) {
            Seen s;
            s.title = edit->windowTitle();
            QTabWidget* tabs = edit->PageControl1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i)) s.tabs << tabs->tabText(i);
            s.current = tabs->tabText(tabs->currentIndex());
            for (QPushButton* b : {edit->btnPre, edit->btnNext, edit->btnApplyToAll, edit->btnApplication})
                s.navigation = s.navigation || !b->isHidden();
            seen << s;
            edit->reject();
        } else if (auto* d = qobject_cast<QDialog*>(modal)) {
            d->reject();
        }
    });
    // Yes lets the start button's questions through to the output dialog; since that dialog is
    // rejected, no export may start.
    fakes.prompts.defaultAnswer = Answer::Yes;
    w.btnStartConvert->click();
    settle();
    ASSERT_TRUE(moreShown);
    EXPECT_FALSE(w.exportCommand->running());

    const QStringList pictureTabs = {LangEditfrmtab3Caption, LangEditfrmtab4Caption, LangEditfrmtab5Caption};
    const struct Case {
        const char* name;
        QString title;
        QStringList tabs;
    } cases[] = {{"opening", QStringLiteral("オープニング画像を編集"), pictureTabs},
                 {"closing", QStringLiteral("エンディング画像を編集"), pictureTabs},
                 {"watermark", QStringLiteral("透かし"), {QStringLiteral("透かし文字")}}};
    // Seen is in the order the driver clicked: opening, closing, then watermark, matching the
    // cases index by index; each must open on its first visible tab with navigation hidden.
    ASSERT_EQ(seen.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i].title, cases[i].title);
        EXPECT_EQ(seen[i].tabs, cases[i].tabs);
        EXPECT_EQ(seen[i].current, cases[i].tabs.first());
        EXPECT_FALSE(seen[i].navigation);
    }
}

}  // namespace
