/*
 * Converts between a slide item's stored fields and the edit dialog's control values, and holds
 * the dialog's image and geometry arithmetic. readItem and storeItem map TMyRec fields to an
 * EditState of rows, seconds and flags and back, through the row and delay helpers beside them.
 * renderEditResult applies the stored flips, rotation, frame, images and texts, then writes the
 * result as a JPEG into the temporary folder. The other functions are pure calculations for the
 * preview: fitting and centring the picture, the eight resize handles, dragging boxes and keeping
 * them on the picture, and where the next text goes.
 */
#include "slideshow/ui/edit/EditModel.h"

#include "effects/TransitionTable.h"
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/Language.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace EditModel {

// Rows come from table entries 1..TransitionRows, so entry 0 is not offered and row r holds the
// transition with ID r+1. For i = 7 the row reads "007 - " followed by that entry's name.
QStringList transitionRowTexts() {
    QStringList rows;
    rows.reserve(TransitionRows);
    for (int i = 1; i <= TransitionRows; ++i) {
        const std::string_view name = effects::TransitionEffects[size_t(i)].Name;
        rows.append(QStringLiteral("%1 - %2")
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    }
    return rows;
}

int transitionRow(int TransitionID) {
    // An ID outside 1..TransitionRows falls back to row 0.
    return TransitionID >= 1 && TransitionID <= TransitionRows ? TransitionID - 1 : 0;
}

int displayModeRow(int PushPullLen, int LenDirection) {
    // Push and pull know directions 0..8, pan 1..8; anything else would land
    // on a row of another motion.
    switch (PushPullLen) {
    case 1: return LenDirection >= 0 && LenDirection <= 8 ? LenDirection + 10 : 0;
    case 2: return LenDirection >= 0 && LenDirection <= 8 ? LenDirection + 1 : 0;
    case 3: return LenDirection >= 1 && LenDirection <= 8 ? LenDirection + 18 : 0;
    default: return 0;
    }
}

// The inverse of displayModeRow: row 22 gives PushPullLen 3 with direction 4, and row 9 gives 2
// with direction 8.
void storeDisplayMode(int row, TMyRec& item) {
    if (row >= 1 && row <= 9) {
        item.PushPullLen = 2;
        item.LenDirection = uint8_t(row - 1);
    } else if (row >= 10 && row <= 18) {
        item.PushPullLen = 1;
        item.LenDirection = uint8_t(row - 10);
    } else if (row >= 19 && row < DisplayModeRows) {
        item.PushPullLen = 3;
        item.LenDirection = uint8_t(row - 18);
    } else {
        item.PushPullLen = 0;  // static keeps the direction it had
    }
}

// Converts microseconds to seconds rounded to tenths, then clamps them: 2,345,678 becomes
// round(23.45678) = 23, which is 2.3 seconds.
double delayToSeconds(int64_t microseconds, double lo, double hi) {
    const double seconds = std::round(double(microseconds) / 100000.0) / 10.0;
    return std::clamp(seconds, lo, hi);
}

// Rounds to the nearest microsecond, so a tenth that is inexact in binary, such as 2.3, yields
// 2,300,000 rather than one less.
int64_t secondsToDelay(double seconds) { return int64_t(std::llround(seconds * 1000000.0)); }

// Gives the degrees for each turn. None gives 0, the same value storeItem writes when the rotation
// box is off.
int rotationValue(Turn turn) {
    switch (turn) {
    case Turn::Right90: return 90;
    case Turn::Left90: return 270;
    case Turn::Half: return 180;
    case Turn::None: break;
    }
    return 0;
}

Turn turnOf(int Rotate) {
    // Only 90, 180 and 270 name a turn, and any other value reads as None.
    switch (Rotate) {
    case 90: return Turn::Right90;
    case 180: return Turn::Half;
    case 270: return Turn::Left90;
    default: return Turn::None;
    }
}

EditState readItem(const TMyRec& item) {
    EditState s;
    s.transitionRow = transitionRow(item.TransitionID);
    s.displayRow = displayModeRow(item.PushPullLen, item.LenDirection);
    s.pictureSeconds = delayToSeconds(item.PictureDelay, PictureDelayMin, PictureDelayMax);
    s.transitionSeconds = delayToSeconds(item.TransitionDelay, TransitionDelayMin, TransitionDelayMax);
    s.AddTexts = item.AddTexts;
    s.AddImages = item.AddImages;
    s.EdgeFileName = item.AddEdgeImage;
    s.EnableEdge = item.EnableEdge;
    s.FlipHorizontal = item.FlipHorizontal;
    s.FlipVertical = item.FlipVertical;
    // The box follows any positive Rotate, so a value such as 45 ticks it with Turn::None, and
    // storeItem then writes 0.
    s.rotationBox = item.Rotate > 0;
    s.turn = s.rotationBox ? turnOf(item.Rotate) : Turn::None;
    return s;
}

bool hasEnabledEntry(const QString& list) { return AddedItems::hasEnabled(list); }

// Values are clamped again before storing, and the transition row becomes ID row + 1. The
// has-flags are recomputed from whether each list has an enabled entry, and beEdited comes from
// the caller.
void storeItem(const EditState& s, bool beEdited, TMyRec& item) {
    item.TransitionID = std::clamp(s.transitionRow, 0, TransitionRows - 1) + 1;
    storeDisplayMode(s.displayRow, item);
    item.PictureDelay = secondsToDelay(std::clamp(s.pictureSeconds, PictureDelayMin, PictureDelayMax));
    item.TransitionDelay = secondsToDelay(std::clamp(s.transitionSeconds, TransitionDelayMin, TransitionDelayMax));
    item.AddTexts = s.AddTexts;
    item.hasAddText = hasEnabledEntry(s.AddTexts);
    item.AddImages = s.AddImages;
    item.hasAddImage = hasEnabledEntry(s.AddImages);
    item.AddEdgeImage = s.EdgeFileName;
    item.EnableEdge = s.EnableEdge;
    item.FlipHorizontal = s.FlipHorizontal;
    item.FlipVertical = s.FlipVertical;
    item.Rotate = s.rotationBox ? rotationValue(s.turn) : 0;
    item.beEdited = beEdited;
}

// None returns the source without touching beEdited. Any turn sets it true, and nothing here sets
// it false.
QImage rotateForPreview(const QImage& source, Turn turn, bool& beEdited) {
    QImage dest;
    switch (turn) {
    case Turn::Right90: TurnBitmap90(dest, source); break;
    case Turn::Half: TurnBitmap180(dest, source); break;
    case Turn::Left90: TurnBitmap270(dest, source); break;
    case Turn::None: return source;
    }
    beEdited = true;
    return dest;
}

// Walks from index in the given direction with wrap-around, skipping null and video entries, and
// stops on coming back to index, so -1 means no other picture. With five entries, index 4 going
// forward tries 0 first, and an empty list gives -1.
int neighbourPicture(const MyRecList& list, int index, bool forward) {
    const int n = list.count();
    if (n == 0) return -1;
    const int step = forward ? 1 : -1;
    int i = index;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (i == index) break;
        const TMyRec* rec = list.at(i);
        if (rec && !rec->isVideo) return i;
    }
    return -1;
}

// Records before the first one with a nonzero width are skipped, and that record becomes the
// reference. Any later record whose width or height differs, a zero width included, makes the
// result true, while a list with at most one measured picture gives false.
bool picturesDifferInSize(const MyRecList& list) {
    int w = 0, h = 0;
    bool haveReference = false;
    for (int i = 0; i < list.count(); ++i) {
        const TMyRec* rec = list.at(i);
        if (!haveReference) {
            if (rec->ImageSizeW != 0) {
                w = rec->ImageSizeW;
                h = rec->ImageSizeH;
                haveReference = true;
            }
            continue;
        }
        if (rec->ImageSizeW != w || rec->ImageSizeH != h) return true;
    }
    return false;
}

// An empty folder name yields no choices. Files are sorted by name ignoring case, the title is the
// name without its last extension, and the path is rebuilt from the title and ".png".
QList<FrameChoice> frameChoices(const QString& folder) {
    QList<FrameChoice> choices;
    if (folder.isEmpty()) return choices;
    QDir dir(folder);
    // Case-insensitive, so "Gold.PNG" is offered as well.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : files) {
        FrameChoice c;
        c.title = f.completeBaseName();
        c.path = dir.filePath(c.title + QStringLiteral(".png"));
        choices.append(c);
    }
    return choices;
}

