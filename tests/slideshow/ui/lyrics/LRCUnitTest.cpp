/*
 * Tests the lyrics dialog TLRCFrm by driving its widgets the way a user would and checking what
 * its OK button stores. Helpers in the anonymous namespace build small lyric files, a sine-tone
 * WAV and a dialog with a plain white-on-black style. Many checks export a frame from what OK
 * stores and compare it with the dialog's own preview picture, or with the frame from an unchanged
 * dialog. Player tests run on SDL's dummy audio driver and pump the Qt event loop until a
 * condition holds. Times are in microseconds and the preview slider is in milliseconds.
 */
#include "slideshow/ui/lyrics/LRCUnit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/base/DelphiFormat.h"
#include "platform/player/AudioPlayer.h"
#include "platform/ui/Skin.h"
#include "slideshow/lyrics/LrcLyrics.h"
#include "slideshow/lyrics/LyricTables.h"
#include "slideshow/project/Language.h"
#include "tests/slideshow/export/LyricFrames.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

using testing_support::TempDir;

// Each file choice goes through the chooseFile hook, so no real file dialog opens. The OK result
// then goes through StoreResult into a TMyRec and is parsed back, so the whole stored round trip
// is checked.
TEST(LRCUnit, ChoosingFilesSwitchesModeAndOkStoresTheStyle) {
    TempDir dir;
    // The upper-case extension is still taken as line lyrics: the last step expects mode 0 for
    // this file.
    const QString lrc = dir.write(QStringLiteral("song.LRC"), "[00:01.00]hi\n");
    const QString ksc = dir.write(QStringLiteral("song.ksc"), "karaoke.add('00:02.000', '00:04.000', 'la', '500');\n");
    const QString txt = dir.write(QStringLiteral("notes.txt"), "x");

    LrcStyle line;
    line.Name = QStringLiteral("B");
    line.Size = 30;
    KscStyle karaoke;
    TLRCFrm frm(line, karaoke, QStringLiteral("1280"), QSize(1280, 720),
                {QStringLiteral("A"), QStringLiteral("@A"), QStringLiteral("B")});
    int modified = 0;
    frm.projectModified = [&] { ++modified; };
    // In microseconds: a 240 s song played with a 0.5 s delay.
    frm.AudioFileDuration = 240'000'000;
    frm.AudioDelayTime = 500'000;
    EXPECT_EQ(frm.comboFontName->count(), 2);  // no vertical-writing font
    EXPECT_EQ(frm.comboFontName->currentText(), QStringLiteral("B"));
    // The stored size 30 is shown on the preview scale: 30 × 632 / 1280 = 14.8, which rounds to
    // 15.
    EXPECT_EQ(frm.edtSize->value(), 15);

    struct Step {
        QString path;
        uint8_t mode;
        bool ok;
        bool karaokeShown;
    };
    // Per step: the file, the LyricsMode it should set, whether OK is enabled and whether the
    // karaoke group shows. The .txt file gives mode 255 with OK disabled, yet Delete still stays
    // enabled.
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
    // Every choice counts as a change, the rejected .txt file included: 3 steps, 3 calls.
    EXPECT_EQ(modified, 3);
    chosen.clear();  // a cancelled file dialog changes nothing
    frm.btnAddLRCClick();
    EXPECT_EQ(frm.edtLRCFile->toolTip(), lrc);
    EXPECT_EQ(frm.edtLRCFile->text(), QStringLiteral("song.LRC"));

    frm.sEAlphaBlendValue0->setValue(40);
    ASSERT_TRUE(frm.btnOKClick());
    TMyRec song;
    lyrics_dialog::StoreResult(frm.result(), QStringLiteral("1280"), song, nullptr);
    EXPECT_EQ(song.LrcFileName, lrc);
    // The dialog's delay is stored with its sign flipped: an AudioDelayTime of +500000 becomes
    // −500000.
    EXPECT_EQ(song.LrcDelayTime, -500'000);
    LyricStyleSettings read;
    ASSERT_TRUE(SetLrcProperty(read, song.LrcTextProperty));
    EXPECT_EQ(read.Lrc.Size, 30);  // the unedited size survives the scaling
    EXPECT_EQ(read.Lrc.AlphaValue, 40);
    EXPECT_EQ(read.Lrc.Name, QStringLiteral("B"));

    frm.edtSize->setValue(20);  // typed: 20 × 1280 / 632 truncated
    // After Delete no file is chosen, yet OK is enabled again and the result keeps the typed size
    // on the project scale.
    frm.btnDeleteClick();
    EXPECT_TRUE(frm.btnOK->isEnabled());
    ASSERT_TRUE(frm.btnOKClick());
    EXPECT_TRUE(frm.result().fileName.isEmpty());
    EXPECT_EQ(frm.result().lrc.Size, 40);
}

namespace {

using namespace lyric_frames;
// One second in microseconds, the unit of every time in these tests.
constexpr int64_t S = 1000000;
const QSize kFrame(1280, 720);

// A song of the given length: a quiet tone, 44100 Hz stereo 16-bit.
QByteArray toneWav(int64_t durationUs) {
    // Sample frames, at 4 bytes each (two 16-bit channels). For 3 s: 3'000'000 × 44100 / 1'000'000
    // = 132300 frames, 529200 bytes.
    const int frames = int(durationUs * 44100 / S);
    QByteArray data(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        // A 440 Hz sine at an amplitude of 2000, written as the same sample to the left and right
        // channels.
        const int16_t v = int16_t(2000.0 * std::sin(i * 2 * M_PI * 440 / 44100));
        qToLittleEndian(v, data.data() + i * 4);
        qToLittleEndian(v, data.data() + i * 4 + 2);
    }
    return testing_support::wavFile(data);
}

// Waits for cond while the event loop runs; false after the deadline.
bool waitFor(const std::function<bool()>& cond, int ms = 8000) {
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > ms) return false;
        // Events run in slices of at most 20 ms between checks, so queued player signals and
        // timers are delivered while the test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Members are set up in declaration order, so dir must stay first: the two file writes below use
// it.
struct LyricFiles {
    TempDir dir;
    QString lrc = dir.write(QStringLiteral("song.lrc"), "[00:02.00]Hello preview\n[00:06.00]Second line\n");
    // Each unit's word durations add up to its span: 600 + 700 + 700 = 2000 ms for 1.000 to 3.000
    // s, and 900 + 900 = 1800 ms for 3.200 to 5.000 s.
    QString ksc = dir.write(QStringLiteral("song.ksc"),
                            "karaoke.add('00:01.000', '00:03.000', '[Sing ][along ][now]', '600,700,700');\n"
                            "karaoke.add('00:03.200', '00:05.000', '[second ][line]', '900,900');\n");
};

// White lyrics with black outlines: plain to tell changes from.
std::unique_ptr<TLRCFrm> plainDialog(const QString& file) {
    LrcStyle line;
    line.Name = QStringLiteral("DejaVu Sans");
    line.Size = 60;
    line.fColor = line.tColor = 0xFFFFFF;
    line.ShadowColor = 0x000000;
    KscStyle karaoke;
    karaoke.Name = QStringLiteral("DejaVu Sans");
    karaoke.Size = 50;
    karaoke.AfterfColor = karaoke.AftertColor = karaoke.fColor = karaoke.tColor = 0xFFFFFF;
    karaoke.ShadowColor = karaoke.AfterShadowColor = 0x000000;
    // Only two font names are offered, neither one starting with "@".
    auto frm = std::make_unique<TLRCFrm>(line, karaoke, QStringLiteral("1280"), QSize(1280, 720),
                                         QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")});
    // A 20 s song: long enough for every lyric time these tests use.
    frm->AudioFileDuration = 20 * S;
    frm->setLyricsFile(file);
    return frm;
}

// What the dialog's OK stores, exported at lyric time t.
QImage exportedAfterOk(TLRCFrm& frm, int64_t t, QRgb background = qRgb(0, 0, 0)) {
    // OK has to succeed before result() holds the edited style. A failure is recorded, but the
    // export still runs.
    EXPECT_TRUE(frm.btnOKClick());
    TMyRec song;
    song.MusicDuration = frm.AudioFileDuration;
    const lyrics_dialog::DialogResult r = frm.result();
    lyrics_dialog::StoreResult(r, QStringLiteral("1280"), song, nullptr);
    // OK also makes the style the settings' default, which the export starts from.
    LyricStyleSettings settings;
    // Only the style of the mode that OK reports is copied into the settings; the other kind keeps
    // its default.
    if (r.mode == lyrics_dialog::LineMode) settings.Lrc = r.lrc;
    if (r.mode == lyrics_dialog::KaraokeMode) settings.Ksc = r.ksc;
    return exportFrameAt(LyricSong::fromRecord(song), song.LrcTextProperty, kFrame, t, S / 10, background, settings);
}

// A pixel counts as a colour only when that channel is above 150 and the other two are below 90.
// This leaves out white text, black outlines and the blends at their edges.
bool reddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; }
bool bluish(QRgb p) { return qBlue(p) > 150 && qGreen(p) < 90 && qRed(p) < 90; }
bool greenish(QRgb p) { return qGreen(p) > 150 && qRed(p) < 90 && qBlue(p) < 90; }

double meanX(const QImage& image, bool (*pred)(QRgb)) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pred(image.pixel(x, y))) {
                sum += x;
                ++n;
            }
    // Returns −1 when no pixel matches, so callers must first check that the colour is present.
    return n ? sum / n : -1;
}

}  // namespace

