/*
 * Holds the editable state behind the more-settings dialog and moves it between MoreSettings and
 * the widgets. The constructor copies the output extras into per-segment and per-file controls,
 * normalising modes, clamping lengths and dropping files of the wrong kind. The setters change
 * those controls, mark the project modified through the environment and rebuild the segment
 * previews. accept() writes everything back and probes a video segment for its length, sound,
 * aspect and frame rate. File tests, dialogs, overlay editing and video probing go through
 * optional environment hooks; some have built-in fallbacks, and without the others the action does
 * nothing.
 */
#include "slideshow/ui/output/MoreSettingsModel.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStringList>

#include "platform/base/AppPaths.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Services.h"
#include "platform/media/UprightPicture.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/Settings.h"

namespace {

// Durations are held in units of kSecond per second, so 5 seconds is 5,000,000.
constexpr int64_t kSecond = 1000000;

// An overlay list that contains this text holds at least one entry that is on; editWatermark tests
// for it.
const QLatin1String kEnabledEntry("|%|1");

// "desc|patterns|desc|patterns" as the file dialogs take it: one
// "desc (p1 p2)" per pair, joined by ";;".
QString dialogFilter(const QString& pairs) {
    // For example "Portable Network Graphics (*.png)|*.png|" splits into three parts; the pair at
    // index 0 gives "Portable Network Graphics (*.png)", and the trailing empty part has no
    // partner, so the loop stops.
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Pairs with an empty description are skipped.
        if (parts[i].isEmpty()) continue;
        QString desc = parts[i];
        // A description that already names its patterns, like "All (*.gif;*.png)", loses that tail
        // so the patterns appear once, space-separated: "All (*.gif *.png)".
        const int open = desc.lastIndexOf(QLatin1String(" ("));
        if (open >= 0) desc = desc.left(open);
        // SkipEmptyParts drops the empty pattern that a trailing ';' leaves, as in the video list.
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        filters << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

MoreSettings::MoreSettings() {
    // The untouched lengths, as a new main window holds them.
    Extras.HeaderDuration = 5;
    Extras.TrailerDuration = 5;
}

// The braces list the values in the same field order that fromItemList reads from ItemListSegment,
// so the two methods must change together.
void MoreSettings::toItemList(ItemListProject& p) const {
    const OutputExtras& x = Extras;
    p.Header = {x.HeaderEnabled,   x.HeaderMode,      x.HeaderFileName,   x.HeaderAddTexts,
                x.HeaderAddImages, x.HeaderEdgeImage, x.HeaderEnableEdge, x.HeaderDuration,
                x.HeaderMute,     HeaderFlag9,      HeaderAspectRatio,   x.HeaderFrameRate};
    p.Trailer = {x.TrailerEnabled,   x.TrailerMode,      x.TrailerFileName,   x.TrailerAddTexts,
                 x.TrailerAddImages, x.TrailerEdgeImage, x.TrailerEnableEdge, x.TrailerDuration,
                 x.TrailerMute,    TrailerFlag9,     TrailerAspectRatio,  x.TrailerFrameRate};
    p.FrameImageFileName = x.FrameImageFileName;
    p.FrameImageEnabled = x.FrameImageEnabled;
    p.BackgroundFileName = x.BackgroundFileName;
    p.BackgroundEnabled = x.BackgroundEnabled;
    p.TextLogoEnabled = x.TextLogoEnabled;
    p.TextLogoStr = x.TextLogoStr;
    p.ImageLogoEnabled = x.ImageLogoEnabled;
    p.ImageLogoStr = x.ImageLogoStr;
}

// Reverse of toItemList; it also takes the opening's music shift from the project, which
// toItemList does not write.
void MoreSettings::fromItemList(const ItemListProject& p) {
    OutputExtras& x = Extras;
    const ItemListSegment& h = p.Header;
    x.HeaderEnabled = h.Enabled;
    x.HeaderMode = h.Mode;
    x.HeaderFileName = h.FileName;
    x.HeaderAddTexts = h.AddTexts;
    x.HeaderAddImages = h.AddImages;
    x.HeaderEdgeImage = h.EdgeImage;
    x.HeaderEnableEdge = h.EnableEdge;
    x.HeaderDuration = h.Duration;
    x.HeaderMute = h.Mute;
    HeaderFlag9 = h.Flag9;
    HeaderAspectRatio = h.AspectRatio;
    x.HeaderFrameRate = h.FrameRate;
    x.HeaderMusicShift = p.HeaderMusicShift();
    const ItemListSegment& t = p.Trailer;
    x.TrailerEnabled = t.Enabled;
    x.TrailerMode = t.Mode;
    x.TrailerFileName = t.FileName;
    x.TrailerAddTexts = t.AddTexts;
    x.TrailerAddImages = t.AddImages;
    x.TrailerEdgeImage = t.EdgeImage;
    x.TrailerEnableEdge = t.EnableEdge;
    x.TrailerDuration = t.Duration;
    x.TrailerMute = t.Mute;
    TrailerFlag9 = t.Flag9;
    TrailerAspectRatio = t.AspectRatio;
    x.TrailerFrameRate = t.FrameRate;
    x.FrameImageFileName = p.FrameImageFileName;
    x.FrameImageEnabled = p.FrameImageEnabled;
    x.BackgroundFileName = p.BackgroundFileName;
    x.BackgroundEnabled = p.BackgroundEnabled;
    x.TextLogoEnabled = p.TextLogoEnabled;
    x.TextLogoStr = p.TextLogoStr;
    x.ImageLogoEnabled = p.ImageLogoEnabled;
    x.ImageLogoStr = p.ImageLogoStr;
}

MoreSettingsModel::MoreSettingsModel(MoreSettings& settings, MoreSettingsEnvironment env)
    : settings_(settings), env_(std::move(env)) {
    const OutputExtras& x = settings.Extras;
    // Index 0 holds the header values and index 1 the trailer values, and the loop casts the index
    // to Segment, so this order must match the Segment enumeration.
    const struct {
        bool enabled;
        int mode;
        const QString& file;
        int64_t duration;
        bool mute;
    } from[2] = {{x.HeaderEnabled, x.HeaderMode, x.HeaderFileName, x.HeaderDuration, x.HeaderMute},
                 {x.TrailerEnabled, x.TrailerMode, x.TrailerFileName, x.TrailerDuration, x.TrailerMute}};
    for (int s = 0; s < 2; ++s) {
        SegmentControls& c = segment[s];
        // Any stored mode other than 1 becomes 0.
        c.mode = from[s].mode == 1 ? 1 : 0;
        c.mute = from[s].mute;
        c.path = from[s].file;
        c.checked = from[s].enabled;
        // The spin edit only shows a length that is on; it holds 1 to 100 seconds.
        if (c.checked) c.seconds = static_cast<int>(std::clamp<int64_t>(from[s].duration / kSecond, 1, 100));
        // The wrong-kind file is dropped before the preview is drawn, so no preview is made from
        // it.
        applyKind(static_cast<Segment>(s));
        preparePreview(static_cast<Segment>(s));
    }
    // A frame or background starts checked only when it was enabled and its file still exists.
    albumFrame = {x.FrameImageEnabled && exists(x.FrameImageFileName), x.FrameImageFileName};
    background = {x.BackgroundEnabled && exists(x.BackgroundFileName), x.BackgroundFileName};
    aEnableTextLogo = x.TextLogoEnabled;
    aEnableImageLogo = x.ImageLogoEnabled;
    aTextLogoStr = x.TextLogoStr;
    aImageLogoStr = x.ImageLogoStr;
    // Setting the group check marks runs their handlers, which mark the project.
    modified();
}

bool MoreSettingsModel::exists(const QString& path) const {
    // An empty path never counts as existing; otherwise the environment's test is used when set,
    // and a regular-file check when it is not.
    if (path.isEmpty()) return false;
    return env_.fileExists ? env_.fileExists(path) : QFileInfo(path).isFile();
}

bool MoreSettingsModel::isImage(const QString& path) const {
    return env_.isImageFile ? env_.isImageFile(path) : IsImageFile(path);
}

void MoreSettingsModel::modified() {
    if (env_.setModified) env_.setModified();
}

MoreSettingsModel::FileControls& MoreSettingsModel::fileControls(Target t) {
    return t == Target::AlbumFrame ? albumFrame : background;
}

// A file of the wrong kind for its segment is not kept.
void MoreSettingsModel::applyKind(Segment s) {
    SegmentControls& c = segment[s];
    if (c.path.isEmpty()) return;
    // Mode 1 is video, so an image path is dropped in video mode and a non-image path in picture
    // mode.
    if ((c.mode == 1) == isImage(c.path)) c.path.clear();
}

// The stored overlays are drawn: they are what the export puts on the picture.
void MoreSettingsModel::preparePreview(Segment s) {
    // The old preview is cleared first, so a segment that is not editable shows none.
    segmentPreview[s] = QImage();
    if (!segmentEditable(s)) return;
    PictureContext ctx;
    LoadImage(ctx, settings_.Extras, segment[s].path, segmentPreview[s], s == Closing, 0, 0);
}

void MoreSettingsModel::setSegmentChecked(Segment s, bool on) {
    modified();
    segment[s].checked = on;
    preparePreview(s);
}

void MoreSettingsModel::setSegmentFile(Segment s, const QString& path) {
    modified();
    segment[s].path = path;
    applyKind(s);
    preparePreview(s);
}

void MoreSettingsModel::setSegmentMode(Segment s, int mode) {
    // Normalises the mode as the constructor does, then drops a file that no longer fits it.
    segment[s].mode = mode == 1 ? 1 : 0;
    applyKind(s);
    preparePreview(s);
}

void MoreSettingsModel::setSegmentSeconds(Segment s, int seconds) {
    modified();
    // Lengths outside 1..100 are bounded again here, matching the spin box range.
    segment[s].seconds = qBound(1, seconds, 100);
}

void MoreSettingsModel::setSegmentMute(Segment s, bool on) {
    modified();
    segment[s].mute = on;
}

void MoreSettingsModel::setFileChecked(Target t, bool on) {
    // Opening and Closing go to the segment setter, which also rebuilds the preview; frame and
    // background only store the flag.
    if (t == Target::Opening || t == Target::Closing) return setSegmentChecked(t == Target::Opening ? Opening : Closing, on);
    modified();
    fileControls(t).checked = on;
}

void MoreSettingsModel::setFile(Target t, const QString& path) {
    if (t == Target::Opening || t == Target::Closing) return setSegmentFile(t == Target::Opening ? Opening : Closing, path);
    modified();
    fileControls(t).path = path;
}

void MoreSettingsModel::keyInFileEdit(Target t, bool backspace) {
    // Only Backspace clears the file; any other key changes nothing.
    if (backspace) setFile(t, QString());
}

MoreSettingsModel::SegmentLayout MoreSettingsModel::layout(Segment s) const {
    // Video segments hide the length controls; picture segments show the mute choice only for the
    // opening.
    SegmentLayout l;
    l.video = segment[s].mode == 1;
    if (l.video) {
        l.muteText = LangSelectfrmVideoMate;
        l.timeVisible = false;
    } else {
        l.muteText = s == Opening ? LangSelectfrmFromHeader : QString();
        l.muteVisible = s == Opening;  // a picture closing has no sound to choose
    }
    return l;
}

bool MoreSettingsModel::segmentEditable(Segment s) const {
    const SegmentControls& c = segment[s];
    // Editable means a checked picture segment whose file exists; the preview and the Edit button
    // depend on it.
    return c.mode == 0 && c.checked && exists(c.path);
}

bool MoreSettingsModel::fileUsable(Target t) const {
    const FileControls& c = t == Target::AlbumFrame ? albumFrame : background;
    return c.checked && exists(c.path);
}

// Builds the open-dialog filter: PNG only for the album frame, the picture list for the background
// and for picture segments, and the video patterns for a segment in mode 1.
QString MoreSettingsModel::filterOf(Target t, int segmentMode) {
    const QString png = QStringLiteral("Portable Network Graphics (*.png)|*.png|");
    const QString picture =
        QStringLiteral("%1 (*.gif;*.png;*.jpg;*.jpe;*.jpeg;*.bmp)|*.gif;*.png;*.jpg;*.jpe;*.jpeg;*.bmp|GIF %2 "
                       "(*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG %2 (*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;"
                       "*.jpeg|Bitmaps (*.bmp)|*.bmp")
            .arg(LangDialogAllSupportedFile, LangDialogImageFormat);
    const QString videoPatterns = QStringLiteral(
        "*.MP4;*.AVI;*.MKV;*.RMVB;*.RM;*.MOV;*.FLV;*.F4V;*.M4V;*.WebM;*.WMV;*.MPEG;*.MPG;*.ASF;*.VOB;*.TS;*.SWF;*.M2V;"
        "*.MTS;*M2TS;*.MOD;*.TOD;*.3GP;*.3G2;*.DAT;");
    QString pairs;
    switch (t) {
    case Target::AlbumFrame: pairs = png; break;
    case Target::Background: pairs = picture; break;
    default:
        pairs = segmentMode == 1
                    ? QStringLiteral("%1 (%2)|%2").arg(LangDialogAllSupportedFile, videoPatterns)
                    : picture;
    }
    return dialogFilter(pairs);
}

// Returns true only when a file was chosen; without a dialog service, or after a cancel, nothing
// changes.
bool MoreSettingsModel::pickFile(Target t) {
    if (!env_.dialogs) return false;
    // The table is indexed by the target's numeric value, so its order must match the Target
    // enumeration.
    static constexpr StartFolder keys[] = {StartFolder::HOD, StartFolder::TOD, StartFolder::EOD, StartFolder::BOD};
    const StartFolder key = keys[static_cast<int>(t)];
    // Frame and background always pass mode 0, which only filterOf reads.
    const int mode = t == Target::Opening ? segment[Opening].mode : t == Target::Closing ? segment[Closing].mode : 0;
    const QString start = env_.settings ? env_.settings->startFolder(key) : QString();
    const QString file = env_.dialogs->openFile(QString(), start, filterOf(t, mode));
    if (file.isEmpty()) return false;
    // The target passes through an empty path before the new one is set.
    setFile(t, QString());
    // The chosen file's folder, with a trailing slash, becomes the next start folder for this
    // target.
    if (env_.settings) env_.settings->setStartFolder(key, QFileInfo(file).absolutePath() + QLatin1Char('/'));
    setFile(t, file);
    return true;
}

void MoreSettingsModel::editSegment(Segment s) {
    // Does nothing without an overlay editor. The record starts from the overlays stored in
    // settings, and the editor kind is 0 for the opening and 1 for the closing.
    if (!env_.editOverlays) return;
    const bool opening = s == Opening;
    OverlayEdit record;
    record.OriginalImageFileName = segment[s].path;
    record.AddTexts = opening ? settings_.Extras.HeaderAddTexts : settings_.Extras.TrailerAddTexts;
    record.AddImages = opening ? settings_.Extras.HeaderAddImages : settings_.Extras.TrailerAddImages;
    record.AddEdgeImage = opening ? settings_.Extras.HeaderEdgeImage : settings_.Extras.TrailerEdgeImage;
    record.EnableEdge = opening ? settings_.Extras.HeaderEnableEdge : settings_.Extras.TrailerEnableEdge;
    env_.editOverlays(record, opening ? 0 : 1);
    // Stored at once: a later Cancel keeps the edited overlays.
    if (opening) {
        settings_.Extras.HeaderFileName = record.OriginalImageFileName;
        settings_.Extras.HeaderAddTexts = record.AddTexts;
        settings_.Extras.HeaderAddImages = record.AddImages;
        settings_.Extras.HeaderEdgeImage = record.AddEdgeImage;
        settings_.Extras.HeaderEnableEdge = record.EnableEdge;
    } else {
        settings_.Extras.TrailerFileName = record.OriginalImageFileName;
        settings_.Extras.TrailerAddTexts = record.AddTexts;
        settings_.Extras.TrailerAddImages = record.AddImages;
        settings_.Extras.TrailerEdgeImage = record.AddEdgeImage;
        settings_.Extras.TrailerEnableEdge = record.EnableEdge;
    }
    // This drops a file of the wrong kind and redraws the preview from the stored overlays, which
    // were just written above.
    setSegmentFile(s, record.OriginalImageFileName);
    // The preview shows the edited picture as the edit dialog last drew it.
    if (!record.preview.isNull() && segmentEditable(s)) segmentPreview[s] = record.preview;
}

// Draws a white canvas of the output size with the logo over it; outputSizeText has the form
// "width*height". For example "1280*720" gives star 4, w 1280, and h read from at most four
// characters after the star, 720.
QImage MoreSettingsModel::watermarkCanvas(const QString& logoPicture, const QString& outputSizeText) {
    const int star = outputSizeText.indexOf(QLatin1Char('*'));
    bool okW = false, okH = false;
    const int w = outputSizeText.left(star).toInt(&okW);
    const int h = outputSizeText.mid(star + 1, 4).toInt(&okH);
    // A size that is no pair of whole numbers gets no canvas; so does an absurd one.
    if (star < 0 || !okW || !okH || w <= 0 || h <= 0 || w > 8192 || h > 8192) return QImage();
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    // A missing logo file still yields the blank white canvas.
    if (!RegularFile::is(logoPicture)) return canvas;
    QImageReader reader(logoPicture);
    const QImage logo = UprightPicture::read(reader);
    if (logo.isNull() || logo.width() <= 0 || logo.height() <= 0) return canvas;
    // m is the logo height that matches the canvas's aspect at the logo's width, computed in 64
    // bits; a 400x200 logo on a 1280x720 canvas gives m = 400*720/1280 = 225.
    const int m = static_cast<int>(static_cast<double>(int64_t(logo.width()) * h) / w);
    QPainter painter(&canvas);
    // When m exceeds the logo's height the source is a rectangle of the logo's width by m rows, as
    // with 225 > 200; otherwise the whole logo is stretched over the canvas.
    if (m > logo.height())
        painter.drawImage(QRect(0, 0, w, h), logo, QRect(0, 0, logo.width(), m));
    else
        painter.drawImage(QRect(0, 0, w, h), logo);
    return canvas;
}

bool MoreSettingsModel::editWatermark() {
    // Returns false without an editor or when the output size gives no canvas; only the text and
    // image lists come back from the editor.
    if (!env_.editOverlays) return false;
    const QImage canvas = watermarkCanvas(
        env_.logoPicture.isEmpty() ? AppPaths::programFile(QStringLiteral("pictures/logo.jpg")) : env_.logoPicture,
        env_.OutputSizeText);
    if (canvas.isNull()) return false;
    const QString file = env_.watermarkCanvasFile.isEmpty() ? AppPaths::cacheFile(QStringLiteral("Temp/~logo.bmp"))
                                                            : env_.watermarkCanvasFile;
    // The folder is created before the save so the BMP can be written.
    QDir().mkpath(QFileInfo(file).absolutePath());
    canvas.save(file, "BMP");

    OverlayEdit record;
    record.OriginalImageFileName = file;
    record.AddTexts = aTextLogoStr;
    record.AddImages = aImageLogoStr;
    // Kind 2 opens the editor on the saved canvas for the watermark.
    env_.editOverlays(record, 2);
    aTextLogoStr = record.AddTexts;
    aImageLogoStr = record.AddImages;
    // The on/off groups are hidden: a watermark is on when one of its entries is.
    aEnableTextLogo = aTextLogoStr.contains(kEnabledEntry);
    aEnableImageLogo = aImageLogoStr.contains(kEnabledEntry);
    return true;
}

QString MoreSettingsModel::firstEntry(const QString& list) {
    // Skips the first five characters and returns the text up to the first "|&|", or all of the
    // rest when there is none.
    const QString rest = list.mid(5);
    const int end = rest.indexOf(QLatin1String("|&|"));
    return end >= 0 ? rest.left(end) : rest;
}

void MoreSettingsModel::accept() {
    // Writes the dialog state into settings; each segment is enabled only when it is checked and
    // its file exists.
    OutputExtras& x = settings_.Extras;
    for (int s = 0; s < 2; ++s) {
        const bool opening = s == Opening;
        const SegmentControls& c = segment[s];
        bool& enabled = opening ? x.HeaderEnabled : x.TrailerEnabled;
        int32_t& mode = opening ? x.HeaderMode : x.TrailerMode;
        QString& file = opening ? x.HeaderFileName : x.TrailerFileName;
        int64_t& duration = opening ? x.HeaderDuration : x.TrailerDuration;
        bool& mute = opening ? x.HeaderMute : x.TrailerMute;
        int32_t& frameRate = opening ? x.HeaderFrameRate : x.TrailerFrameRate;
        double& aspect = opening ? settings_.HeaderAspectRatio : settings_.TrailerAspectRatio;

        enabled = c.checked && exists(c.path);
        mode = c.mode;
        // The path keeps its case: file names differ by case here.
        file = c.path;
        // A segment with no file loses its stored overlays.
        if (file.isEmpty()) {
            (opening ? settings_.Extras.HeaderAddTexts : settings_.Extras.TrailerAddTexts).clear();
            (opening ? settings_.Extras.HeaderAddImages : settings_.Extras.TrailerAddImages).clear();
            (opening ? settings_.Extras.HeaderEdgeImage : settings_.Extras.TrailerEdgeImage).clear();
            (opening ? settings_.Extras.HeaderEnableEdge : settings_.Extras.TrailerEnableEdge) = false;
        }
        // A picture closing has no mute choice, so its stored mute is kept.
        if (opening || c.mode == 1) mute = c.mute;
        if (enabled) {
            // For example 7 seconds is stored as 7,000,000.
            duration = int64_t(c.seconds) * kSecond;
            // A muted picture opening shifts the music back by its length, so 5 seconds gives
            // -5,000,000; otherwise there is no shift.
            if (opening) x.HeaderMusicShift = (mute && mode == 0) ? -duration : 0;
            // For a video segment the probe replaces the length, aspect and frame rate, and mute
            // is forced on when the file has no sound.
            if (mode == 1) {
                TMyRec scratch;
                scratch.ImageFileName = file;
                if (env_.videoInfo) env_.videoInfo(scratch);
                else GetVideoInfo(scratch);
                duration = scratch.PictureDelay;
                mute = !scratch.hasAudio || c.mute;
                aspect = scratch.AspectRatio;
                frameRate = scratch.VideoFrameRate;
            }
        } else {
            // A disabled segment stores zero length and no music shift.
            duration = 0;
            if (opening) x.HeaderMusicShift = 0;
        }
    }
    // Frame and background keep their path even when off, but they are enabled only when checked
    // and present.
    x.FrameImageFileName = albumFrame.path;
    x.FrameImageEnabled = albumFrame.checked && exists(albumFrame.path);
    x.BackgroundFileName = background.path;
    x.BackgroundEnabled = background.checked && exists(background.path);
    x.TextLogoEnabled = aEnableTextLogo;
    x.ImageLogoEnabled = aEnableImageLogo;
    x.TextLogoStr = aTextLogoStr;
    x.ImageLogoStr = aImageLogoStr;
    // The output size text from the environment is stored with the watermark settings.
    x.WatermarkFrameSize = env_.OutputSizeText;
}
