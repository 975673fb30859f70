/*
 * Tests the list-status helpers: duration text, file names taken from paths, status-bar and menu
 * states, template check marks, and drag-and-drop reordering through PictureListModel. Each test
 * builds MyRecList lists with the local helpers, calls a function that returns a plain state
 * struct, and compares its fields with a table of cases, using SCOPED_TRACE to name the failing
 * row. The model tests pass the export flag, the modified callback and the picture loader in as
 * lambdas. This lets a test count the calls and switch the export state on between steps.
 */
#include "slideshow/project/ListStatus.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Appends a record and fills only the fields the tested functions read: the display name, an Id
// built from a fixed prefix plus the name, a path under /photos/ and the clip flag. For example,
// "a.jpg" gets OriginalImageFileName "/photos/a.jpg". The record is returned so a caller can
// change it further.
PMyRec addItem(MyRecList& list, const QString& name, bool clip = false) {
    PMyRec rec = list.append();
    rec->Text = name;
    rec->Id = QStringLiteral("Pictrues") + name;
    rec->OriginalImageFileName = QStringLiteral("/photos/") + name;
    rec->isVideo = clip;
    return rec;
}

// Builds a list of picture records in the given order; the move tests use it for their starting
// order A to F.
MyRecList listOf(const QStringList& names) {
    MyRecList list;
    for (const QString& n : names) addItem(list, n);
    return list;
}

// Reads the display names back in list order, so a reorder can be checked as one joined string
// such as "BCADEF".
QStringList namesOf(const MyRecList& list) {
    QStringList names;
    for (int i = 0; i < list.count(); ++i) names << list.at(i)->Text;
    return names;
}

}  // namespace

TEST(FormatDurationTest, StylesAndUnits) {
    // Durations are in microseconds, so 75 * s is one minute fifteen seconds.
    constexpr int64_t s = 1000000;
    constexpr int64_t h = 3600 * s;
    struct Case {
        int style;
        int64_t duration;
        const char16_t* expected;
    };
    // Style 0 is hh:mm:ss with unbounded hours and the fraction dropped, so 100 h 59.999999 s
    // gives 100:00:59. Style 1 uses unit characters and leaves out leading zero units. Style 2 is
    // mm:ss until there are hours. Style 3 adds truncated milliseconds, so 999 µs gives .000 and
    // 456789 µs gives .456. Any other style, negative ones included, gives an empty string.
    const Case cases[] = {
        {0, 0, u"00:00:00"},
        {0, 75 * s, u"00:01:15"},
        {0, 25 * h, u"25:00:00"},              // hours are not wrapped
        {0, 100 * h + 59 * s + 999999, u"100:00:59"},
        {1, 75 * s, u"01分15秒"},
        {1, 5 * s, u"05秒"},
        {1, 0, u"00秒"},
        {1, h + 2 * 60 * s + 5 * s, u"01時02分05秒"},
        {1, h, u"01時00分00秒"},               // whole hours keep the zero units
        {2, 75 * s, u"01:15"},
        {2, 59 * s, u"00:59"},
        {2, 2 * h + 3 * s, u"02:00:03"},
        {3, h + 2 * 60 * s + 3 * s + 456789, u"01:02:03.456"},
        {3, 999, u"00:00:00.000"},              // below a millisecond
        {3, 1000, u"00:00:00.001"},
        {4, 75 * s, u""},
        {-1, 75 * s, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " duration " << c.duration);
        // The expected texts are UTF-16 literals turned into QString, so the unit characters
        // compare exactly.
        EXPECT_EQ(FormatDuration(c.style, c.duration), QString::fromUtf16(c.expected));
    }
}

TEST(ListFileNameTest, TakesTheLastPartOfEitherSeparator) {
    // Both '/' and '\\' count as separators; a name without one comes back whole, and a null
    // string comes back null.
    EXPECT_EQ(ListFileName(QStringLiteral("/music/a b/song.lrc")), QStringLiteral("song.lrc"));
    EXPECT_EQ(ListFileName(QStringLiteral("C:\\lyrics\\歌.ksc")), QStringLiteral("歌.ksc"));
    EXPECT_EQ(ListFileName(QStringLiteral("plain.aks")), QStringLiteral("plain.aks"));
    EXPECT_EQ(ListFileName(QString()), QString());
}

