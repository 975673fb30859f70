#pragma once
#include "slideshow/export/ExportPlan.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

class QPainter;

// Bitmaps shared by the export for its whole run, owned by whoever runs it.
struct PictureContext {
    QImage WorkBitmap;        // what the overlay painters leave behind
    QImage HeaderBitmap;      // prepared opening picture
    QImage TrailerBitmap;     // prepared closing picture
    QImage BackgroundBitmap;  // background at the frame size (RGB32)
    QImage FrameImage;        // album frame, with its transparency
    double PreviewScale = 1.0;  // picture pixels per edit-preview pixel
};

// Edit-dialog selection: which entries are selected or dragged (inputs) and the
// boxes the painters found for them (outputs). Indices count enabled entries.
struct OverlaySelection {
    int SelectedTextIndex = -1;
    int SelectedImageIndex = -1;
    bool DraggingText = false;
    bool MovingImage = false;
    bool ResizingImage = false;

    QRectF SelectedTextRect;
    QSizeF SelectedTextSize;
    QRect SelectedImageRect;
    QSize SelectedImageSize;
    QSize SelectedImageNaturalSize;
};

// Result of a loader: on failure the reason, naming the file, for the caller's message.
struct PrepResult {
    bool ok = true;
    QString error;
    explicit operator bool() const { return ok; }
};

// Options of the fitted drawing of a picture into the frame.
struct FitOptions {
    bool Tensile = false;           // stretch pictures of another shape over the whole frame
    bool StretchFourThree = false;  // narrower pictures fill a 4:3 DVD frame
    bool BackgroundEnabled = false;
    QImage BackgroundBitmap;        // drawn behind a picture that leaves bands
};

// The size to decode a picture of pictureSize at for a frame of need: its own
// size, or smaller with its shape kept while its shorter side still spans twice
// the frame's longer side. An invalid need keeps the picture's size.
QSize DecodeSizeFor(QSize pictureSize, QSize need);

// The size to decode a picture that is drawn without motion into a frame of
// need: its own size halved up to three times, as the JPEG decoder reduces
// while it decodes, as long as the result still covers the frame at the scale
// the picture is drawn (the larger of the two axes' scales, so a stretched or
// filling picture is covered too). Scaled down once from there, it draws as it
// would from the whole picture.
QSize StillDecodeSizeFor(QSize pictureSize, QSize need);

// Decodes a picture file upright and in sRGB (keeping transparency), at DecodeSizeFor(its upright size,
// need), or with `still` and a JPEG file at StillDecodeSizeFor. A null image and the reason in error when the file is
// missing, unreadable or too large.
QImage readPictureFile(const QString& FileName, QString* error = nullptr, QSize need = {}, bool still = false);

// A picture file drawn at its decoded size onto a black 32-bit bitmap (RGB32).
QImage loadPictureBitmap(const QString& FileName, QString* error = nullptr, QSize need = {}, bool still = false);

// Prepares an opening (IsTrailer false) or closing picture: the picture with its
// added images, added texts and frame picture, fitted into Width x Height by
// DrawPictureFitted with fit (its own size when Width or Height is below 1).
// On failure Bmp is black.
PrepResult LoadImage(PictureContext& ctx, const OutputExtras& extras, const QString& FileName, QImage& Bmp,
                     bool IsTrailer, int Height, int Width, const FitOptions& fit = {});

// BackgroundBitmap := the picture stretched to Width x Height. On failure the
// background is turned off and its file name cleared.
PrepResult LoadBGImage(PictureContext& ctx, OutputExtras& extras, const QString& FileName, int Width, int Height);

// FrameImage := the album frame picture; FrameImageEnabled follows whether it could be loaded.
PrepResult LoadFrameImage(PictureContext& ctx, OutputExtras& extras, const QString& FileName);

// Fits Source into Dest (keeping its shape unless stretching applies), with the
// background behind it. The bands beside the picture are left as they are.
void DrawPictureFitted(QImage& Dest, const QImage& Source, const FitOptions& options);

// Turns (clockwise) and flips; Dest may be Source.
void FlipBitmapHorizontal(QImage& Dest, const QImage& Source);
void FlipBitmapVertical(QImage& Dest, const QImage& Source);
void TurnBitmap90(QImage& Dest, const QImage& Source);
void TurnBitmap180(QImage& Dest, const QImage& Source);
void TurnBitmap270(QImage& Dest, const QImage& Source);

// Draws a frame picture stretched over the whole of Bmp; WorkBitmap takes the result.
void DrawEdgeImage(PictureContext& ctx, QImage& Bmp, const QString& FileName);

// Draws the enabled added images of the list over Bmp (in the edit preview,
// divided by PreviewScale); WorkBitmap takes the result.
void DrawAddImages(PictureContext& ctx, QImage& Bmp, const QString& AddImages, bool InPreview,
                   OverlaySelection* selection = nullptr);

// Draws the enabled added texts of the list: each text's box starts at its
// (left, top); positions and sizes are divided by Scale (1 for the export).
void DrawAddTexts(QPainter& Canvas, const QString& AddTexts, double Scale, OverlaySelection* selection = nullptr);