int frameIndexOf(const QList<FrameChoice>& choices, const QString& AddEdgeImage) {
    if (AddEdgeImage.isEmpty()) return -1;
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].path.compare(AddEdgeImage, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The scale is the source width over the shown width, mapping preview pixels back to picture
// pixels. For example, 1380x840 in a 690x420 box is shown at 690x420 with scale 2.0. A null image
// or empty box gives a null image with scale 1.0.
QImage fitImageToPreview(const QImage& source, QSize box, double* scale) {
    if (scale) *scale = 1.0;
    if (source.isNull() || box.isEmpty()) return QImage();
    QSize fitted = source.size().scaled(box, Qt::KeepAspectRatio);
    // A very thin picture can scale to zero on one side, and this minimum of 1 keeps the division
    // below defined.
    fitted = fitted.expandedTo(QSize(1, 1));
    if (scale) *scale = double(source.width()) / fitted.width();
    return source.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QString renderedCopyPath(const QString& tempFolder, const QString& Id) {
    return QDir(tempFolder).filePath(Id + QStringLiteral(".jpg"));
}

// Applies flips, rotation, frame, added images and texts in that order, each marking the result
// edited, and sets beEdited and the size before any file work. The result is false when no copy
// can be written, with error filled in when given. In each such case ImageFileName points back at
// the original.
bool renderEditResult(TMyRec& item, const QImage& source, const QString& tempFolder, QString* error) {
    QImage work = source.convertToFormat(QImage::Format_RGB32);
    bool edited = false;
    if (item.FlipHorizontal) {
        FlipBitmapHorizontal(work, work);
        edited = true;
    }
    if (item.FlipVertical) {
        FlipBitmapVertical(work, work);
        edited = true;
    }
    switch (item.Rotate) {
    case 90: TurnBitmap90(work, work); edited = true; break;
    case 180: TurnBitmap180(work, work); edited = true; break;
    case 270: TurnBitmap270(work, work); edited = true; break;
    default: break;
    }
    PictureContext ctx;
    if (item.EnableEdge && !item.AddEdgeImage.isEmpty()) {
        DrawEdgeImage(ctx, work, item.AddEdgeImage);
        edited = true;
    }
    if (item.hasAddImage) {
        DrawAddImages(ctx, work, item.AddImages, false);
        edited = true;
    }
    if (item.hasAddText) {
        QPainter canvas(&work);
        DrawAddTexts(canvas, item.AddTexts, 1.0);
        edited = true;
    }
    item.beEdited = edited;
    if (!work.isNull()) {
        item.ImageSizeW = work.width();
        item.ImageSizeH = work.height();
    }

    // Ids come from list files and documents: one that is no plain name
    // could reach outside the folder.
    const bool plainId = !item.Id.isEmpty() && !item.Id.contains(QLatin1Char('/')) &&
                         !item.Id.contains(QLatin1Char('\\')) && item.Id != QLatin1String("..") &&
                         item.Id != QLatin1String(".");
    // The folder is created even when nothing will be written.
    QDir().mkpath(tempFolder);
    const QString copy = plainId ? renderedCopyPath(tempFolder, item.Id) : QString();
    // An unedited picture uses its original file, and a copy left by an earlier edit is deleted.
    if (!edited) {
        item.ImageFileName = item.OriginalImageFileName;
        if (!copy.isEmpty() && QFileInfo::exists(copy)) QFile::remove(copy);  // a failure here is harmless
        return true;
    }
    // A non-plain Id reports LangSaveError, while a null result with a plain Id reports
    // LangDialogFileError.
    if (!plainId || work.isNull()) {
        item.ImageFileName = item.OriginalImageFileName;
        // The user sees these: the language file's texts with the picture's name.
        if (error)
            *error = (plainId ? LangDialogFileError : LangSaveError) + QLatin1Char('\n') +
                     QDir::toNativeSeparators(item.OriginalImageFileName);
        return false;
    }
    // The JPEG is encoded into memory first. A failed encode is reported as EINVAL for the copy
    // path, and only a complete buffer reaches SafeWrite::writeFile.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(100);
    const SafeWrite::Result written =
        writer.write(work) ? SafeWrite::writeFile(copy, jpeg) : SafeWrite::failed(EINVAL, copy);
    if (!written) {
        if (error)
            *error = LangSaveError + QLatin1Char('\n') +
                     SafeWrite::userMessage(Language::writeFailureTexts(), copy, written.failure);
        // Keep the export pointing at a picture that exists.
        item.ImageFileName = item.OriginalImageFileName;
        return false;
    }
    item.ImageFileName = copy;
    return true;
}

QPoint previewOffset(QSize picture, QSize panel) {
    // In a 690x420 panel, a 600x420 picture sits at (45, 0) and a 690x300 one at (0, 60).
    if (picture.height() >= panel.height()) return QPoint((panel.width() - picture.width()) / 2, 0);
    return QPoint(0, (panel.height() - picture.height()) / 2);
}

// Handles go from the top left down the left side, along the bottom, up the right and back along
// the top: 0 is top left, 1 left middle, 2 bottom left, 3 bottom centre, 4 bottom right, 5 right
// middle, 6 top right and 7 top centre. handleCursor and resizeStep use the same numbers. When
// within is too small for the inset to be valid, the points stay unclamped.
std::array<QPoint, 8> handlePoints(const Edges& e, const QRect& within) {
    const int middle = e.T + (e.B - e.T) / 2;
    const int centre = e.L + (e.R - e.L) / 2;
    std::array<QPoint, 8> points = {QPoint(e.L, e.T), QPoint(e.L, middle), QPoint(e.L, e.B), QPoint(centre, e.B),
                                    QPoint(e.R, e.B), QPoint(e.R, middle), QPoint(e.R, e.T), QPoint(centre, e.T)};
    // The whole 7 x 7 square of a handle is drawn inside.
    const QRect room = within.adjusted(3, 3, -3, -3);
    if (room.isValid())
        for (QPoint& h : points)
            h = QPoint(std::clamp(h.x(), room.left(), room.right()), std::clamp(h.y(), room.top(), room.bottom()));
    return points;
}

int handleAt(const Edges& e, QPoint p, const QRect& within) {
    const std::array<QPoint, 8> points = handlePoints(e, within);
    // Corners first: moved into the preview, a side's middle handle may fall on a corner's place.
    for (int i : {0, 2, 4, 6, 1, 3, 5, 7}) {
        const QPoint h = points[size_t(i)];
        // The hit area runs from h-3 to h+2 on each axis, six pixels square. The result is -1 when
        // no handle is hit.
        if (p.x() >= h.x() - 3 && p.x() < h.x() + 3 && p.y() >= h.y() - 3 && p.y() < h.y() + 3) return i;
    }
    return -1;
}

// The cursor shows the axis a handle moves: corners 0 and 4 share one diagonal, 2 and 6 the other,
// 1 and 5 move sideways and 3 and 7 up and down. Any other number gets the arrow.
Qt::CursorShape handleCursor(int handle) {
    switch (handle) {
    case 0: case 4: return Qt::SizeFDiagCursor;
    case 1: case 5: return Qt::SizeHorCursor;
    case 2: case 6: return Qt::SizeBDiagCursor;
    case 3: case 7: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
    }
}

// Applies one mouse step from last to p to the edges and returns the point the next step starts
// from. In free mode, or when the natural size is unknown, edges follow dx and dy and p is
// returned.
QPoint resizeStep(Edges& e, int handle, QPoint last, QPoint p, bool proportional, QSize natural) {
    const int dx = p.x() - last.x(), dy = p.y() - last.y();
    if (!proportional || natural.width() <= 0 || natural.height() <= 0) {
        switch (handle) {
        case 0: e.L += dx; e.T += dy; break;
        case 1: e.L += dx; break;
        case 2: e.L += dx; e.B += dy; break;
        case 3: e.B += dy; break;
        case 4: e.R += dx; e.B += dy; break;
        case 5: e.R += dx; break;
        case 6: e.R += dx; e.T += dy; break;
        case 7: e.T += dy; break;
        default: break;
        }
        return p;
    }
    // In proportional mode, handles 0, 1, 2, 4 and 5 are driven by dx and derive d = dx*H/W, while
    // 3, 6 and 7 are driven by dy and derive d = dy*W/H. The returned point adds only the applied
    // motion to last. With a 400x200 natural size, handle 4 and dx 10 give d 5: R grows by 10, B
    // by 5, and the next step starts at (p.x, last.y + 5).
    const int64_t W = natural.width(), H = natural.height();
    switch (handle) {
    case 0: case 1: case 2: case 4: case 5: {
        const int d = int(int64_t(dx) * H / W);
        // Handles 1 and 2 move the left edge, so the height change is mirrored on the bottom.
        // Moving the left edge 10 to the right on a 400x200 image raises the bottom by 5.
        if (handle == 0) { e.L += dx; e.T += d; }
        else if (handle == 1 || handle == 2) { e.L += dx; e.B -= d; }
        else { e.R += dx; e.B += d; }
        return QPoint(p.x(), last.y() + d);
    }
    case 3: case 6: case 7: {
        const int d = int(int64_t(dy) * W / H);
        if (handle == 3) { e.R += d; e.B += dy; }
        else { e.R -= d; e.T += dy; }
        return QPoint(last.x() + d, p.y());
    }
    default: return p;
    }
}

// Moves the box, its size unchanged, so that on each axis at least keep pixels, or the whole box
// if shorter, remain on the picture. With picture width 690, box width 100 and keep 20, left is
// clamped to [-80, 670].
QRect keepOnPicture(QRect box, QSize picture, int keep) {
    const auto within = [keep](int start, int length, int room) {
        const int part = std::min(keep, length);
        return std::clamp(start, part - length, std::max(part - length, room - part));
    };
    box.moveTo(within(box.left(), box.width(), picture.width()), within(box.top(), box.height(), picture.height()));
    return box;
}

// Converts preview motion to picture pixels at rate, rounded to a whole pixel and saturated to the
// int range. Zero motion returns start exactly, and start 100 with motion 7 at rate 2.5 gives 100
// + round(17.5) = 118.
int movedInPicture(int start, int previewMotion, double rate) {
    if (previewMotion == 0) return start;
    const double moved = double(start) + std::round(previewMotion * rate);
    return int(std::clamp(moved, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

ImagePlacement placementAfterDrag(const ImagePlacement& start, const Edges& from, const Edges& to, double rate,
                                  QSize natural, bool samePercents) {
    // The edges in picture pixels as the image is drawn: its natural size at
    // whole percents, truncated.
    const int64_t width = int64_t(natural.width()) * start.widthPercent / 100;
    const int64_t height = int64_t(natural.height()) * start.heightPercent / 100;
    // Only an edge whose preview coordinate changed is moved, by that change times rate, so
    // untouched edges keep their picture position. With left 0 and natural width 400 at 50%, R is
    // 200; dragging R 10 preview pixels at rate 2 puts it at 220, which gives round(220*100/400) =
    // 55%.
    const auto moved = [rate](int64_t edge, int fromPreview, int toPreview) {
        return fromPreview == toPreview ? edge : edge + int64_t(std::llround((toPreview - fromPreview) * rate));
    };
    const int64_t L = moved(start.left, from.L, to.L), R = moved(start.left + width, from.R, to.R);
    const int64_t T = moved(start.top, from.T, to.T), B = moved(start.top + height, from.B, to.B);
    // The nearest whole percent, so an edge left alone stays as close as percents allow.
    const auto percent = [](int64_t span, int naturalSide) {
        // An unknown natural side gives 100%, and other results are bound to 1..1000.
        if (naturalSide <= 0) return 100;
        const double p = std::round(double(span) * 100.0 / naturalSide);
        return int(std::clamp(p, 1.0, 1000.0));
    };
    ImagePlacement p;
    p.left = int(std::clamp<int64_t>(L, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    p.top = int(std::clamp<int64_t>(T, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    p.widthPercent = from.L == to.L && from.R == to.R ? start.widthPercent : percent(R - L, natural.width());
    // samePercents copies the width percent to the height, so a drag of only the top or bottom
    // edge leaves both at the starting width percent.
    if (samePercents)
        p.heightPercent = p.widthPercent;
    else
        p.heightPercent = from.T == to.T && from.B == to.B ? start.heightPercent : percent(B - T, natural.height());
    return p;
}

// Moves 5% of the picture's width right and 5% of its height down, restarting at 5% on reaching
// 95%, with a size of 8% of the height within 5..999. For 800x600 at (760, 10), left reaches 800,
// which is at least 760, so it wraps to 40; top becomes 40 and size 48.
NextText nextTextPlace(int left, int top, QSize picture) {
    const int W = picture.width(), H = picture.height();
    NextText n;
    n.left = left + W * 5 / 100;
    if (n.left >= W * 95 / 100) n.left = W * 5 / 100;
    n.top = top + H * 5 / 100;
    if (n.top >= H * 95 / 100) n.top = H * 5 / 100;
    n.size = std::clamp(H * 8 / 100, 5, 999);
    return n;
}

}  // namespace EditModel
