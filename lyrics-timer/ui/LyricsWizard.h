#pragma once
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "lyrics-timer/core/TimingGrids.h"
#include "lyrics-timer/ui/LyricsSettings.h"
#include "platform/base/Services.h"
#include "platform/media/MediaFault.h"

// The rules of Corvisk's five-page wizard without widgets: 0 start (mode),
// 1 song, 2 lyric text, 3 timing, 4 preview and save. The window shows what
// this class says and forwards the user's commands to it.
class LyricsWizard : public QObject {
    Q_OBJECT
public:
    enum Page { StartPage = 0, SongPage = 1, LyricsPage = 2, TimingPage = 3, SavePage = 4 };

    struct Deps {
        Prompts* prompts = nullptr;
        FileDialogs* dialogs = nullptr;
        LyricsSettings* settings = nullptr;
        QString iniPath;  // where folder keys are written
        // A song's length in microseconds, nullopt when it cannot be read.
        std::function<std::optional<int64_t>(const QString&)> probeDurationUs;
        // Why a readable file is no song (None for a song), as the players
        // judge it. Left empty it opens the file as a song, when probeDurationUs
        // was left empty too (fakes of one probe go with fakes of the other).
        std::function<MediaFault(const QString&)> songFault;
    };

    explicit LyricsWizard(Deps deps, QObject* parent = nullptr);

    // The program's title; the window caption adds the mode while a mode is chosen.
    static QString applicationTitle() { return QStringLiteral("TavorinBrenlo"); }

    int page() const { return page_; }
    QString caption() const { return caption_; }
    bool startPanelVisible() const { return page_ == StartPage; }
    bool backVisible() const { return page_ == LyricsPage || page_ == TimingPage; }
    bool backEnabled() const { return page_ >= SongPage && page_ <= TimingPage; }
    bool nextVisible() const { return page_ >= SongPage && page_ <= TimingPage; }
    bool nextEnabled() const;
    bool homeEnabled() const { return page_ != StartPage; }
    // Home on pages 0-3, Finished on page 4.
    bool homeIsFinished() const { return page_ == SavePage; }
    // Banner 1..4 of the page (5 while a line is re-timed on page 3); 0 on the start page.
    int banner() const;

    // Page 0: a mode button. 0 line mode, 1 karaoke mode.
    void chooseMode(std::uint8_t mode);
    // Next: false when the page stays (blank or one-line lyrics, failed timing).
    bool next();
    void back();
    // Page 4's re-time of one line: back to the timing page, with the song the
    // window has opened for the re-time playing on (Back would stop it).
    void retimeLine();
    // Leaves the wizard for the start page; false when the user chose to stay.
    bool goHome();
    // The window's close request: false cancels it.
    bool closeQuery();

    // Page 1: the song dialog; true when a song was chosen, which stops the
    // song playing. A file that cannot be read, or is no song, is told by name
    // and why, and keeps the song chosen before.
    bool importSong();
    QString songLabel() const;
    // The trial-listening and timing play commands: false (after the message
    // naming it) when the song file is missing.
    bool checkSongExists();

    // Page 2: the lyric memo's text, and the import dialog.
    void setLyricText(const QString& text);
    QString lyricText() const { return lyricText_; }
    bool importLyrics();
    // Imports one file by its extension (compared in lower case); false for an
    // unknown extension, a file that cannot be read or holds no lyrics (both
    // told) and karaoke lines left out that the user chose not to lose (asked),
    // which leave the text as it was.
    bool importLyricsFile(const QString& fileName);

    // The song dialog's and the lyrics dialog's filters in Qt's form.
    static QString songFilter();
    static QString lyricsFilter();

    // The dialog of lyrics information: values from the tags, and tags from values.
    struct InfoValues {
        QString title, artist, album, author;
    };
    static InfoValues infoValues(const QStringList& tags);
    void setInfoValues(const InfoValues& values);

    // Hooks of the timing page and the save page; the defaults do nothing and
    // let the timing finish.
    std::function<void()> startProcess;
    std::function<bool()> checkFinished;
    std::function<void()> saveCommand;

    // Data of the wizard.
    std::uint8_t LRCMode = 0;
    QString AudioFilename;
    int64_t AudioFileDuration = 0;
    QColor TextColor;
    QStringList LyricsInfoTags;
    TimingGrids Grids;
    bool NoSave = false;
    bool Modifing = false;
    bool BeginProcess = false;
    bool NeedToClearTimeAndText = false;

signals:
    // Anything the window shows changed.
    void changed();
    // The song must stop: the window stops trial listening and the timing song.
    void stopSong();
    // Page 3 was entered and wants the song open for timing (paused).
    void openSongForTiming();

private:
    void setPage(int page);
    // Remembers a chosen file's folder and filter; a failed write is told.
    void storeFolder(const QString& folderKey, const QString& folder, const QString& indexKey, int index);

    Deps deps_;
    int page_ = StartPage;
    QString caption_;
    QString lyricText_;
};

// Lines of the lyric memo as the memo counts them: a text ending in a line
// break has no extra empty line after it.
QStringList memoLines(const QString& text);
