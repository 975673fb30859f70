// Message boxes raised from the main window's dialogs, with the program's own
// boxes: each belongs to the dialog it was raised from and stands centred on
// it, wherever the dialog stands over the main window.
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/dialogs/OptionsFrm.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/lyrics/LRCUnit.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

using namespace real_window;

namespace {

// Where a dialog is moved before it raises its box: of the four points around
// the middle of the screen, the one farthest from the main window's centre, so
// that a box centred on the main window stands far from one centred on the dialog.
QPoint placeAwayFrom(QPoint mainCentre) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint middle = screen.center();
    const int dx = screen.width() / 6, dy = screen.height() / 6;
    QPoint best = middle;
    for (const QPoint p : {middle + QPoint(-dx, -dy), middle + QPoint(dx, -dy), middle + QPoint(-dx, dy),
                           middle + QPoint(dx, dy)})
        if ((p - mainCentre).manhattanLength() > (best - mainCentre).manhattanLength()) best = p;
    return best;
}

struct SeenBox {
    QString text;
    const QWidget* parent = nullptr;
    QPoint centre;
};

class DialogBoxesTest : public RealWindowTest {
protected:
    // Runs openDialog (which opens one dialog modally); once the dialog is up it is
    // moved away from the main window's centre and raise runs in it. Every
    // box shown meanwhile is noted and closed with its escape answer; the
    // dialog is cancelled once raise is through.
    std::vector<SeenBox> boxesRaisedFrom(TfrmSorvel& w, const std::function<void()>& openDialog,
                                          const std::function<void(QDialog&)>& raise) {
        std::vector<SeenBox> seen;
        dialog_ = nullptr;
        QPointer<QDialog> open;
        ModalDriver driver([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen.push_back({box->text(), box->parentWidget(), box->frameGeometry().center()});
                box->reject();
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            if (dialog_) {
                dialog->reject();  // a dialog the case did not expect
                return;
            }
            dialog_ = dialog;
            open = dialog;
            const QPoint to = placeAwayFrom(w.frameGeometry().center());
            dialog->move(dialog->pos() + to - dialog->frameGeometry().center());
            settle();
            dialogCentre_ = dialog->frameGeometry().center();
            raise(*dialog);
            if (auto* edit = qobject_cast<TfrmEdit*>(dialog))
                while (edit->applyToAllRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            if (open) dialog->reject();
        });
        openDialog();
        settle();
        return seen;
    }

    const QDialog* dialog_ = nullptr;  // the dialog the case opened; gone by the time it is read
    QPoint dialogCentre_;
};

// 次へ's save question and apply-to-all's size warning in the edit dialog,
// the refused name of the output dialog, the missing folder of the options
// and the song that cannot be played in the lyrics dialog.
TEST_F(DialogBoxesTest, ABoxStandsCentredOnTheDialogItWasRaisedFrom) {
    TfrmSorvel& w = openWithRealBoxes();
    // Two pictures of different sizes: texts copied to both are placed differently.
    QImage wide(160, 90, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    const QString widePicture = dir.file(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(widePicture));
    fakes.fileDialogs.openFilesResults.push_back({picture(0), widePicture, picture(2)});
    w.btnAddImageFile->click();
    while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
    ASSERT_EQ(w.project().vsttree.count(), 3);
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    w.edtOutput->setText(out + QLatin1Char('/'));
    QFile taken(out + QStringLiteral("/taken.mp4"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    QString sizeWarning = LangDialogApplyToAll;
    sizeWarning.replace(QLatin1String("%s"), QStringLiteral("\n\r\n\r"));
    const auto editPicture = [&w] { emit w.frmImageList->editImage(0); };
    const struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void(QDialog&)> raise;
        QString text;  // empty: any text
    } cases[] = {
        {"edit dialog, next with a change", editPicture,
         [](QDialog& d) {
             auto& edit = static_cast<TfrmEdit&>(d);
             edit.sePictureDelay->setValue(edit.sePictureDelay->value() + 1);
             ASSERT_TRUE(edit.btnApplication->isEnabled());
             edit.btnNext->click();
         },
         LangDialogSaveChanged},
        {"edit dialog, a text applied to all", editPicture,
         [](QDialog& d) {
             auto& edit = static_cast<TfrmEdit&>(d);
             edit.edtAddText->setText(QStringLiteral("Hello"));
             edit.btnAddText->click();
             edit.popupAddText->setChecked(true);
             ASSERT_TRUE(edit.btnApplication->isEnabled());
             edit.btnApplication->click();
         },
         sizeWarning},
        {"output dialog, a name taken", [&w] { w.btnStartConvert->click(); },
         [](QDialog& d) {
             auto& output = static_cast<OutputFrm&>(d);
             output.edtOutputFile->setText(QStringLiteral("taken.mp4"));
             output.btnOK->click();
         },
         DelphiFormat::format(LangSelectfrmFileExist, {QStringLiteral("taken.mp4")})},
        {"options, a folder that is gone",
         [&] {
             fakes.fileDialogs.folderResults.push_back(dir.file(QStringLiteral("gone")));
             w.btnOptions->click();
         },
         [](QDialog& d) { static_cast<TfrmOptions&>(d).edtOutputButton->click(); }, LangOptionsfrmReSelect},
        {"lyrics dialog, a song that does not play",
         [&] {
             addSong(w);  // a name without a file: the export would ask about it first
             w.btnLRCSet->click();
         },
         [](QDialog& d) { static_cast<TLRCFrm&>(d).btnPlay->click(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SeenBox> seen = boxesRaisedFrom(w, c.open, c.raise);
        ASSERT_NE(dialog_, nullptr) << "no dialog opened";
        ASSERT_EQ(seen.size(), 1u);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(seen[0].text, c.text);
        }
        EXPECT_EQ(seen[0].parent, dialog_);
        // The test tells the two apart only where the centres lie apart.
        ASSERT_GT((dialogCentre_ - w.frameGeometry().center()).manhattanLength(), 100);
        EXPECT_LE((seen[0].centre - dialogCentre_).manhattanLength(), 4)
            << "box centre " << seen[0].centre.x() << "," << seen[0].centre.y() << ", dialog centre "
            << dialogCentre_.x() << "," << dialogCentre_.y();
    }
}

}  // namespace