// The status bar follows the lists as items are added and removed.
TEST(UpdateStatusTest, CountsAfterAddingAndRemoving) {
    // Both lists outlive the steps, so each change builds on the earlier ones and the expected
    // counts are running totals.
    MyRecList pictures;
    MyRecList songs;
    struct Step {
        const char* what;
        std::function<void()> change;
        int pictures, clips, songs;
        bool welcome;
    };
    // Clips are counted apart from pictures: after "a.jpg" and "b.mp4" both counts are 1. Removing
    // index 1 removes b.mp4. In mode 0 the welcome panel shows only when both lists are empty.
    const Step steps[] = {
        {"empty", [] {}, 0, 0, 0, true},
        {"picture", [&] { addItem(pictures, QStringLiteral("a.jpg")); }, 1, 0, 0, false},
        {"clip", [&] { addItem(pictures, QStringLiteral("b.mp4"), true); }, 1, 1, 0, false},
        {"two more pictures", [&] { addItem(pictures, QStringLiteral("c.jpg")); addItem(pictures, QStringLiteral("d.png")); }, 3, 1, 0, false},
        {"song", [&] { addItem(songs, QStringLiteral("s.mp3")); }, 3, 1, 1, false},
        {"remove the clip", [&] { pictures.remove(1); }, 3, 0, 1, false},
        {"clear the pictures", [&] { pictures.clear(); }, 0, 0, 1, false},
        {"remove the song", [&] { songs.remove(0); }, 0, 0, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Mode 0 with a template name and no export running.
        const StatusUpdate s = UpdateStatus(0, pictures, songs, QStringLiteral("クラシック"), false);
        // Each panel shows its number with one leading space and two trailing spaces, so 3 gives "
        // 3  ".
        EXPECT_EQ(s.panelPictures, QStringLiteral(" %1  ").arg(step.pictures));
        EXPECT_EQ(s.panelClips, QStringLiteral(" %1  ").arg(step.clips));
        EXPECT_EQ(s.panelSongs, QStringLiteral(" %1  ").arg(step.songs));
        // AddVideoCount must match the clip count shown in the panel.
        EXPECT_EQ(s.AddVideoCount, step.clips);
        EXPECT_EQ(s.panelTemplate, QStringLiteral(" クラシック  "));
        EXPECT_EQ(s.welcomeVisible, step.welcome);
        // Mode 1 never shows the welcome panel.
        EXPECT_FALSE(UpdateStatus(1, pictures, songs, QString(), false).welcomeVisible);
    }
}

TEST(UpdateStatusTest, ClearingItemsFollowTheListsAndTheExport) {
    struct Case {
        int pictures, songs;
        bool converting;
        ClearingItems expected;
    };
    // clearAll is on when either list has items, clearAllImages follows the pictures and
    // clearAllAudios follows the songs. A running export turns off all three even when the lists
    // have items.
    const Case cases[] = {
        {0, 0, false, {false, false, false}},
        {2, 0, false, {true, true, false}},
        {0, 3, false, {true, false, true}},
        {1, 1, false, {true, true, true}},
        {1, 1, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictures << " pictures, " << c.songs << " songs, converting "
                                        << c.converting);
        MyRecList pictures, songs;
        // The names are plain numbers, because only the counts matter here.
        for (int i = 0; i < c.pictures; ++i) addItem(pictures, QString::number(i));
        for (int i = 0; i < c.songs; ++i) addItem(songs, QString::number(i));
        const ClearingItems got = UpdateStatus(0, pictures, songs, QString(), c.converting).clearing;
        EXPECT_EQ(got.clearAll, c.expected.clearAll);
        EXPECT_EQ(got.clearAllImages, c.expected.clearAllImages);
        EXPECT_EQ(got.clearAllAudios, c.expected.clearAllAudios);
    }
}

TEST(UpdatePopupMenuTest, EditMenuAndItsTwins) {
    struct Case {
        int songs, thumbnails;
        bool opening;
        bool audio, images, all;  // expected
    };
    // The audio items follow the song count and stay on while opening. The image items need
    // thumbnails and no opening. Clear-all needs either list non-empty and no opening, so 2 songs
    // and 3 thumbnails while opening give audio only.
    const Case cases[] = {
        {0, 0, false, false, false, false},
        {2, 0, false, true, false, true},
        {0, 3, false, false, true, true},
        {0, 3, true, false, false, false},  // pictures are being added
        {2, 3, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.songs << " songs, " << c.thumbnails << " thumbnails, opening "
                                        << c.opening);
        const EditMenuState m = UpdatePopupMenu(c.songs, c.thumbnails, c.opening);
        // Each group of six twin items must agree, so changing one menu alone makes this loop
        // fail.
        for (bool audio : {m.menuRemoveSelectedAudio, m.menuClearAllAudios, m.popupmenuRemoveSelectedAudio,
                           m.popupmenuClearAllAudios, m.popupRemoveSelectedAudio, m.popupClearAllAudios})
            EXPECT_EQ(audio, c.audio);
        for (bool images : {m.menuRemoveSelectedImage, m.menuClearAllImages, m.popupmenuRemoveSelectedImage,
                            m.popupmenuClearAllImages, m.popupRemoveSelectedImage, m.popupClearAllImages})
            EXPECT_EQ(images, c.images);
        EXPECT_EQ(m.menuClearAll, c.all);
        EXPECT_EQ(m.popupmenuClearAll, c.all);
    }
}

TEST(UpdatePopupMenuInListTest, SongListAndThumbnailWindow) {
    // A song-list popup shows only the audio items and the lyrics item, hides the edit item, and
    // reports adding audio as enabled.
    const ListPopupState songs = UpdatePopupMenuInList(PopupSender::SongList, false, true, 4, 0);
    EXPECT_TRUE(songs.focusSongList);
    EXPECT_TRUE(songs.popupRemoveSelectedAudio && songs.popupAddaudioFiles && songs.popupClearAllAudios);
    EXPECT_FALSE(songs.popupRemoveSelectedImage || songs.popupAddimage || songs.popupMenuAddVideoFile ||
                 songs.popupClearAllImages);
    EXPECT_EQ(songs.popupAddaudioFilesEnabled, std::optional<bool>(true));
    EXPECT_TRUE(songs.popupOpenFileLocationEnabled);  // from the list's selection, not the thumbnail
    EXPECT_TRUE(songs.popUpmenuLRC);
    EXPECT_FALSE(songs.popupMenuEdit);

    // With the second argument true, adding audio is reported disabled. With the third false, open
    // location is off. A nonzero last argument hides the lyrics item.
    const ListPopupState busy = UpdatePopupMenuInList(PopupSender::SongList, true, false, -1, 1);
    EXPECT_EQ(busy.popupAddaudioFilesEnabled, std::optional<bool>(false));
    EXPECT_FALSE(busy.popupOpenFileLocationEnabled);
    EXPECT_FALSE(busy.popUpmenuLRC);  // its Tag is set

    // A picture-list sender still focuses the song list, but adding audio is reported disabled and
    // the lyrics item is hidden.
    const ListPopupState pictures = UpdatePopupMenuInList(PopupSender::PictureList, false, true, -1, 0);
    EXPECT_TRUE(pictures.focusSongList);
    EXPECT_EQ(pictures.popupAddaudioFilesEnabled, std::optional<bool>(false));
    EXPECT_FALSE(pictures.popUpmenuLRC);

    struct Case {
        int selected;
        bool openLocation;
    };
    // For the thumbnail window only the image items show, and open location follows the selected
    // index alone: -1 disables it, while 0 or 7 enable it. Adding audio is left unset, as an empty
    // optional.
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{7, true}}) {
        SCOPED_TRACE(c.selected);
        const ListPopupState thumbs = UpdatePopupMenuInList(PopupSender::ThumbnailWindow, false, true, c.selected, 0);
        EXPECT_FALSE(thumbs.focusSongList);
        EXPECT_FALSE(thumbs.popupRemoveSelectedAudio || thumbs.popupAddaudioFiles || thumbs.popupClearAllAudios);
        EXPECT_TRUE(thumbs.popupRemoveSelectedImage && thumbs.popupAddimage && thumbs.popupMenuAddVideoFile &&
                    thumbs.popupClearAllImages);
        EXPECT_FALSE(thumbs.popupAddaudioFilesEnabled.has_value());
        EXPECT_EQ(thumbs.popupOpenFileLocationEnabled, c.openLocation);
        EXPECT_FALSE(thumbs.popUpmenuLRC);
        EXPECT_FALSE(thumbs.popupMenuEdit);
    }
}