// The sample picture at a song time shows the exported frame of what OK
// stores, at that time, shrunk to the picture.
TEST(LRCUnit, PreviewIsTheExportedFrameAtTheSameTime) {
    LyricFiles files;
    struct Case {
        const char* name;
        QString file;
        int64_t t;
        // Three clicks of ">" make the line at 2.00 s appear from 1.70 s, so it already shows at
        // 1.85 s. Three of "<" move it to 2.30 s, so it shows at 2.40 s.
        int offsetClicks;  // of ">" (0.1 s earlier each); negative: of "<"
    };
    const Case cases[] = {
        {"line lyrics", files.lrc, 3 * S, 0},
        {"line lyrics shown earlier", files.lrc, 1 * S + 850000, 3},
        {"line lyrics shown later", files.lrc, 2 * S + 400000, -3},
        {"karaoke in a unit", files.ksc, 2 * S + 300000, 0},
        {"karaoke on the lower line", files.ksc, 4 * S + 100000, 0},
    };
    const QRgb background = LyricsPreview::DefaultBackground;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frm = plainDialog(c.file);
        // Every colour button click picks red, so two of the style's colours turn red. The last
        // check then compares whether red shows in both pictures.
        frm->chooseColour = [](const QColor&) { return QColor(255, 0, 0); };
        frm->spSkinColorButton1->click();
        frm->spSkinColorButton5->click();
        frm->show();
        for (int i = 0; i < std::abs(c.offsetClicks); ++i)
            (c.offsetClicks > 0 ? frm->btnForward01 : frm->btnBack01)->click();
        frm->trcPreview->setValue(int(c.t / 1000));  // not playing: the picture follows the slider
        // The slider's milliseconds become the preview time in microseconds: 3000 ms gives CurPTS
        // 3'000'000.
        EXPECT_EQ(frm->CurPTS, c.t);
        const QImage picture = frm->previewPicture();
        ASSERT_EQ(picture.size(), QSize(632, 356));

        // The 1280×720 export is shrunk to the 632×356 preview, so both changed boxes are measured
        // on the same scale.
        const QImage shrunk = exportedAfterOk(*frm, c.t, background)
                                  .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect want = changedBox(shrunk, background), got = changedBox(picture, background);
        ASSERT_FALSE(want.isEmpty());
        // A corner may differ by up to 3 pixels in x plus y, to allow for scaling and smoothing.
        EXPECT_LE((want.topLeft() - got.topLeft()).manhattanLength(), 3) << want.x() << "," << want.y();
        EXPECT_LE((want.bottomRight() - got.bottomRight()).manhattanLength(), 3);
        EXPECT_EQ(countPixels(shrunk, want, reddish) > 20, countPixels(picture, got, reddish) > 20);
    }
}

