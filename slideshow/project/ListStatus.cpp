/*
 * Derives the main window's status-bar texts and its menu and popup enable states from the two
 * lists' counts and a few flags. It also reorders a list after a drag and drop, and decides when
 * the focused picture is loaded into the preview. Apart from the list moves in MoveSelectedNodes
 * and the PreviewPicId updates in focusChanged, the functions only compute values for the caller
 * to apply.
 */
#include "slideshow/project/ListStatus.h"

#include "platform/base/DelphiFormat.h"

#include <QVariantList>
#include <algorithm>

// Duration is in microseconds. For 3723456789 the parts are 1 h, 2 min, 3 s and 456 ms. Style 0
// gives "01:02:03", style 3 gives "01:02:03.456", and an unknown style gives an empty string.
QString FormatDuration(int Style, int64_t Duration) {
    const qint64 hours = Duration / 3600000000LL;
    const qint64 minutes = Duration / 60000000LL % 60;
    const qint64 seconds = Duration / 1000000LL % 60;
    // The remainder is below 1000000, so multiplying by 1000 first stays small. The fraction is
    // truncated to whole milliseconds: 456789 µs gives 456.
    const qint64 milliseconds = Duration % 1000000LL * 1000 / 1000000;
    const QVariantList args{hours, minutes, seconds, milliseconds};
    const auto f = [&args](const char16_t* fmt) { return DelphiFormat::format(QString::fromUtf16(fmt), args); };
    switch (Style) {
    case 0:
        return f(u"%.2d:%.2d:%.2d");
    case 1:
        if (hours > 0) return f(u"%.2d時%.2d分%.2d秒");
        // "%1:" and "%2:" pick arguments by index (minutes, seconds). The hours are left out when
        // they are zero.
        if (minutes > 0) return f(u"%1:.2d分%2:.2d秒");
        return f(u"%2:.2d秒");
    case 2:
        if (hours > 0) return f(u"%.2d:%.2d:%.2d");
        return f(u"%1:.2d:%2:.2d");
    case 3:
        return f(u"%.2d:%.2d:%.2d.%.3d");
    default:
        return QString();
    }
}

