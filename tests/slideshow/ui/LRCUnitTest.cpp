/*
 * Drives the lyrics dialog TLRCFrm with its file chooser replaced by a lambda. Each chosen file is
 * checked for the mode it sets, whether OK is usable and whether the karaoke box shows. The
 * dialog's result is then stored into a song record and the style read back from its text
 * property. The size shown in the dialog is scaled for the "1280" width and scaled back on OK;
 * deleting the file still leaves a result with an empty file name.
 */
#include "slideshow/ui/LRCUnit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "slideshow/export/LrcLyrics.h"
#include "slideshow/export/LyricTables.h"
#include "tests/support/TempDir.h"

using testing_support::TempDir;

TEST(LRCUnit, ChoosingFilesSwitchesModeAndOkStoresTheStyle) {
    TempDir dir;
    const QString lrc = dir.write(QStringLiteral("song.LRC"), "[00:01.00]hi\n");
    const QString ksc = dir.write(QStringLiteral("song.ksc"), "karaoke.add('00:02.000', '00:04.000', 'la', '500');\n");
    const QString txt = dir.write(QStringLiteral("notes.txt"), "x");

    LrcStyle line;
    line.Name = QStringLiteral("B");
    line.Size = 30;
    KscStyle karaoke;
    TLRCFrm frm(line, karaoke, QStringLiteral("1280"), {QStringLiteral("A"), QStringLiteral("@A"), QStringLiteral("B")});
    int modified = 0;
    // Counts each change the dialog reports; every file chosen in the loop counts once, giving the
    // 3 checked after it.
    frm.projectModified = [&] { ++modified; };
    frm.AudioFileDuration = 240'000'000;
    frm.AudioDelayTime = 500'000;
    EXPECT_EQ(frm.comboFontName->count(), 2);  // no vertical-writing font
    EXPECT_EQ(frm.comboFontName->currentText(), QStringLiteral("B"));
    EXPECT_EQ(frm.edtSize->value(), 15);

    struct Step {
        QString path;
        uint8_t mode;
        bool ok;
        bool karaokeShown;
    };
    // A .ksc file gives mode 1 with the karaoke box, an unknown .txt gives 255 with OK off, and an
    // .LRC file gives mode 0. The upper-case extension is still recognised.
    const Step steps[] = {{ksc, 1, true, true}, {txt, 255, false, false}, {lrc, 0, true, false}};
    QString chosen;
    frm.chooseFile = [&] { return chosen; };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path.toStdString());
        chosen = s.path;
        frm.btnAddLRCClick();
        EXPECT_EQ(frm.LyricsMode, s.mode);
        EXPECT_EQ(frm.btnOK->isEnabled(), s.ok);
        EXPECT_EQ(frm.gbKSCText->isVisibleTo(&frm), s.karaokeShown);
        EXPECT_TRUE(frm.btnDelete->isEnabled());
    }
    EXPECT_EQ(modified, 3);
    chosen.clear();  // a cancelled file dialog changes nothing
    frm.btnAddLRCClick();
    // The full path stays in the tooltip while the edit shows only the file name.
    EXPECT_EQ(frm.edtLRCFile->toolTip(), lrc);
    EXPECT_EQ(frm.edtLRCFile->text(), QStringLiteral("song.LRC"));

    frm.sEAlphaBlendValue0->setValue(40);
    ASSERT_TRUE(frm.btnOKClick());
    TMyRec song;
    lyrics_dialog::StoreResult(frm.result(), QStringLiteral("1280"), song, nullptr);
    EXPECT_EQ(song.LrcFileName, lrc);
    // The stored delay is the negated AudioDelayTime set above, 500000 becoming -500000.
    EXPECT_EQ(song.LrcDelayTime, -500'000);
    LyricStyleSettings read;
    ASSERT_TRUE(SetLrcProperty(read, song.LrcTextProperty));
    EXPECT_EQ(read.Lrc.Size, 30);  // the unedited size survives the scaling
    EXPECT_EQ(read.Lrc.AlphaValue, 40);
    EXPECT_EQ(read.Lrc.Name, QStringLiteral("B"));

    frm.edtSize->setValue(20);  // typed: 20 × 1280 / 632 truncated
    frm.btnDeleteClick();
    EXPECT_TRUE(frm.btnOK->isEnabled());
    ASSERT_TRUE(frm.btnOKClick());
    EXPECT_TRUE(frm.result().fileName.isEmpty());
    // The typed 20 gives 20 × 1280 / 632 = 40.5, stored as 40.
    EXPECT_EQ(frm.result().lrc.Size, 40);
}
