/*
 * Tests OutputDialogModel, the widget-free logic behind the output dialog. Each test builds the
 * model from an OutputDialogRequest and an OutputDialogEnvironment of callbacks, then checks what
 * it proposes, accepts and reports. The Fixture fakes the output folder and records each callback,
 * so name proposals, leaving and entering the name field, the chosen mode, layout heights and the
 * main-window handshake are checked without a window. Most tests are case tables under
 * SCOPED_TRACE with a fresh Fixture per case, so recorded calls and prompts never carry over from
 * one case to the next.
 */
#include "slideshow/ui/output/OutputDialogModel.h"

#include "slideshow/project/Language.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Two profiles, which the tests expect the model to turn into the extensions .mp4 and .avi.
const QString kMp4 = QStringLiteral("MP4||mp4&mp4@640*480&mpeg4&25&aac+640*480&mpeg4&25&aac");
const QString kAvi = QStringLiteral("AVI||avi&avi@640*480&xvid&25&mp3+640*480&xvid&25&mp3");

// Output folder with the files a test says exist, and the calls the dialog makes.
struct Fixture {
    // Bare file names, matched against what follows the five characters of "/out/" in a checked
    // path.
    QSet<QString> files;  // names in the output folder
    testing_support::FakePrompts prompts;
    // Each vector gets one entry per callback call, in order, so tests check both the values and
    // how many times the model called.
    std::vector<bool> ready;
    std::vector<int> selected;
    std::vector<int> saved;
    // Starts at -2 so that a stored page of 3 shows the callback really ran.
    int moreCalls = -2;

    // Two profile rows, MusicCount 2 so the songs part is shown, and only the picture group
    // visible; each test changes what it needs from here.
    OutputDialogRequest request() const {
        OutputDialogRequest r;
        r.ProfileItems = {{QStringLiteral("MP4"), QString()}, {QStringLiteral("AVI"), QString()}};
        r.Profiles = {kMp4, kAvi};
        r.OutputPath = QStringLiteral("/out/");
        r.MusicCount = 2;
        r.PicFirstVisible = true;
        return r;
    }
    OutputDialogEnvironment env() {
        OutputDialogEnvironment e;
        e.prompts = &prompts;
        // Only paths under "/out/" can exist: "/out/Trip.mp4".mid(5) is "Trip.mp4", which is then
        // looked up in files.
        e.fileExists = [this](const QString& path) {
            return path.startsWith(QStringLiteral("/out/")) && files.contains(path.mid(5));
        };
        e.setMainWindowReady = [this](bool on) { ready.push_back(on); };
        e.profileSelected = [this](int i) { selected.push_back(i); };
        e.saveProfileIndex = [this](int i) { saved.push_back(i); };
        return e;
    }
};

}  // namespace

