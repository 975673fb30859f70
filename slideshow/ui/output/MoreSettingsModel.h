#pragma once
#include "slideshow/export/ExportPlan.h"
#include "slideshow/export/PicturePrep.h"

#include <QImage>
#include <QString>
#include <functional>

class FileDialogs;
class SlideshowSettings;
struct ItemListProject;
struct TMyRec;

// The extras of the exported video as the main window keeps them: what the
// export reads (with the overlays of a picture opening or closing), plus what
// only the item list file keeps.
struct MoreSettings {
    OutputExtras Extras;
    double HeaderAspectRatio = 0.0;
    double TrailerAspectRatio = 0.0;
    bool HeaderFlag9 = false, TrailerFlag9 = false;  // kept for the item list file

    MoreSettings();

    // The picture list's file carries them; both ways keep every field it has.
    void toItemList(ItemListProject& project) const;
    void fromItemList(const ItemListProject& project);
};

// The overlays of a temporary record while the edit dialog runs on it.
struct OverlayEdit {
    QString OriginalImageFileName;
    QString AddTexts;
    QString AddImages;
    QString AddEdgeImage;
    bool EnableEdge = false;
    QImage preview;  // the edit dialog's preview picture as OK left it; null after Cancel
};

// What the more-settings dialog reaches outside itself. Every member may be left empty.
struct MoreSettingsEnvironment {
    FileDialogs* dialogs = nullptr;
    SlideshowSettings* settings = nullptr;  // start folders HOD, TOD, EOD, BOD
    std::function<bool(const QString&)> fileExists;   // default: on disk
    std::function<bool(const QString&)> isImageFile;  // default: IsImageFile
    std::function<void(TMyRec&)> videoInfo;           // default: GetVideoInfo
    std::function<void()> setModified;                // ProjectModified
    // Runs the edit dialog on a temporary record (id 0 opening, 1 closing,
    // 2 watermark); empty: the Edit buttons are not offered.
    std::function<void(OverlayEdit& record, int id)> editOverlays;
    QString OutputSizeText;      // "W*H" of the current profile
    QString logoPicture;         // drawn on the watermark canvas; default pictures/logo.jpg
    QString watermarkCanvasFile; // default Temp/~logo.bmp in the cache folder
};

// The rules of the more-settings dialog without widgets. The controls are
// working copies; OK writes them into the settings, except what the Edit
// buttons and the file pickers store at once.
class MoreSettingsModel {
public:
    enum Segment { Opening = 0, Closing = 1 };
    enum class Target { Opening, Closing, AlbumFrame, Background };

    struct SegmentControls {
        bool checked = false;
        int mode = 0;  // 0 picture, 1 video clip
        QString path;  // the file edit's hint: the full path
        int seconds = 5;
        bool mute = false;
    };
    struct FileControls {
        bool checked = false;
        QString path;
    };
    struct SegmentLayout {
        bool video = false;
        QString muteText;
        bool muteVisible = true;
        bool timeVisible = true;  // preview, time label, spin edit, seconds label
    };

    MoreSettingsModel(MoreSettings& settings, MoreSettingsEnvironment env);

    SegmentControls segment[2];
    // What each segment's preview shows: the picture with its overlays as the
    // export prepares it, or the edit dialog's preview after an edit; null
    // while the segment is not editable.
    QImage segmentPreview[2];
    FileControls albumFrame;
    FileControls background;
    bool aEnableTextLogo = false;
    bool aEnableImageLogo = false;
    QString aTextLogoStr;
    QString aImageLogoStr;

    // Change handlers.
    void setSegmentChecked(Segment s, bool on);
    void setSegmentFile(Segment s, const QString& path);
    void setSegmentMode(Segment s, int mode);
    void setSegmentSeconds(Segment s, int seconds);
    void setSegmentMute(Segment s, bool on);
    void setFileChecked(Target t, bool on);
    void setFile(Target t, const QString& path);  // any target
    // A key in a file edit: Backspace empties it, any other key is dropped.
    void keyInFileEdit(Target t, bool backspace);

    SegmentLayout layout(Segment s) const;
    // The segment's Edit and remove buttons, and whether its preview shows the file.
    bool segmentEditable(Segment s) const;
    // The album frame's or background's preview and remove button.
    bool fileUsable(Target t) const;
    bool editOffered() const { return static_cast<bool>(env_.editOverlays); }

    // The browse buttons; false when nothing was picked.
    bool pickFile(Target t);
    static QString filterOf(Target t, int segmentMode);

    // Edit buttons: the overlays of a picture opening or closing, stored at once.
    void editSegment(Segment s);
    // The watermark editor: its result stays in the working copies.
    bool editWatermark();
    // A canvas of the output size with the logo picture filling its width from
    // the top; blank when the picture cannot be drawn, null for a size text
    // that is not two whole numbers.
    static QImage watermarkCanvas(const QString& logoPicture, const QString& outputSizeText);

    // The text of a watermark string's first entry, as its hidden edit shows it.
    static QString firstEntry(const QString& list);

    void accept();

private:
    bool exists(const QString& path) const;
    bool isImage(const QString& path) const;
    void modified();
    FileControls& fileControls(Target t);
    void applyKind(Segment s);
    void preparePreview(Segment s);

    MoreSettings& settings_;
    MoreSettingsEnvironment env_;
};