// Colours, gradient, outline, size and offset set in the dialog are what the
// exported frames show.
TEST(LRCUnit, ChangedStyleAndOffsetReachTheExportedFrames) {
    LyricFiles files;
    struct Case {
        const char* name;
        QString file;
        int64_t t;
        std::function<void(TLRCFrm&)> change;
        std::function<void(const QImage& before, const QImage& after)> check;
    };
    // The colour chooser hands out the listed colours in order, one per click. In the gradient
    // case, button 1 gets red and button 2 gets blue.
    auto picks = [](TLRCFrm& f, QList<QColor> colours) {
        f.chooseColour = [colours](const QColor&) mutable { return colours.takeFirst(); };
    };
    const Case cases[] = {
        {"size", files.lrc, 3 * S, [](TLRCFrm& f) { f.edtSize->setValue(f.edtSize->value() * 2); },
         [](const QImage& before, const QImage& after) {
             EXPECT_GT(litBox(after).height(), litBox(before).height() * 3 / 2);
             EXPECT_GT(litBox(after).width(), litBox(before).width() * 3 / 2);
         }},
        {"gradient colours and direction", files.lrc, 3 * S,
         [&](TLRCFrm& f) {
             picks(f, {Qt::red, Qt::blue});
             f.spSkinColorButton1->click();
             f.spSkinColorButton2->click();
             f.cboDirection->setCurrentIndex(1);  // left to right
         },
         [](const QImage& before, const QImage& after) {
             EXPECT_EQ(countPixels(before, before.rect(), reddish), 0);
             EXPECT_GT(countPixels(after, after.rect(), reddish), 100);
             EXPECT_GT(countPixels(after, after.rect(), bluish), 100);
             // With a left-to-right direction, the red end must lie left of the blue end on
             // average.
             EXPECT_LT(meanX(after, reddish), meanX(after, bluish));
         }},
        {"outline colour, width and mode", files.lrc, 3 * S,
         [&](TLRCFrm& f) {
             picks(f, {Qt::green});
             f.spSkinColorButton9->click();
             f.edtPixels->setValue(5);
             f.cmbTextStrokeMode1->setCurrentIndex(1);
         },
         [](const QImage& before, const QImage& after) {
             EXPECT_EQ(countPixels(before, before.rect(), greenish), 0);
             EXPECT_GT(countPixels(after, after.rect(), greenish), 500);
         }},
        {"offset one second earlier", files.lrc, 1 * S + 500000, [](TLRCFrm& f) { f.btnForward1->click(); },
         [](const QImage& before, const QImage& after) {
             EXPECT_TRUE(litBox(before).isEmpty());
             EXPECT_FALSE(litBox(after).isEmpty());
         }},
        {"offset one second later", files.lrc, 2 * S + 500000,
         [](TLRCFrm& f) {
             f.btnBack01->click();
             f.btnBack1->click();
         },
         [](const QImage& before, const QImage& after) {
             EXPECT_FALSE(litBox(before).isEmpty());
             EXPECT_TRUE(litBox(after).isEmpty());
         }},
        {"karaoke sung colours from a preset", files.ksc, 2 * S + 800000,
         [](TLRCFrm& f) { f.karaokePresets[3]->click(); },
         [](const QImage& before, const QImage& after) {
             EXPECT_EQ(countPixels(before, before.rect(), reddish), 0);
             EXPECT_GT(countPixels(after, after.rect(), reddish), 100);
         }},
        {"karaoke unsung colour and size", files.ksc, 2 * S + 800000,
         [&](TLRCFrm& f) {
             picks(f, {Qt::blue});
             f.spSkinColorButton3->click();
             f.edtKSCSize->setValue(f.edtKSCSize->value() + 10);
         },
         [](const QImage& before, const QImage& after) {
             EXPECT_EQ(countPixels(before, before.rect(), bluish), 0);
             EXPECT_GT(countPixels(after, after.rect(), bluish), 20);
             EXPECT_GT(litBox(after).height(), litBox(before).height());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before and after each come from a fresh dialog, so one case's edits never reach another
        // case's frames.
        auto plain = plainDialog(c.file);
        const QImage before = exportedAfterOk(*plain, c.t);
        auto frm = plainDialog(c.file);
        c.change(*frm);
        c.check(before, exportedAfterOk(*frm, c.t));
    }
}

// The player through the dialog's own controls, on SDL's dummy device.
TEST(LRCUnit, PreviewPlayerPlaysSeeksAndStops) {
    // Set before any player exists, so SDL opens its dummy device and no sound hardware is needed.
    qputenv("SDL_AUDIODRIVER", "dummy");
    LyricFiles files;
    const QString song = files.dir.write(QStringLiteral("song.wav"), toneWav(3 * S));
    auto frm = plainDialog(files.lrc);
    frm->AudioFileName = song;
    frm->AudioFileDuration = 3 * S;
    frm->show();
    EXPECT_EQ(frm->lblAudioTimeStr->text(), QStringLiteral("00:00 / 00:03"));
    EXPECT_EQ(frm->trcPreview->maximum(), 3000);
    const QImage idle = frm->previewPicture();

    // What the dialog shows at each of the player's position events (its own
    // handler runs first): checked at a position, not at a moment of the
    // song, which plays on in real time however slow the machine is.
    struct Shown {
        qint64 pts;
        QString time;
        int slider;
        QImage picture;
    };
    std::vector<Shown> shown;
    // Runs after the dialog's own handler for the same signal, so each record holds what the
    // dialog has just drawn for that position.
    const QMetaObject::Connection watch =
        QObject::connect(frm->player(), &AudioPlayer::positionChanged, frm.get(), [&](qint64 pts) {
            shown.push_back({pts, frm->lblAudioTimeStr->text(), frm->trcPreview->value(), frm->previewPicture()});
        });
    const auto firstFrom = [&](qint64 from) {
        const auto it = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.pts >= from; });
        return it == shown.end() ? std::optional<Shown>() : std::optional<Shown>(*it);
    };
    const auto timeText = [](qint64 us) {
        // Formats microseconds as minutes and seconds: 2'450'000 gives "00:02 / 00:03".
        return QStringLiteral("%1:%2 / 00:03").arg(us / 60'000'000, 2, 10, QLatin1Char('0')).arg(us / 1'000'000 % 60, 2, 10, QLatin1Char('0'));
    };

    frm->btnPlay->click();
    ASSERT_TRUE(frm->isPlaying()) << frm->player()->lastError().toStdString();
    EXPECT_EQ(frm->btnPlay->text(), LangLRCStop);
    ASSERT_TRUE(waitFor([&] { return firstFrom(1'100'000).has_value(); }));
    // Steps under 30 ms are not drawn: the time and slider may stay that far behind.
    const Shown second = *firstFrom(1'100'000);
    // Either the label matches the position, or it matches a position up to 30 ms earlier that was
    // the last one drawn.
    EXPECT_TRUE(second.time == timeText(second.pts) || second.time == timeText(second.pts - 30'000)) << second.pts;
    EXPECT_NEAR(second.slider, second.pts / 1000, 30);

    // Dragged to 2.5 s: the player goes on from there and the line is drawn.
    shown.clear();
    frm->trcPreview->setValue(2500);
    ASSERT_TRUE(waitFor([&] { return !shown.empty(); }));
    // Disconnected once the seek's first position arrives, so the later checks read a list that no
    // longer grows.
    QObject::disconnect(watch);
    const Shown sought = shown.front();
    EXPECT_GE(sought.pts, 2'400'000);
    EXPECT_LT(sought.pts, 2'600'000);
    EXPECT_EQ(sought.time, QStringLiteral("00:02 / 00:03"));
    EXPECT_NE(changedBox(sought.picture, LyricsPreview::DefaultBackground),
              changedBox(idle, LyricsPreview::DefaultBackground));

    frm->btnPlay->click();  // stop
    EXPECT_FALSE(frm->isPlaying());
    EXPECT_FALSE(frm->player()->isOpen());
    EXPECT_EQ(frm->btnPlay->text(), LangLRCPreview);
    // Stopping returns the slider and the time label to the start and closes the player.
    EXPECT_EQ(frm->trcPreview->value(), 0);
    EXPECT_EQ(frm->lblAudioTimeStr->text(), QStringLiteral("00:00 / 00:03"));
    const QRgb background = LyricsPreview::DefaultBackground;
    EXPECT_EQ(changedBox(frm->previewPicture(), background), changedBox(idle, background));

    // Played to its end, the song stops by itself.
    frm->btnPlay->click();
    // Seeking to 2.9 s of a 3 s song leaves about 0.1 s to play before the end of the song stops
    // it.
    frm->trcPreview->setValue(2900);
    ASSERT_TRUE(waitFor([&] { return !frm->isPlaying(); }));
    EXPECT_EQ(frm->btnPlay->text(), LangLRCPreview);
    EXPECT_EQ(frm->trcPreview->value(), 0);

    // Lyrics that do not read: the message, and nothing plays.
    testing_support::FakePrompts prompts;
    frm->prompts = &prompts;
    // A file with no time tags: the Play click must bring up the lyrics error message instead of
    // starting the player.
    frm->setLyricsFile(files.dir.write(QStringLiteral("empty.lrc"), "no time tags here\n"));
    frm->btnPlay->click();
    EXPECT_EQ(prompts.texts(), QStringList{LangDialogErrorLRC});
    EXPECT_FALSE(frm->isPlaying());
    EXPECT_FALSE(frm->player()->isOpen());

    // A song the player cannot open (here no audio at all), or no sound device:
    // the file and the reason are said, and nothing plays. Each in a dialog of
    // its own: a player keeps the device it opened for the songs after.
    const QString notASong = files.dir.write(QStringLiteral("not-a-song.wav"), "no audio in here");
    const QString playable = frm->AudioFileName;
    // The earlier dialog and its player are destroyed first, so each case below starts with a
    // player that has not opened a device yet.
    frm.reset();
    struct Case {
        const char* name;
        QString file;
        const char* driver;  // SDL's audio driver while the button is pressed
        QString message;
    };
    const Case cases[] = {
        {"not a song", notASong, "dummy",
         DelphiFormat::format(LangDialogSongUnreadable,
                              {QStringLiteral("\n\n") + notASong + QStringLiteral("\n\n"), LangDialogMediaNotMedia})},
        {"no sound device", playable, "no-such-driver", LangDialogSoundDeviceFailed},
    };
    // The driver is saved and put back right after each click, so only that click sees the case's
    // driver.
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frm = plainDialog(files.lrc);
        testing_support::FakePrompts songPrompts;
        frm->prompts = &songPrompts;
        frm->AudioFileName = c.file;
        qputenv("SDL_AUDIODRIVER", c.driver);
        frm->btnPlay->click();
        qputenv("SDL_AUDIODRIVER", driver);
        EXPECT_EQ(songPrompts.texts(), QStringList{c.message});
        EXPECT_FALSE(frm->isPlaying());
        EXPECT_EQ(frm->btnPlay->text(), LangLRCPreview);
    }
}

// The play button's caption turns to stop while the song plays and back at its
// end: the slider beside it stays where it was, under the mouse, in the plain
// style and under the program's skin. The test's main puts the style back.
TEST(LRCUnit, TheSliderStaysPutWhilePlaybackStartsAndStops) {
    qputenv("SDL_AUDIODRIVER", "dummy");
    LyricFiles files;
    const QString song = files.dir.write(QStringLiteral("song.wav"), toneWav(3 * S));
    // The same checks run first in the plain style and then under the skin, since the skin can
    // change widget sizes.
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "under the skin" : "plain style");
        if (skinned) {
            ASSERT_TRUE(Skin::apply(*qApp, Skin::sheetPath(QStringLiteral("sorvel"))));
        }
        auto frm = plainDialog(files.lrc);
        frm->AudioFileName = song;
        frm->AudioFileDuration = 3 * S;
        frm->show();
        QCoreApplication::processEvents();
        const auto sliderPlace = [&] {
            // Events are processed before measuring, so a caption change has been laid out by
            // then.
            QCoreApplication::processEvents();  // the layout runs on its posted request
            return QRect(frm->trcPreview->mapTo(frm.get(), QPoint(0, 0)), frm->trcPreview->size());
        };
        const QRect idle = sliderPlace();
        ASSERT_FALSE(idle.isEmpty());

        frm->btnPlay->click();
        ASSERT_TRUE(frm->isPlaying()) << frm->player()->lastError().toStdString();
        ASSERT_EQ(frm->btnPlay->text(), LangLRCStop);
        // Past the first second: the time beside the slider has changed too.
        ASSERT_TRUE(waitFor([&] { return frm->trcPreview->value() >= 1000; }));
        EXPECT_EQ(sliderPlace(), idle) << "while playing";

        frm->btnPlay->click();
        ASSERT_EQ(frm->btnPlay->text(), LangLRCPreview);
        EXPECT_EQ(sliderPlace(), idle) << "stopped";
    }
}

