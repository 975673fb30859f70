#pragma once
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/BoxText.h"
#include "platform/encoder/EncoderTypes.h"

class AudioDecoder;
class MyRecList;
class Prompts;
namespace encoder {
class Encoder;
}

// The encoder job of one export: the settings taken from the output profile,
// the frame size, the frame and wave inputs, the output option text and file;
// and the captions and frame-size texts of the profile list.

// Encoder settings of the main window; SetOutputOptions clears and fills them.
struct EncoderSettings {
    QString LForceFormat;       // "-f" container, lower case; empty for the DVD and VCD targets
    QString LFileExt;           // "." + the profile's extension
    QString LFrameSize;         // width "*" height, lower case; empty for the automatic size
    QString LVideoCodec;        // encoder name
    QString LFrameRate;         // "25/1", "30000/1001", ...
    QString LAudioCodec;        // encoder name
    QString LAudioBitrate;      // kbit/s
    QString LAudioSampleRate;   // Hz
    QString LAudioChannels;
    QString LVideoBitrate;      // never filled
    QString LFrameAspectRatio;  // set when the job is built
    QString LVideoFilters;      // "scale=W:H", set when the job is built
};

// The output options record as the program fills it. Start each export from
// a fresh one: SetOutputOptions and the job build only append to Options.
struct OutputOptionsRecord {
    QString Options;
    bool VideoOutputHook = false;
    int VideoHookBitsPixel = 24;
};

// Options := Options + " " + text, so the option text begins with a blank.
void AppendOutputOption(OutputOptionsRecord& record, const QString& text);

// Fills the settings from a profile string; the DVD and VCD targets also append
// their "-target" and "-r" to the record.
void SetOutputOptions(EncoderSettings& settings, OutputOptionsRecord& record, const QString& profile);

// "." + the text between the first "&" and the next "@".
QString GetOutputFileExt(const QString& profile);

// The smallest frame an automatic size gives: the smallest the profiles offer.
inline constexpr QSize MinimumAutomaticFrame{320, 240};

// The automatic frame size for a reference picture of W x H on a screen of
// sW x sH: the largest frame of the picture's shape (landscape, sides swapped
// for a portrait picture) that fits the screen, with even sides. A frame
// smaller than MinimumAutomaticFrame is raised to the smallest of that shape
// that covers it.
QSize AutomaticFrameSize(int W, int H, int sW, int sH);
// "%d*%d"
QString FrameSizeText(QSize size);

// The display aspect of a DVD or VCD target format (pdvd, ndvd, pvcd, nvcd,
// svcd) for pictures of orgWidth x orgHeight: "16:9" or "4:3" for a DVD, "4:3"
// for a VCD; empty for any other format.
QString DiscDisplayAspect(const QString& profileFormat, int orgWidth, int orgHeight);
// The canvas a disc's frames are drawn on: frame's height, the width that
// gives aspect in square pixels (even). The encoder scales it to the frame.
QSize DiscCanvasSize(QSize frame, const QString& aspect);

// The frame size texts of a profile: Width is the width as decimal text, Size
// width "*" height. For the automatic size the first landscape item of the
// picture list decides; without one Width and Size are left as they are.
void GetOutputFrameWidth(const QString& profile, const MyRecList& pictures, QSize screen, QString& Width,
                         QString& Size);

// A ratio as text: "16:9", "3:2", "2" for a whole ratio, "3 : 4" below 1.
QString AspectRatioToStr(double x);

// Number of processors, at least 1.
int GetCPUCount();

// Title and caption of a profile list item; the caption has three lines:
// the title, the resolution (or the automatic size) with the video encoder,
// and the audio encoder.
struct ProfileItemTexts {
    QString Title;
    QString Caption;
};
ProfileItemTexts UpdateProfileItem(const QString& profile);

// What the profile list's change sets.
struct ProfileSelection {
    int ProfileIndex = 0;
    QString Profile;
    QString OutputWidthText;  // read by the lyrics and watermark checks
    QString OutputSizeText;
};
// profiles: the current string of every profile row.
void cbxProfileChange(int itemIndex, const QStringList& profiles, const MyRecList& pictures, QSize screen,
                      ProfileSelection& selection);

// What the job build needs from the export.
struct EncoderJobContext {
    encoder::Encoder& FFEncoder;
    encoder::FrameSource& FIA;        // the frame producer
    encoder::WaveSource& WIA;         // the audio read
    encoder::VideoHook* OutputHook;   // the output-frame overlays
    AudioDecoder& FFDecoder;          // the song decoder
    Prompts& prompts;
    std::function<void(const QString&)> log;  // the log memo
};

// Main-window state the job build reads and writes.
struct EncoderJobState {
    int InputFrameRate = 25;
    QString FirstSongFile;  // the first song row's file; "END" or empty without songs
    bool HasClipAudio = false;
    bool HeaderEnabled = false;
    int HeaderMode = 0;  // 0 picture, 1 video
    bool HeaderMute = false;
    bool TrailerEnabled = false;
    int TrailerMode = 0;
    bool TrailerMute = false;
    int64_t HeaderDuration = 0;  // microseconds, 0 when the opening is off
    int64_t HeaderMusicShift = 0;
    int64_t TrailerDuration = 0;
    int64_t TimeLength = 0;  // in: the picture part; out: the whole output
    int OrgImageWidth = 0;
    int OrgImageHeight = 0;
    int FFrameWidth = 0;
    int FFrameHeight = 0;
    int CPUCount = 1;
    QString OutputPath;      // folder with its trailing separator
    QString OutputFileName;  // with the extension

    // Set by the build.
    QString LOutFileName;
    int MusicIndex = 0;
    bool StretchFourThree = false;
    int Task = -1;
    QString FrameInputOptions;
    QString WaveInputOptions;  // empty when the job has no audio
};

// Builds the job in this order: the frame-input task, the wave input of the
// first song or of clip, opening or closing sound, the output options and the
// output. Every failure writes its log line, shows an error box and returns
// false; a task whose output failed is removed. On success it writes
// "***Can do convert." to the log.
bool BuildEncoderJob(EncoderJobContext& context, EncoderSettings& settings, OutputOptionsRecord& record,
                     EncoderJobState& state);

// A language file's text with the engine's English reason after it, in brackets.
QString WithEnglishDetail(const QString& text, const QString& detail);
// The text an error box shows for an encoder failure, in the user's language:
// for a failure of the output file (outputFailure, an encoder::OutputFailure)
// what became of it; when the encoder could not be opened the settings advice;
// else [Dialog] EncodeFailed. The last two carry the engine's reason after
// them, broken where a box may wrap it.
QString EncoderMessageForUser(const std::string& message, const std::string& detail, int outputFailure = 0);

// What numbered names for a finished video start from when another file took
// its name while it was written: the name without its extension, and the
// default name alone for the numbered default names the output dialog offers
// ("My Video Album3" numbers on as "My Video Album4").
QString NumberedOutputBase(const QString& fileName, const QString& ext);

// Text of the -t option for a length in microseconds: "hh:mm:ss.zzz".
QString FormatOutputLength(int64_t us);
