#pragma once
#include "slideshow/project/MyRec.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The picture edit dialog's rules apart from its widgets: how an item's
// fields show in the controls and are stored back, the turn the dialog
// chooses, moving between pictures, the frame pictures on offer, and the
// rendered copy of an edited picture.
namespace EditModel {

constexpr int TransitionRows = 176;
constexpr int DisplayModeRows = 27;

// "001 - Name" ... for the transition table, row i showing transition i + 1.
QStringList transitionRowTexts();
// Row of a stored TransitionID; numbers outside the table show the first row.
int transitionRow(int TransitionID);

// Display mode row of an item's motion. A motion or direction that no row
// shows (damaged lists) shows as static.
int displayModeRow(int PushPullLen, int LenDirection);
// Stores a row into the item; row 0 keeps the old LenDirection.
void storeDisplayMode(int row, TMyRec& item);

// The two time spinners: seconds with one decimal, steps of 0.2.
constexpr double PictureDelayMin = 0.2, PictureDelayMax = 1000.0;
constexpr double TransitionDelayMin = 0.2, TransitionDelayMax = 10.0;
constexpr double DelayStep = 0.2;
// Microseconds to what a spinner shows (clamped into [lo, hi], one decimal).
double delayToSeconds(int64_t microseconds, double lo, double hi);
// Spinner seconds to microseconds, rounded to the nearest.
int64_t secondsToDelay(double seconds);

// The rotation radio buttons.
enum class Turn { None, Right90, Left90, Half };
// Degrees clockwise: 90, 270, 180 or 0.
int rotationValue(Turn turn);
// The radio a stored Rotate checks; None for 0 and for values no radio shows.
Turn turnOf(int Rotate);

// Everything the dialog shows of one item.
struct EditState {
    int transitionRow = 0;
    int displayRow = 0;
    double pictureSeconds = 2.0;
    double transitionSeconds = 1.0;
    QString AddTexts;
    QString AddImages;
    QString EdgeFileName;
    bool EnableEdge = false;
    bool FlipHorizontal = false;
    bool FlipVertical = false;
    bool rotationBox = false;
    Turn turn = Turn::None;
};

EditState readItem(const TMyRec& item);
// An added text or image list holds an enabled entry.
bool hasEnabledEntry(const QString& list);
// Writes the dialog's fields into the item (not ImageFileName: the rendered
// copy decides that). beEdited is the dialog's flag.
void storeItem(const EditState& state, bool beEdited, TMyRec& item);

// The turned picture the preview shows; raises beEdited for a turn.
QImage rotateForPreview(const QImage& source, Turn turn, bool& beEdited);

// The next (forward) or previous picture of the list after index, skipping
// clips and going round; -1 when the list holds no other picture than index
// (or none at all).
int neighbourPicture(const MyRecList& list, int index, bool forward);

// Whether the stored picture sizes of the list differ: the first item with a
// width is the reference; a later item of another width or height (also of no
// width) differs.
bool picturesDifferInSize(const MyRecList& list);

// One frame picture on offer.
struct FrameChoice {
    QString title;  // the file name without extension
    QString path;   // folder + title + ".png", as stored in AddEdgeImage
};
// The "*.png" files of folder (not its subfolders), in name order.
QList<FrameChoice> frameChoices(const QString& folder);
// Index of the choice whose path equals AddEdgeImage in any letter case; -1 for none.
int frameIndexOf(const QList<FrameChoice>& choices, const QString& AddEdgeImage);

// The picture fitted into the preview box, keeping its shape; scale is
// picture pixels per preview pixel.
QImage fitImageToPreview(const QImage& source, QSize box, double* scale = nullptr);

// Renders the item's edits (flips, turn, frame, added images and texts) onto
// source and keeps the result: an edited item gets "<Id>.jpg" in tempFolder
// (JPEG, quality 100) as its ImageFileName; an unedited one points at its own
// file again and its old copy is removed. Sets beEdited and the picture size.
// False, with the reason, when the copy cannot be written; the item then
// points at its own file.
bool renderEditResult(TMyRec& item, const QImage& source, const QString& tempFolder, QString* error = nullptr);
// The rendered copy of an item.
QString renderedCopyPath(const QString& tempFolder, const QString& Id);

// Where the fitted preview picture stands in the preview panel: centred
// across when it fills the height, else centred down.
QPoint previewOffset(QSize picture, QSize panel);

// An added image's rectangle in preview pixels by its edges (right and bottom
// one past the last pixel), as the drag handles move them.
struct Edges {
    int L = 0, T = 0, R = 0, B = 0;
    static Edges of(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    QRect rect() const { return QRect(L, T, R - L, B - T); }
    bool contains(QPoint p) const { return p.x() >= L && p.x() < R && p.y() >= T && p.y() < B; }
    bool operator==(const Edges&) const = default;
};

// The eight handles: 0 (left, top), 1 (left, middle), 2 (left, bottom),
// 3 (centre, bottom), 4 (right, bottom), 5 (right, middle), 6 (right, top),
// 7 (centre, top).
// With within (the visible preview, in the same pixels) each handle is moved
// into it, so that an image larger than the preview keeps every handle in reach.
std::array<QPoint, 8> handlePoints(const Edges& e, const QRect& within = QRect());
// The handle whose 6 x 6 square [x - 3, x + 3) holds p, corners before the
// middles of the sides; -1 for none.
int handleAt(const Edges& e, QPoint p, const QRect& within = QRect());
// The pointer shape over handle i (-1: none).
Qt::CursorShape handleCursor(int handle);

// One step of resizing by handle from last to p. Free: the handle's edges
// follow the pointer. Proportional (Shift): the image keeps its natural
// shape; the pointer's other coordinate is adjusted, and returned.
QPoint resizeStep(Edges& e, int handle, QPoint last, QPoint p, bool proportional, QSize natural);

// An image entry's place as the tab's controls hold it.
struct ImagePlacement {
    int left = 0, top = 0, widthPercent = 100, heightPercent = 100;
    bool operator==(const ImagePlacement&) const = default;
};
// The place after a drag that took the image's preview edges from to to, at
// scale rate (picture pixels per preview pixel), starting from start. A moved
// edge moves by its preview motion in picture pixels; an edge the drag left
// alone keeps its place to the picture pixel (only as close as whole percents
// of the natural size allow on the right and bottom), so a corner's drag moves
// that corner alone, and a press that does not move changes nothing. The
// percents of the natural size lie in 1..1000; with samePercents the height
// percent is the width percent.
ImagePlacement placementAfterDrag(const ImagePlacement& start, const Edges& from, const Edges& to, double rate,
                                  QSize natural, bool samePercents);
// A position after a drag by previewMotion preview pixels at scale rate, in picture pixels.
int movedInPicture(int start, int previewMotion, double rate);

// Moves box (a dragged text or image, preview pixels relative to the picture)
// so that at least keep pixels of it each way, or all of it when smaller,
// stay on a picture of size picture: dropped anywhere, it can be grabbed again.
QRect keepOnPicture(QRect box, QSize picture, int keep = 24);

// Where the next added text goes: 5 percent of the picture further right and
// down, starting again at 5 percent when it would reach 95 percent; its size
// 8 percent of the picture's height (5..999).
struct NextText {
    int left, top, size;
};
NextText nextTextPlace(int left, int top, QSize picture);

}  // namespace EditModel