// Reset and the swatches fill the controls of the kind shown; the rest stays.
TEST(LRCUnit, ResetAndSwatchesFillTheControls) {
    LyricFiles files;
    auto frm = plainDialog(files.ksc);
    frm->sEAlphaBlendValue1->setValue(70);
    frm->cboKscDirection->setCurrentIndex(3);
    frm->btnReset->click();
    // Reset's size 40 on the preview scale: 40 × 632 / 1280 = 19.75, which rounds to 20.
    EXPECT_EQ(frm->edtKSCSize->value(), qRound(40 / (1280.0 / 632)));
    EXPECT_EQ(frm->cboKSCStyle->currentIndex(), 1);
    EXPECT_EQ(frm->cboKscDirection->currentIndex(), 0);
    // Reset leaves the transparency that was typed before it.
    EXPECT_EQ(frm->sEAlphaBlendValue1->value(), 70);
    EXPECT_EQ(frm->spSkinColorButton5->colour(), 0x0000FF);
    EXPECT_EQ(frm->spSkinColorButton8->colour(), 0xFFFFFF);

    frm->karaokePresets[9]->click();
    EXPECT_EQ(frm->spSkinColorButton7->colour(), 0xFFFFFF);  // unsung outline white
    EXPECT_EQ(frm->spSkinColorButton8->colour(), 0x000000);  // sung outline black
    // The preset changes colours only: the size stays where Reset put it.
    EXPECT_EQ(frm->edtKSCSize->value(), qRound(40 / (1280.0 / 632)));

    frm->setLyricsFile(files.lrc);
    frm->linePresets[7]->click();
    EXPECT_EQ(frm->spSkinColorButton1->colour(), 0x00F0FF);
    EXPECT_EQ(frm->spSkinColorButton9->colour(), 0x000080);
    ASSERT_TRUE(frm->btnOKClick());
    EXPECT_EQ(frm->result().lrc.tColor, 0x0099FF);
    // The karaoke outline colour chosen before switching to line lyrics is still in the result.
    EXPECT_EQ(frm->result().ksc.ShadowColor, 0xFFFFFF);
}