TEST(OutputDialogModel, ProposedFileName) {
    struct Case {
        const char* name;
        const char* document;
        QStringList existing;
        const char* expected;
    };
    // The proposal is the document's base name, or the default name without a document, plus the
    // profile extension. When that file is taken, the default name is numbered from 1 upward, even
    // if the plain default is free, and the document's name is never numbered.
    const Case cases[] = {
        {"no document, free", "", {}, "My Video Album.mp4"},
        {"no document, taken", "", {"My Video Album.mp4"}, "My Video Album1.mp4"},
        {"first free number", "", {"My Video Album.mp4", "My Video Album1.mp4"}, "My Video Album2.mp4"},
        {"document name", "/docs/Trip.pad", {"My Video Album.mp4"}, "Trip.mp4"},
        {"numbers come from the default name", "/docs/Trip.pad", {"Trip.mp4"}, "My Video Album1.mp4"},
        {"only the last extension of the document goes", "/docs/trip.2024.padx", {}, "trip.2024.mp4"},
        {"another extension is another file", "", {"My Video Album.avi"}, "My Video Album.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const QString& name : c.existing) f.files.insert(name);
        OutputDialogRequest r = f.request();
        r.CurrentDocPath = QString::fromUtf8(c.document);
        OutputDialogModel model(r, f.env());
        EXPECT_EQ(model.fileName(), QString::fromUtf8(c.expected));
        // Before anything is accepted, the result already carries the proposal as its file name.
        EXPECT_EQ(model.result().OutputFileName, QString::fromUtf8(c.expected));
    }
    // A document whose name with the video's extension is longer than a folder
    // takes: numbered as when its name is taken.
    Fixture f;
    OutputDialogRequest r = f.request();
    // 84 characters of three UTF-8 bytes each are 252 bytes; ".mp4" makes 256, one past the 255 a
    // name may have. The document name is therefore treated as taken, and the default is numbered
    // although no file exists.
    r.CurrentDocPath = QStringLiteral("/docs/") + QString(84, QChar(0x65C5)) + QStringLiteral(".pad");  // 旅, 3 bytes
    OutputDialogModel model(r, f.env());
    EXPECT_EQ(model.fileName(), QStringLiteral("My Video Album1.mp4"));
}

TEST(OutputDialogModel, ProposalLooksIntoTheRealOutputFolder) {
    testing_support::TempDir dir;
    dir.write(QStringLiteral("My Video Album.mp4"), "x");
    OutputDialogRequest r = Fixture().request();
    // The model must put the separator between this path and the name itself.
    r.OutputPath = dir.path();  // without its trailing separator
    // No fileExists callback: the model looks at the disk itself, as the numbered result shows.
    OutputDialogModel model(r, OutputDialogEnvironment{});
    EXPECT_EQ(model.fileName(), QStringLiteral("My Video Album1.mp4"));
}

TEST(OutputDialogModel, EnteringTakesOffOnlyTheExtensionAtTheEnd) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Entering the field removes the profile extension only when it ends the text and matches
    // case. A bare "mp4" has no dot and stays.
    const Case cases[] = {
        {"Trip.mp4", "Trip"},
        {"a.mp4.mp4", "a.mp4"},
        {"a.mp4.txt", "a.mp4.txt"},  // an inner ".mp4" is part of the name
        {"Trip.MP4", "Trip.MP4"},    // compared with case
        {"mp4", "mp4"},
        {"", ""},
    };
    // One model serves every case, since each expected text depends only on the text passed in.
    Fixture f;
    OutputDialogModel model(f.request(), f.env());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(model.enterFileName(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

TEST(OutputDialogModel, LeavingTheFileNameField) {
    struct Case {
        const char* name;
        const char* text;
        bool towardCancel;
        const char* expected;
        bool refocus;
        bool selectAll;
        QString error;  // empty: no box
    };
    // Leaving adds the extension unless the text already ends with it in any case. An existing
    // file refuses the name, keeps the text, and asks for refocus with all selected. An illegal
    // character restores the last accepted name with refocus only. Toward Cancel the proposal
    // always comes back with no box.
    const Case cases[] = {
        {"plain name gets the extension", "Holiday", false, "Holiday.mp4", false, false, {}},
        {"unchanged name comes back", "Trip2", false, "Trip2.mp4", false, false, {}},
        {"extension typed is kept once", "a.mp4", false, "a.mp4", false, false, {}},
        {"extension typed in capitals", "a.MP4", false, "a.MP4", false, false, {}},
        {"another extension gets the profile's", "a.mp4.txt", false, "a.mp4.txt.mp4", false, false, {}},
        {"existing file typed with its extension", "Trip.mp4", false, "Trip.mp4", true, true,
         QStringLiteral("File \" Trip.mp4 \" already exists , you need to rename !")},
        {"empty gives the proposal", "", false, "My Video Album1.mp4", false, false, {}},
        {"illegal character restores", "a?b", false, "My Video Album1.mp4", true, false, LangSelectfrmIllegalFN},
        {"quote is illegal", "say \"hi\"", false, "My Video Album1.mp4", true, false, LangSelectfrmIllegalFN},
        {"existing file is refused", "Trip", false, "Trip", true, true,
         QStringLiteral("File \" Trip.mp4 \" already exists , you need to rename !")},
        {"toward Cancel an existing file is no error", "Trip", true, "My Video Album1.mp4", false, false, {}},
        {"toward Cancel the proposal comes back", "Holiday", true, "My Video Album1.mp4", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // With the default name and Trip.mp4 both taken, the proposal is "My Video Album1.mp4",
        // which the empty, illegal and Cancel cases return to.
        f.files = {QStringLiteral("My Video Album.mp4"), QStringLiteral("Trip.mp4")};
        OutputDialogModel model(f.request(), f.env());
        // Whatever the outcome, the model's own file name becomes the returned text.
        const OutputDialogModel::Leave leave = model.leaveFileName(QString::fromUtf8(c.text), c.towardCancel);
        EXPECT_EQ(leave.text, QString::fromUtf8(c.expected));
        EXPECT_EQ(model.fileName(), leave.text);
        EXPECT_EQ(leave.refocus, c.refocus);
        EXPECT_EQ(leave.selectAll, c.selectAll);
        if (c.error.isEmpty()) {
            // An error is always a single box with the error icon and only an OK button.
            EXPECT_TRUE(f.prompts.shown.empty());
        } else {
            ASSERT_EQ(f.prompts.shown.size(), 1u);
            EXPECT_EQ(f.prompts.shown[0].text, c.error);
            EXPECT_EQ(f.prompts.shown[0].icon, Prompts::Icon::Error);
            EXPECT_EQ(f.prompts.shown[0].buttons, Prompts::Buttons::Ok);
        }
    }
}

TEST(OutputDialogModel, IllegalNameRestoresTheLastAcceptedName) {
    Fixture f;
    OutputDialogModel model(f.request(), f.env());
    // An accepted name replaces the one restored on an illegal entry. After "Beach" is accepted,
    // "Be:ach" goes back to Beach.mp4, not to the proposal.
    EXPECT_EQ(model.leaveFileName(QStringLiteral("Beach"), false).text, QStringLiteral("Beach.mp4"));
    EXPECT_EQ(model.enterFileName(QStringLiteral("Beach.mp4")), QStringLiteral("Beach"));
    EXPECT_EQ(model.leaveFileName(QStringLiteral("Be:ach"), false).text, QStringLiteral("Beach.mp4"));
}

TEST(OutputDialogModel, ResultMode) {
    struct Case {
        const char* name;
        bool picVisible, musicVisible;
        int picFirst, musicFirst;
        bool autoFit;
        int click;  // 0: none
        int tag;
    };
    // Tags 1 to 4 are the picture group and 5 to 7 the music group. With no click, the visible
    // group's preferred index picks the tag: picture index 2 gives 3, music index 1 gives 5 + 1 =
    // 6. An index out of range, or one pointing at 3 or 7 with AutoFit off, gives the group's
    // first button. With neither group visible, the music group decides. Clicks on hidden or
    // disabled buttons are ignored.
    const Case cases[] = {
        {"preferred picture mode", true, false, 2, 1, true, 0, 3},
        {"preferred music mode", false, true, 0, 1, true, 0, 6},
        {"user choice", true, false, 0, 1, true, 4, 4},
        {"a click in the hidden group does not count", true, false, 1, 1, true, 7, 2},
        {"no songs: the music group counts", false, false, 0, 2, true, 0, 7},
        {"unknown preference keeps the first button", true, false, 9, -1, true, 0, 1},
        {"unknown music preference", false, true, 0, 3, true, 0, 5},
        {"disabled preference moves to the first enabled", true, false, 2, 1, false, 0, 1},
        {"disabled music preference moves too", false, true, 0, 2, false, 0, 5},
        {"no songs and only clips", false, false, 0, 2, false, 0, 5},
        {"a disabled button cannot be chosen", false, true, 0, 1, false, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        OutputDialogRequest r = f.request();
        r.PicFirstVisible = c.picVisible;
        r.MusicFirstVisible = c.musicVisible;
        r.PicFirstIndex = c.picFirst;
        r.MusicFirstIndex = c.musicFirst;
        r.AutoFitEnabled = c.autoFit;
        OutputDialogModel model(r, f.env());
        // Only modes 3 and 7 depend on AutoFitEnabled.
        EXPECT_EQ(model.isEnabled(3), c.autoFit);
        EXPECT_EQ(model.isEnabled(7), c.autoFit);
        if (c.click) model.check(c.click);
        // Accepting with the current name is what turns the checked mode into the result's Tag.
        model.accept(model.fileName());
        EXPECT_EQ(model.result().Tag, c.tag);
        int checkedPic = 0;
        // Each bool counts as 0 or 1. Exactly one picture button stays checked even when the music
        // group decides the tag.
        for (int m = 1; m <= 4; ++m) checkedPic += model.isChecked(m);
        EXPECT_EQ(checkedPic, 1);  // one button of each group is checked
    }
}

TEST(OutputDialogModel, OpensAndClosesWithTheMainWindow) {
    Fixture f;
    OutputDialogRequest r = f.request();
    r.ProfileIndex = 1;
    {
        // Construction reports the main window busy and the selected profile. The profile index is
        // saved only when the model goes.
        OutputDialogModel model(r, f.env());
        EXPECT_EQ(f.ready, std::vector<bool>{false});
        EXPECT_EQ(f.selected, std::vector<int>{1});
        EXPECT_EQ(model.profile(), kAvi);
        EXPECT_EQ(model.fileName(), QStringLiteral("My Video Album.avi"));
        EXPECT_TRUE(f.saved.empty());

        // Nothing chosen yet: cancelled.
        EXPECT_EQ(model.result().Tag, 0);
        // Accepting takes the tag from the checked mode; the default picture index gives 1. The
        // two close calls and the destructor together save the index and free the main window
        // once, as the checks after the block show.
        model.accept(QStringLiteral("Final.avi"));
        model.close();
        model.close();
        const OutputDialogResult result = model.result();
        EXPECT_EQ(result.Tag, 1);
        EXPECT_EQ(result.OutputFileName, QStringLiteral("Final.avi"));
        EXPECT_EQ(result.ProfileIndex, 1);
    }
    EXPECT_EQ(f.saved, std::vector<int>{1});
    EXPECT_EQ(f.ready, (std::vector<bool>{false, true}));

    // A cancelled dialog that is simply dropped still lets the main window go on.
    Fixture g;
    { OutputDialogModel model(g.request(), g.env()); }
    EXPECT_EQ(g.ready, (std::vector<bool>{false, true}));
    EXPECT_EQ(g.saved, std::vector<int>{0});

    // A stored index past the profile rows falls back to the first row.
    Fixture h;
    OutputDialogRequest past = h.request();
    past.ProfileIndex = 40;
    OutputDialogModel model(past, h.env());
    EXPECT_EQ(model.profileIndex(), 0);
    EXPECT_EQ(model.outputExtension(), QStringLiteral(".mp4"));
}

TEST(OutputDialogModel, LayoutWithAndWithoutSongs) {
    Fixture f;
    OutputDialogRequest r = f.request();
    OutputDialogModel withSongs(r, f.env());
    EXPECT_EQ(withSongs.clientHeight(), 460);
    EXPECT_EQ(withSongs.videoSettingsTop(), 233);
    EXPECT_EQ(withSongs.outputFileTop(), 355);
    EXPECT_TRUE(withSongs.imageMusicShown());

    // Without songs the image and music rows are hidden. The dialog is 174 pixels shorter, and the
    // video settings and output file rows move up by 173.
    r.MusicCount = 0;
    OutputDialogModel noSongs(r, f.env());
    EXPECT_EQ(noSongs.clientHeight(), 286);
    EXPECT_EQ(noSongs.videoSettingsTop(), 60);
    EXPECT_EQ(noSongs.outputFileTop(), 182);
    EXPECT_FALSE(noSongs.imageMusicShown());
}

TEST(OutputDialogModel, MoreSettingsRefreshTheExtras) {
    Fixture f;
    OutputDialogEnvironment env = f.env();
    // The callback returns a whole new OutputExtras, and the model replaces its extras with it, so
    // HeaderEnabled from the request is lost.
    env.openMoreSettings = [&f](int page) {
        f.moreCalls = page;
        OutputExtras e;
        e.BackgroundEnabled = true;
        e.ImageLogoEnabled = true;
        return e;
    };
    OutputDialogRequest r = f.request();
    r.Extras.HeaderEnabled = true;
    OutputDialogModel model(r, env);
    EXPECT_TRUE(model.extras().HeaderEnabled);
    model.openMoreSettings(3);
    EXPECT_EQ(f.moreCalls, 3);
    EXPECT_FALSE(model.extras().HeaderEnabled);
    EXPECT_TRUE(model.extras().BackgroundEnabled);
    EXPECT_TRUE(model.extras().ImageLogoEnabled);
}
