#pragma once
#include "slideshow/project/MyRec.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The rules behind the picture and song lists that need no display: the
// duration texts, the status bar counts, the enabling of the list menus, the
// template marks and the reordering of list items by drag and drop.

// A duration in microseconds as text.
//   0  "hh:mm:ss"                    hours are not wrapped at 24
//   1  "hh時mm分ss秒", "mm分ss秒" or "ss秒" (leading zero units left out)
//   2  "hh:mm:ss" with hours, else "mm:ss"
//   3  "hh:mm:ss.zzz"
// Any other style gives an empty text.
QString FormatDuration(int Style, int64_t Duration);

// The last part of a path, after '/' or '\' (lists read from older documents
// may hold either).
QString ListFileName(const QString& path);

struct ListCounts {
    int pictures = 0;  // picture-list items that are not clips
    int clips = 0;
    int songs = 0;
};
ListCounts CountListItems(const MyRecList& vsttree, const MyRecList& vsttree1);

// Enabled states of the clearing commands (menu items and their popup twins).
struct ClearingItems {
    bool clearAll = false;
    bool clearAllImages = false;
    bool clearAllAudios = false;
};
ClearingItems ClearingItemsState(int pictureItems, int songs, bool Converting);

// What UpdateStatus shows.
struct StatusUpdate {
    int AddVideoCount = 0;   // clips in the picture list
    QString panelSongs;      // status bar panel 2
    QString panelPictures;   // panel 4
    QString panelTemplate;   // panel 6
    QString panelClips;      // panel 7
    bool welcomeVisible = false;
    ClearingItems clearing;
};
// Mode 1 keeps the welcome panel hidden even when both lists are empty.
// templateCaption is the caption of the checked template menu item.
StatusUpdate UpdateStatus(int Mode, const MyRecList& vsttree, const MyRecList& vsttree1,
                          const QString& templateCaption, bool Converting);

// Enabling of the Edit menu's removal and clearing items, their twins in the
// removal popup and the visibility of the list popup's items, when the Edit
// menu opens or a removal starts. thumbnails is the thumbnail window's count.
struct EditMenuState {
    bool menuRemoveSelectedAudio = false;
    bool menuClearAllAudios = false;
    bool menuRemoveSelectedImage = false;
    bool menuClearAllImages = false;
    bool menuClearAll = false;
    // Removal popup twins (enabled).
    bool popupmenuRemoveSelectedAudio = false;
    bool popupmenuRemoveSelectedImage = false;
    bool popupmenuClearAllImages = false;
    bool popupmenuClearAllAudios = false;
    bool popupmenuClearAll = false;
    // List popup items (visible).
    bool popupRemoveSelectedAudio = false;
    bool popupRemoveSelectedImage = false;
    bool popupClearAllImages = false;
    bool popupClearAllAudios = false;
};
EditMenuState UpdatePopupMenu(int songs, int thumbnails, bool Opening);

// Who opens the shared list popup menu.
enum class PopupSender { SongList, PictureList, ThumbnailWindow };

// The list popup menu prepared for a sender. Fields without a value are left
// as they are.
struct ListPopupState {
    bool focusSongList = false;
    // Visible items.
    bool popupRemoveSelectedAudio = false;
    bool popupAddaudioFiles = false;
    bool popupClearAllAudios = false;
    bool popupRemoveSelectedImage = false;
    bool popupAddimage = false;
    bool popupMenuAddVideoFile = false;
    bool popupClearAllImages = false;
    bool popupMenuEdit = false;
    bool popUpmenuLRC = false;
    // Enabled items.
    std::optional<bool> popupAddaudioFilesEnabled;
    bool popupOpenFileLocationEnabled = false;
};
// listHasSelection: the sending list has selected items (lists only).
// ImageSelectedID: the thumbnail window's selected thumbnail, -1 for none.
// lrcItemTag: the Tag of the lyrics item.
ListPopupState UpdatePopupMenuInList(PopupSender sender, bool Converting, bool listHasSelection,
                                     int ImageSelectedID, int lrcItemTag);

// The checked state of each template menu item (by its Tag, in menu order)
// once Id is the current template.
std::vector<bool> TemplateItemsChecked(int Id, const QList<int>& itemTags);

// Where a dragged item is dropped relative to the item under the pointer.
enum class DropMode { None, Above, OnNode, Below };

// Moves the items at the selected positions relative to the target position:
// above puts them before the target, below after it, on the target before it
// when the target lies higher in the list than the item, else after it. The
// moved items keep their order among themselves, on both sides of the target.
// The target itself and positions outside the list are not moved. Returns
// whether the order changed.
bool MoveSelectedNodes(MyRecList& list, std::vector<int> selected, int target, DropMode mode);

// The drag-and-drop rules that both lists share. Changes of the list mark the
// project modified through setModified.
class ListDragRules {
public:
    explicit ListDragRules(MyRecList& list) : list_(list) {}
    virtual ~ListDragRules() = default;

    MyRecList& list() const { return list_; }

    std::function<void()> setModified;
    std::function<bool()> converting;  // an export runs

    // Every item may be dragged.
    static bool dragAllowed() { return true; }
    // Only drags from the same list, and none while an export runs.
    bool dragAccepted(bool sourceIsThisList) const;
    // A drop: nothing while an export runs; otherwise the project is marked
    // modified and, for a drag inside this list, the selected items are moved
    // relative to the target (target -1: none). Returns whether the order changed.
    bool dragDrop(const std::vector<int>& selected, int target, DropMode mode, bool insideThisList);

protected:
    bool isConverting() const { return converting && converting(); }
    void markModified() const {
        if (setModified) setModified();
    }

private:
    MyRecList& list_;
};

// The hidden picture list behind the thumbnail window.
class PictureListModel : public ListDragRules {
public:
    using ListDragRules::ListDragRules;

    struct FocusResult {
        bool pictureLoaded = false;          // the source picture was reloaded
        bool openFileLocationEnabled = false;
    };
    // The focus moved to the item at focusedRow (-1: none) with selectedCount
    // items selected. PreviewPicId names the item whose original the main
    // window holds; loadSource loads a file into it and says whether it could.
    FocusResult focusChanged(int focusedRow, int selectedCount, QString& PreviewPicId,
                             const std::function<bool(const QString& file)>& loadSource) const;
};