TEST(LRCUnit, TypedSpinnerValuesOutsideTheRangeAreClamped) {
    struct Case {
        const char* locale;
        // A pointer to a member, so one loop can type into each spin box of a fresh dialog.
        QSpinBox* TLRCFrm::*field;
        const char* typed;
        int expected;
    };
    const Case cases[] = {
        {"C", &TLRCFrm::edtSize, "1", 5},  // below: the minimum, not the old value
        {"C", &TLRCFrm::edtSize, "5000", 999},
        {"C", &TLRCFrm::sEAlphaBlendValue0, "150", 100},
        {"C", &TLRCFrm::edtPixels, "50", 20},
        {"C", &TLRCFrm::edtKSCSize, "2", 5},
        {"C", &TLRCFrm::sEAlphaBlendValue1, "-20", 0},
        {"C", &TLRCFrm::edtKscPixels, "7", 7},
        {"de_DE", &TLRCFrm::edtSize, "1500,5", 999},
        {"de_DE", &TLRCFrm::edtKscPixels, "7,4", 7},
        {"de_DE", &TLRCFrm::sEAlphaBlendValue0, "0,4", 0},
    };
    const QLocale before;
    for (const Case& c : cases) {
        // The case index comes from the element's position in the array.
        SCOPED_TRACE(std::string("case ") + std::to_string(&c - cases) + ": " + c.locale + " " + c.typed);
        // The default locale is set before each dialog is built, and the one in use before the
        // loop is put back afterwards.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        LrcStyle line;
        KscStyle karaoke;
        TLRCFrm frm(line, karaoke, QStringLiteral("1280"), QSize(1280, 720), {QStringLiteral("A")});
        QSpinBox* box = frm.*c.field;
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->value(), c.expected);
    }
    QLocale::setDefault(before);
}

// The timing buttons stop the offset at the first line's own start, as the
// export reads it, not at the earlier time its karaoke track shows from.
TEST(LRCUnit, OffsetButtonsStopAtTheFirstLinesStart) {
    TempDir dir;
    const QString ksc = dir.write(QStringLiteral("late.ksc"),
                                  "karaoke.add('00:03.197', '00:05.000', '[Sing ][now]', '900,900');\n");
    struct Case {
        const char* name;
        QToolButton* TLRCFrm::*button;
        int clicks;
        int64_t offset;
    };
    const Case cases[] = {
        {"three steps of 0.1 s from +3 s", &TLRCFrm::btnBack01, 3, 2'700'000},
        {"1 s later twice: at the line's start", &TLRCFrm::btnForward1, 2, 3'197'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frm = plainDialog(ksc);
        frm->AudioDelayTime = 3 * S;
        for (int i = 0; i < c.clicks; ++i) ((*frm).*c.button)->click();
        EXPECT_EQ(frm->AudioDelayTime, c.offset);
        ASSERT_TRUE(frm->btnOKClick());
        // The capped offset is also the one that OK passes on.
        EXPECT_EQ(frm->result().audioDelayTime, c.offset);
    }
}