QString ListFileName(const QString& path) {
    // Both slash kinds count as separators. With no separator the cut is -1, so the whole string
    // is returned. "C:\a\b.lif" gives "b.lif".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

ListCounts CountListItems(const MyRecList& vsttree, const MyRecList& vsttree1) {
    ListCounts counts;
    for (int i = 0; i < vsttree.count(); ++i)
        if (vsttree.at(i)->isVideo) ++counts.clips;
    // Every item of the picture list that is not a clip counts as a picture.
    counts.pictures = vsttree.count() - counts.clips;
    counts.songs = vsttree1.count();
    return counts;
}

ClearingItems ClearingItemsState(int pictureItems, int songs, bool Converting) {
    ClearingItems items;
    // While converting, nothing can be cleared, whatever the counts.
    items.clearAll = (pictureItems > 0 || songs > 0) && !Converting;
    items.clearAllImages = pictureItems > 0 && !Converting;
    items.clearAllAudios = songs > 0 && !Converting;
    return items;
}

StatusUpdate UpdateStatus(int Mode, const MyRecList& vsttree, const MyRecList& vsttree1,
                          const QString& templateCaption, bool Converting) {
    const ListCounts counts = CountListItems(vsttree, vsttree1);
    const auto panel = [](int n) { return DelphiFormat::format(QStringLiteral(" %d  "), {n}); };
    StatusUpdate s;
    s.AddVideoCount = counts.clips;
    s.panelClips = panel(counts.clips);
    s.panelPictures = panel(counts.pictures);
    s.panelSongs = panel(counts.songs);
    s.panelTemplate = QLatin1Char(' ') + templateCaption + QStringLiteral("  ");
    // The welcome panel shows only when both lists are empty and Mode is 0.
    s.welcomeVisible = vsttree.isEmpty() && vsttree1.isEmpty() && Mode == 0;
    s.clearing = ClearingItemsState(vsttree.count(), vsttree1.count(), Converting);
    return s;
}

EditMenuState UpdatePopupMenu(int songs, int thumbnails, bool Opening) {
    EditMenuState m;
    m.menuRemoveSelectedAudio = songs > 0;
    m.menuClearAllAudios = songs > 0;
    m.menuRemoveSelectedImage = thumbnails > 0 && !Opening;
    m.menuClearAllImages = thumbnails > 0 && !Opening;
    m.menuClearAll = (songs > 0 || thumbnails > 0) && !Opening;

    // The popup entries copy the menu entries, so they share the rule that images cannot be
    // removed while opening.
    m.popupmenuRemoveSelectedAudio = m.menuRemoveSelectedAudio;
    m.popupmenuClearAllAudios = m.menuClearAllAudios;
    m.popupmenuRemoveSelectedImage = m.menuRemoveSelectedImage && !Opening;
    m.popupmenuClearAllImages = m.menuClearAllImages && !Opening;
    m.popupmenuClearAll = m.menuClearAll;

    m.popupRemoveSelectedAudio = m.popupmenuRemoveSelectedAudio;
    m.popupClearAllAudios = m.popupmenuClearAllAudios;
    m.popupRemoveSelectedImage = m.popupmenuRemoveSelectedImage;
    m.popupClearAllImages = m.popupmenuClearAllImages;
    return m;
}

ListPopupState UpdatePopupMenuInList(PopupSender sender, bool Converting, bool listHasSelection,
                                     int ImageSelectedID, int lrcItemTag) {
    ListPopupState p;
    // Any sender other than the thumbnail window shows the song entries; the thumbnail window
    // shows the image entries instead.
    const bool list = sender != PopupSender::ThumbnailWindow;
    p.focusSongList = list;
    p.popupRemoveSelectedAudio = list;
    p.popupAddaudioFiles = list;
    p.popupClearAllAudios = list;
    p.popupRemoveSelectedImage = !list;
    p.popupAddimage = !list;
    p.popupMenuAddVideoFile = !list;
    p.popupClearAllImages = !list;
    if (list) {
        // Adding songs is enabled only from the song list itself, and only while not converting.
        p.popupAddaudioFilesEnabled = sender == PopupSender::SongList && !Converting;
        p.popupOpenFileLocationEnabled = listHasSelection;
    } else {
        p.popupOpenFileLocationEnabled = ImageSelectedID != -1;
    }
    p.popupMenuEdit = false;
    // The lyrics entry appears only for the song list when lrcItemTag is 0.
    p.popUpmenuLRC = sender == PopupSender::SongList && lrcItemTag == 0;
    return p;
}

// Returns one flag per menu tag. With tags {0,1,2} and Id 1 the result is {false,true,false}.
std::vector<bool> TemplateItemsChecked(int Id, const QList<int>& itemTags) {
    std::vector<bool> checked;
    checked.reserve(size_t(itemTags.size()));
    for (int tag : itemTags) checked.push_back(tag == Id);
    return checked;
}

bool MoveSelectedNodes(MyRecList& list, std::vector<int> selected, int target, DropMode mode) {
    PMyRec targetRec = list.at(target);
    // A target index with no record, or DropMode::None, moves nothing.
    if (!targetRec || mode == DropMode::None) return false;
    std::sort(selected.begin(), selected.end());
    // Sorting and removing duplicates makes each item move once, in list order.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());

    // Each moved item goes before or after the target; within each side the
    // items keep the order they had, which moving them one by one after the
    // target would reverse.
    std::vector<PMyRec> before, after;
    for (int index : selected) {
        PMyRec rec = list.at(index);
        if (!rec || rec == targetRec) continue;
        bool goesBefore = false;
        switch (mode) {
        case DropMode::Above: goesBefore = true; break;
        case DropMode::Below: goesBefore = false; break;
        // Dropping onto a node puts items from below the target before it and items from above it
        // after it. In [A,B,C,D,E], dropping A and E on C gives B,E,C,A,D.
        case DropMode::OnNode: goesBefore = target < index; break;
        case DropMode::None: break;
        }
        (goesBefore ? before : after).push_back(rec);
    }
    // If the only item selected was the target, the list is left untouched and false is returned.
    if (before.empty() && after.empty()) return false;

    std::vector<PMyRec> order;
    order.reserve(size_t(list.count()));
    const auto moved = [&](PMyRec rec) {
        return std::find(before.begin(), before.end(), rec) != before.end() ||
               std::find(after.begin(), after.end(), rec) != after.end();
    };
    // Builds the full new order: the unmoved items keep their places, and the moved ones are
    // grouped around the target.
    for (int i = 0; i < list.count(); ++i) {
        PMyRec rec = list.at(i);
        if (rec == targetRec) {
            order.insert(order.end(), before.begin(), before.end());
            order.push_back(rec);
            order.insert(order.end(), after.begin(), after.end());
        } else if (!moved(rec)) {
            order.push_back(rec);
        }
    }

    bool changed = false;
    // Each step brings order[i] to position i. Earlier positions are already final, so only real
    // moves report a change.
    for (int i = 0; i < int(order.size()); ++i) {
        const int from = list.indexOf(order[size_t(i)]);
        if (from != i) {
            list.move(from, i);
            changed = true;
        }
    }
    return changed;
}

// Drags are accepted only from this same list, and never while converting.
bool ListDragRules::dragAccepted(bool sourceIsThisList) const { return sourceIsThisList && !isConverting(); }

bool ListDragRules::dragDrop(const std::vector<int>& selected, int target, DropMode mode, bool insideThisList) {
    if (isConverting()) return false;
    // Any drop while not converting marks the document modified, even one from outside that then
    // moves nothing.
    markModified();
    if (!insideThisList) return false;
    return MoveSelectedNodes(list_, selected, target, mode);
}

PictureListModel::FocusResult PictureListModel::focusChanged(
    int focusedRow, int selectedCount, QString& PreviewPicId,
    const std::function<bool(const QString& file)>& loadSource) const {
    FocusResult r;
    const bool converting = isConverting();
    // The preview is loaded only when focus reaches a different item while not converting.
    if (const PMyRec rec = list().at(focusedRow); rec && !converting && rec->Id != PreviewPicId) {
        // A picture that cannot be read must not be taken for the one held.
        r.pictureLoaded = loadSource && loadSource(rec->OriginalImageFileName);
        // After a failed load the held Id is empty, so focusing the same item again tries the load
        // again.
        PreviewPicId = r.pictureLoaded ? rec->Id : QString();
    }
    r.openFileLocationEnabled = selectedCount > 0;
    // A multiple or empty selection, or converting, drops the held Id. The next single focus then
    // reloads the picture.
    if (selectedCount != 1 || converting) PreviewPicId.clear();
    return r;
}