TEST(TemplateItemsCheckedTest, ChecksEveryItemWithTheTag) {
    // The result has one entry per tag, true where the tag equals the first argument. A value such
    // as 99 matches nothing and gives six falses.
    const QList<int> tags{0, 13, 1, 4, 5, 2};
    EXPECT_EQ(TemplateItemsChecked(4, tags), (std::vector<bool>{false, false, false, true, false, false}));
    EXPECT_EQ(TemplateItemsChecked(13, tags), (std::vector<bool>{false, true, false, false, false, false}));
    EXPECT_EQ(TemplateItemsChecked(99, tags), std::vector<bool>(6, false));
}

TEST(MoveSelectedNodesTest, DropModesAndSelections) {
    // Above puts the moved records just before the target, and Below puts them just after it.
    // OnNode puts records from before the target after it, and records from after it before it.
    // Moved records keep their list order whatever order the selection gives. The target itself
    // never moves. With no mode, a target of -1 or a target past the end, nothing changes.
    // Positions outside the list are ignored.
    struct Case {
        const char* what;
        std::vector<int> selected;
        int target;
        DropMode mode;
        const char* expected;  // names after the drop
    };
    // Start order: A B C D E F
    const Case cases[] = {
        {"above, from below", {4}, 1, DropMode::Above, "AEBCDF"},
        {"above, from above", {0}, 3, DropMode::Above, "BCADEF"},
        {"below, from above", {0}, 3, DropMode::Below, "BCDAEF"},
        {"below, from below", {5}, 1, DropMode::Below, "ABFCDE"},
        {"onto the item above", {2}, 1, DropMode::OnNode, "ACBDEF"},
        {"onto an item further down", {1}, 4, DropMode::OnNode, "ACDEBF"},
        {"several above keep their order", {1, 3, 5}, 0, DropMode::Above, "BDFACE"},
        {"several below keep their order", {0, 1, 2}, 4, DropMode::Below, "DEABCF"},
        {"several after the target keep their order", {0, 2}, 5, DropMode::OnNode, "BDEFAC"},
        {"onto a target amid the selection: each side by its position", {0, 2, 5}, 3, DropMode::OnNode, "BFDACE"},
        {"selection given out of order", {4, 0, 2}, 5, DropMode::Below, "BDFACE"},
        {"the target itself stays", {2}, 2, DropMode::Below, "ABCDEF"},
        {"no drop mode", {0}, 3, DropMode::None, "ABCDEF"},
        {"no target", {0}, -1, DropMode::Below, "ABCDEF"},
        {"target past the end", {0}, 6, DropMode::Above, "ABCDEF"},
        {"positions outside the list are skipped", {-1, 9, 1}, 5, DropMode::Below, "ACDEFB"},
        {"already in place", {1}, 2, DropMode::Above, "ABCDEF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MyRecList list = listOf({"A", "B", "C", "D", "E", "F"});
        std::vector<PMyRec> records;
        for (int i = 0; i < list.count(); ++i) records.push_back(list.at(i));
        // The return value must be true exactly when the order changed, so "already in place"
        // returns false.
        const bool changed = MoveSelectedNodes(list, c.selected, c.target, c.mode);
        EXPECT_EQ(namesOf(list).join(QString()), QString::fromLatin1(c.expected));
        EXPECT_EQ(changed, QString::fromLatin1(c.expected) != QStringLiteral("ABCDEF"));
        // Records keep their addresses: dialogs may hold them.
        for (PMyRec rec : records) EXPECT_GE(list.indexOf(rec), 0);
        // No record may be lost or duplicated by a move.
        EXPECT_EQ(list.count(), 6);
    }
}

TEST(ListDragRulesTest, DropsMarkTheProjectAndRefuseDuringExport) {
    MyRecList list = listOf({"A", "B", "C"});
    bool converting = false;
    int modified = 0;
    // The model works on the given list in place; the export check and the modified callback are
    // set as lambdas after construction.
    PictureListModel model(list);
    model.converting = [&] { return converting; };
    model.setModified = [&] { ++modified; };

    EXPECT_TRUE(PictureListModel::dragAllowed());
    // A drag is accepted only when its argument is true and no export runs.
    EXPECT_TRUE(model.dragAccepted(true));
    EXPECT_FALSE(model.dragAccepted(false));

    // A local drop reorders like MoveSelectedNodes with Below and calls setModified once.
    EXPECT_TRUE(model.dragDrop({0}, 2, DropMode::Below, true));
    EXPECT_EQ(namesOf(list).join(QString()), QStringLiteral("BCA"));
    EXPECT_EQ(modified, 1);

    // A drop from elsewhere moves nothing but still counts as a change.
    EXPECT_FALSE(model.dragDrop({0}, 2, DropMode::Below, false));
    EXPECT_EQ(namesOf(list).join(QString()), QStringLiteral("BCA"));
    EXPECT_EQ(modified, 2);

    // Once an export runs, both the drag and the drop are refused, and setModified is not called,
    // so the count stays at 2.
    converting = true;
    EXPECT_FALSE(model.dragAccepted(true));
    EXPECT_FALSE(model.dragDrop({0}, 2, DropMode::Below, true));
    EXPECT_EQ(namesOf(list).join(QString()), QStringLiteral("BCA"));
    EXPECT_EQ(modified, 2);
}

TEST(PictureListModelTest, FocusLoadsThePictureOnceAndKeepsTheIdOnlyForASingleSelection) {
    MyRecList list = listOf({"a.jpg", "b.jpg"});
    bool converting = false;
    bool loadWorks = true;
    PictureListModel model(list);
    model.converting = [&] { return converting; };
    QStringList loaded;
    // The loader records each path and returns loadWorks, so the test can see every load and make
    // one fail.
    const auto load = [&](const QString& file) {
        loaded << file;
        return loadWorks;
    };
    QString previewId;

    // Focusing index 1 with one selected loads b's original path, stores its Id as the preview Id
    // and enables open location.
    auto r = model.focusChanged(1, 1, previewId, load);
    EXPECT_TRUE(r.pictureLoaded);
    EXPECT_TRUE(r.openFileLocationEnabled);
    EXPECT_EQ(previewId, list.at(1)->Id);
    EXPECT_EQ(loaded, QStringList{QStringLiteral("/photos/b.jpg")});

    // The same picture again: already held.
    r = model.focusChanged(1, 1, previewId, load);
    EXPECT_FALSE(r.pictureLoaded);
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(previewId, list.at(1)->Id);

    // Two selected: loaded, but not kept as the single preview.
    r = model.focusChanged(0, 2, previewId, load);
    EXPECT_TRUE(r.pictureLoaded);
    EXPECT_TRUE(previewId.isEmpty());

    // Nothing focused or selected.
    previewId = list.at(0)->Id;
    r = model.focusChanged(-1, 0, previewId, load);
    EXPECT_FALSE(r.openFileLocationEnabled);
    EXPECT_TRUE(previewId.isEmpty());

    // During an export nothing is loaded and no preview is kept.
    converting = true;
    loaded.clear();
    r = model.focusChanged(0, 1, previewId, load);
    EXPECT_FALSE(r.pictureLoaded);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_TRUE(previewId.isEmpty());
    // Open location still follows the focus during an export, even though nothing is loaded.
    EXPECT_TRUE(r.openFileLocationEnabled);

    // A picture that cannot be read is not taken for the one held.
    converting = false;
    loadWorks = false;
    // The read fails, so nothing counts as loaded and the preview Id stays empty.
    r = model.focusChanged(0, 1, previewId, load);
    EXPECT_FALSE(r.pictureLoaded);
    EXPECT_TRUE(previewId.isEmpty());
}
