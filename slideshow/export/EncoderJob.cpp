/*
 * Turns an encoding profile string and the show's state into encoder settings, an options line and
 * an encoder task. SetOutputOptions resets EncoderSettings from the profile and may append a disc
 * target to the record's options. BuildEncoderJob then clears the encoder's tasks, adds a canvas
 * frame input and possibly a wave input, appends the remaining options to that same record and
 * sets the output file. It reads the "-target " and "-r " options that SetOutputOptions may have
 * added, so the record must come from that call. The free helpers work out frame sizes, aspect
 * text, output length and the messages shown to the user.
 */
#include "slideshow/export/EncoderJob.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/base/Services.h"
#include "platform/encoder/Encoder.h"
#include "platform/encoder/EncoderError.h"
#include "platform/media/AudioDecoder.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/Profile.h"

namespace {

// Rounds toward zero to an even number and narrows to int: 7 gives 6, -7 gives -6.
int even(int64_t x) { return int(x / 2 * 2); }

// The shortest decimal text of a whole number held in a double ("16", "-2").
QString wholeNumberText(double x) { return QString::number(static_cast<long long>(x)); }

// QString::fromStdString reads the bytes as UTF-8.
QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Empty detail gives text alone; otherwise the detail follows after a blank line, in parentheses.
QString WithEnglishDetail(const QString& text, const QString& detail) {
    return detail.isEmpty() ? text : text + QStringLiteral("\n\n(") + detail + QLatin1Char(')');
}

// A known output failure picks its language text and ignores both strings. None, or an int outside
// the enumerators, matches no case and falls through to the message checks.
QString EncoderMessageForUser(const std::string& message, const std::string& detail, int outputFailure) {
    using encoder::OutputFailure;
    switch (OutputFailure(outputFailure)) {
    case OutputFailure::DiskFull: return LangDialogOutputDiskFull;
    case OutputFailure::NotWritable: return LangDialogOutputNotWritable;
    case OutputFailure::NameTooLong: return LangDialogOutputNameTooLong;
    case OutputFailure::FolderMissing: return LangDialogOutputFolderMissing;
    case OutputFailure::Other: return LangDialogOutputFailed;
    case OutputFailure::None: break;
    }
    // The engine's own text for an encoder that would not open is not in the
    // user's language; the language file's is, with the engine's reason after it.
    if (message == encoder::kEncoderOpenFailedMessage)
        return WithEnglishDetail(LangDialogEncoderSettingsUnfit, BreakableForBox(fromUtf8(detail)));
    // Any other engine message is shown after the generic failure text, passed through
    // BreakableForBox first.
    return WithEnglishDetail(LangDialogEncodeFailed, BreakableForBox(fromUtf8(message)));
}

// Strips ext case-insensitively. When the stem is the default album name followed only by digits,
// the digits are dropped: the default name plus "12" plus ".mp4" gives the default name alone. The
// default name with nothing after it also counts, since the loop never runs.
QString NumberedOutputBase(const QString& fileName, const QString& ext) {
    QString stem = fileName;
    if (!ext.isEmpty() && stem.endsWith(ext, Qt::CaseInsensitive)) stem.chop(ext.size());
    const QString& byDefault = LangSelectfrmMyVideoAlbum;
    if (stem.startsWith(byDefault)) {
        bool number = true;
        for (const QChar c : QStringView(stem).mid(byDefault.size()))
            number = number && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (number) return byDefault;
    }
    return stem;
}

// Always puts a blank before text, so an empty Options gets a leading blank.
void AppendOutputOption(OutputOptionsRecord& record, const QString& text) {
    record.Options = record.Options + QLatin1Char(' ') + text;
}

// s is reset to defaults, but record is only appended to. Audio starts at 128 kbit/s, 44100 Hz and
// 2 channels, and a ".3gp" extension overrides these with 1 channel, 8000 Hz and 12.2.
void SetOutputOptions(EncoderSettings& s, OutputOptionsRecord& record, const QString& profile) {
    s = EncoderSettings{};
    const ProfileString p = ProfileString::parse(profile);

    s.LAudioBitrate = QStringLiteral("128");
    s.LAudioSampleRate = QStringLiteral("44100");
    s.LAudioChannels = QStringLiteral("2");
    s.LFileExt = QLatin1Char('.') + p.ext;
    if (s.LFileExt == QLatin1String(".3gp")) {
        s.LAudioChannels = QStringLiteral("1");
        s.LAudioSampleRate = QStringLiteral("8000");
        s.LAudioBitrate = QStringLiteral("12.2");
    }

    // Profile codec names become encoder library names: mp3 and amr_nb are mapped, while aac and
    // unknown names pass through lowercased.
    s.LAudioCodec = p.acodec.toLower();
    if (s.LAudioCodec != QLatin1String("aac")) {
        if (s.LAudioCodec == QLatin1String("mp3"))
            s.LAudioCodec = QStringLiteral("libmp3lame");
        else if (s.LAudioCodec == QLatin1String("amr_nb"))
            s.LAudioCodec = QStringLiteral("libopencore_amrnb");
    }

    // The same for video: xvid and h264 are mapped, while mpeg4 and others stay as written.
    s.LVideoCodec = p.vcodec.toLower();
    if (s.LVideoCodec != QLatin1String("mpeg4")) {
        if (s.LVideoCodec == QLatin1String("xvid"))
            s.LVideoCodec = QStringLiteral("libxvid");
        else if (s.LVideoCodec == QLatin1String("h264"))
            s.LVideoCodec = QStringLiteral("libx264");
    }

    s.LForceFormat = p.format.toLower();
    // Whatever this block matches, LForceFormat is cleared at its end, so BuildEncoderJob adds no
    // "-f" for a disc format. A matching row instead adds its "-target" option, which already
    // carries "-r".
    if (!s.LForceFormat.isEmpty() && QStringLiteral(".pvcd.nvcd.svcd.pdvd.ndvd").contains(s.LForceFormat)) {
        struct Target {
            const char* format;
            const char* option;
            const char* rate;
        };
        static const Target targets[] = {
            {"pvcd", "-target pal-vcd -r 25", "25/1"},
            {"nvcd", "-target ntsc-vcd -r 30000/1001", "30000/1001"},
            {"pdvd", "-target pal-dvd -r 25", "25/1"},
            {"ndvd", "-target ntsc-dvd -r 30000/1001", "30000/1001"},
        };
        for (const Target& t : targets) {
            if (s.LForceFormat == QLatin1String(t.format)) {
                AppendOutputOption(record, QLatin1String(t.option));
                // The target's own audio (DVD 48 kHz, VCD 224 kbit/s at 44.1 kHz)
                // makes the disc play; the general bit rate and sample rate break it.
                s.LAudioBitrate.clear();
                s.LAudioSampleRate.clear();
                s.LFrameRate = QLatin1String(t.rate);
            }
        }
        s.LForceFormat.clear();
    }

    // Kept as profile text, for example "720*576", and later turned into the scale filter.
    s.LFrameSize = p.size.toLower();

    // The two NTSC-style rates become exact fractions; any other text is used as a whole rate, so
    // "25" gives "25/1".
    if (p.fps == QLatin1String("29.97"))
        s.LFrameRate = QStringLiteral("30000/1001");
    else if (p.fps == QLatin1String("23.976"))
        s.LFrameRate = QStringLiteral("24000/1001");
    else
        s.LFrameRate = p.fps + QStringLiteral("/1");
}

// Takes the text between the first '&' and the next '@', or the rest of the string: "x&mp4@y"
// gives ".mp4". Without '&' only "." is returned.
QString GetOutputFileExt(const QString& profile) {
    const qsizetype amp = profile.indexOf(QLatin1Char('&'));
    if (amp < 0) return QStringLiteral(".");
    const qsizetype at = profile.indexOf(QLatin1Char('@'), amp + 1);
    return QLatin1Char('.') + profile.mid(amp + 1, at < 0 ? -1 : at - amp - 1);
}

// Example: a 4000x3000 picture on a 1920x1080 screen is wider than the screen, and 1920*3000/4000
// = 1440 exceeds 1080. So it is fitted to the height instead: 1080*4000/3000 = 1440, which gives
// 1440x1080.
QSize AutomaticFrameSize(int W, int H, int sW, int sH) {
    // A reference without a size (a clip whose size is unknown) would give an
    // empty frame; the export's fallback size is used instead.
    if (W <= 0 || H <= 0) return QSize(1280, 960);
    // Screens may have odd sides (a work area); frames need even ones.
    sW = even(sW);
    sH = even(sH);
    // A portrait picture gets a landscape frame: the same rules with the sides exchanged.
    const int64_t w = W > H ? W : H;
    const int64_t h = W > H ? H : W;
    QSize frame(even(w), even(h));
    // Wider than the screen: fitted to the width unless that makes it too tall, in which case it
    // is fitted to the height. A frame that is only too tall is fitted to the height.
    if (sW < w) {
        frame = sW * h / w > sH ? QSize(even(sH * w / h), sH) : QSize(sW, even(sW * h / w));
    } else if (h > sH) {
        frame = QSize(even(sH * w / h), sH);
    }
    if (frame.width() >= MinimumAutomaticFrame.width() && frame.height() >= MinimumAutomaticFrame.height())
        return frame;
    // A tiny first item (a clip of a few pixels) would give a frame nobody can
    // watch, or none at all: the smallest frame of its shape that is not
    // smaller than the minimum, each side the nearest even number.
    const int minW = MinimumAutomaticFrame.width();
    const int minH = MinimumAutomaticFrame.height();
    // Rounds to the nearest even integer: 5.2 gives 6, 4.9 gives 4.
    auto nearestEven = [](double x) { return int(2 * std::llround(x / 2)); };
    // Compares w/h with minW/minH by cross-multiplying, so no division is needed.
    if (w * minH >= h * minW) {
        // Wider than the minimum: as high as it. A shape wider than the screen
        // allows at that height gets the screen's width and is letterboxed.
        return QSize(std::min(nearestEven(double(minH) * double(w) / double(h)), std::max(sW, minW)), minH);
    }
    return QSize(minW, nearestEven(double(minW) * double(h) / double(w)));
}

// For DVD, a 1920x1080 source (about 1.78) gives 16:9 and 1024x768 (about 1.33) gives 4:3. A zero
// height gives 4:3. VCD-type formats are always 4:3, and any other format gives an empty string.
QString DiscDisplayAspect(const QString& profileFormat, int orgWidth, int orgHeight) {
    const QString format = profileFormat.toLower();
    if (format == QLatin1String("pdvd") || format == QLatin1String("ndvd")) {
        // The nearer of the two shapes a DVD can show; 1.555 lies between 4:3 and 16:9.
        const bool wide = orgHeight > 0 && double(orgWidth) / orgHeight >= 1.555;
        return wide ? QStringLiteral("16:9") : QStringLiteral("4:3");
    }
    if (format == QLatin1String("pvcd") || format == QLatin1String("nvcd") || format == QLatin1String("svcd"))
        return QStringLiteral("4:3");
    return {};
}

// Keeps the height and derives the width from the aspect. The +1 before rounding down to even
// turns an odd result upward: 480 at 16:9 gives 853, then 854. 576 at 16:9 gives 1024, then 1025,
// then 1024. A malformed aspect or a zero height returns frame unchanged.
QSize DiscCanvasSize(QSize frame, const QString& aspect) {
    const qsizetype colon = aspect.indexOf(QLatin1Char(':'));
    const int num = aspect.left(colon).toInt();
    const int den = aspect.mid(colon + 1).toInt();
    if (colon < 0 || num <= 0 || den <= 0 || frame.height() <= 0) return frame;
    return QSize(even(int64_t(frame.height()) * num / den + 1), frame.height());
}

// The "W*H" form used by profile sizes.
QString FrameSizeText(QSize size) { return QStringLiteral("%1*%2").arg(size.width()).arg(size.height()); }

// A profile size with '*' is used as it stands, and Width is the text before the star. Otherwise
// the first strictly landscape picture decides, through AutomaticFrameSize. If no picture is
// landscape, Width and Size keep what the caller passed in.
void GetOutputFrameWidth(const QString& profile, const MyRecList& pictures, QSize screen, QString& Width,
                         QString& Size) {
    const QString size = ProfileString::parse(profile).size;
    const qsizetype star = size.indexOf(QLatin1Char('*'));
    if (star >= 0) {
        Width = size.left(star);
        Size = size;
        return;
    }
    for (int i = 0; i < pictures.count(); ++i) {
        const TMyRec* rec = pictures.at(i);
        if (rec->ImageSizeW > rec->ImageSizeH) {
            const QSize frame = AutomaticFrameSize(rec->ImageSizeW, rec->ImageSizeH, screen.width(), screen.height());
            Width = QString::number(frame.width());
            Size = FrameSizeText(frame);
            return;
        }
    }
}

// Non-finite input gives "0" and whole numbers give their digits. A fraction is found by stepping
// n/d until it lies within 0.001 of the fractional part: a denominator step when too big, a
// numerator step otherwise. For 1.5, the fraction 0.5 is reached as 1/1, then 1/2, and (2*1+1):2
// gives "3:2". Below one the text keeps blanks: 0.75 gives "3 : 4".
QString AspectRatioToStr(double x) {
    if (!std::isfinite(x)) return QStringLiteral("0");
    if (x == std::trunc(x)) return wholeNumberText(x);
    double i = 0;
    double f = 0;
    const bool aboveOne = std::fabs(x) > 1;
    if (aboveOne) {
        i = std::trunc(x);
        f = std::fabs(x - i);
    } else {
        f = x;
    }
    long long n = 0;
    long long d = 1;
    double a = 0.0;
    const int s = f < 0 ? -1 : 1;
    while (std::fabs(a - f) > 0.001) {
        if (std::fabs(a) > std::fabs(f))
            ++d;
        else
            n += s;
        a = double(n) / double(d);
    }
    QString result;
    if (aboveOne) {
        result = QString::number(d * static_cast<long long>(std::fabs(i)) + n) + QLatin1Char(':') + QString::number(d);
        if (i < 0) result.prepend(QLatin1Char('-'));
    } else {
        result = QString::number(n) + QStringLiteral(" : ") + QString::number(d);
    }
    // These stepped results lie near 1.5 and 16/9 (262/175 is about 1.497, 55/31 about 1.774) and
    // are reported under the usual names.
    if (result == QLatin1String("262:175") || result == QLatin1String("227:151")) return QStringLiteral("3:2");
    if (result == QLatin1String("39:22") || result == QLatin1String("55:31")) return QStringLiteral("16:9");
    return result;
}

// At least 1; it feeds the "-threads" option for libx264.
int GetCPUCount() { return std::max(1, QThread::idealThreadCount()); }

// Caption is the title, then a resolution line with size and video encoder, then the audio
// encoder, joined by "\n\r - ". A profile containing "@&" gets a fixed prefix before its size.
ProfileItemTexts UpdateProfileItem(const QString& profile) {
    const ProfileString p = ProfileString::parse(profile);
    ProfileItemTexts item;
    item.Title = p.title;
    QString text = p.size + QStringLiteral(" , ") + LangMainVideoEncoder + QStringLiteral(": ") + p.vcodec +
                   QStringLiteral("\n\r - ") + LangMainAudioEncoder + QStringLiteral(": ") + p.acodec;
    if (profile.contains(QStringLiteral("@&"))) text.prepend(QStringLiteral("自動"));
    item.Caption = item.Title + QStringLiteral("\n\r - ") + LangMainResolution + QStringLiteral(": ") + text;
    return item;
}

void cbxProfileChange(int itemIndex, const QStringList& profiles, const MyRecList& pictures, QSize screen,
                      ProfileSelection& selection) {
    selection.ProfileIndex = itemIndex;
    // An index out of range gives an empty profile; its size has no '*', so the pictures decide
    // the frame.
    selection.Profile = itemIndex >= 0 && itemIndex < profiles.size() ? profiles[itemIndex] : QString();
    GetOutputFrameWidth(selection.Profile, pictures, screen, selection.OutputWidthText, selection.OutputSizeText);
}

// Microseconds become "HH:MM:SS.mmm", cutting off anything below a millisecond: 3723456789 µs
// gives "01:02:03.456". Hours are not wrapped, so 100 hours prints "100".
QString FormatOutputLength(int64_t us) {
    const int64_t ms = us / 1000;
    return QString::asprintf("%.2d:%.2d:%.2d.%.3d", int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60),
                             int(ms % 1000));
}

// Each failure is logged where a text exists, shown once through c.prompts and returns false. Only
// a setOutput failure removes the task and sets state.Task to -1; earlier failures leave
// state.Task as it was set. record.Options and state.TimeLength are changed in place.
bool BuildEncoderJob(EncoderJobContext& c, EncoderSettings& s, OutputOptionsRecord& record, EncoderJobState& state) {
    auto errorBox = [&c](const QString& text) { c.prompts.error(text); };
    auto log = [&c](const QString& line) {
        if (c.log) c.log(line);
    };

    // 1. The frame input.
    c.FFEncoder.clearTasks();
    // The frames are drawn at FFrameWidth x FFrameHeight; for a disc that is
    // the displayed shape in square pixels, scaled to the disc's size below.
    const bool disc = record.Options.contains(QLatin1String("-target "));
    // A disc draws at FFrameWidth x FFrameHeight; any other job draws at the profile's frame size,
    // which may be empty.
    const QString canvasSize = disc && state.FFrameWidth > 0 && state.FFrameHeight > 0
                                   ? FrameSizeText(QSize(state.FFrameWidth, state.FFrameHeight))
                                   : s.LFrameSize;
    state.FrameInputOptions = QStringLiteral("-f frameinput -re -input_type canvas -pix_fmt bgra -r ") +
                              QString::asprintf("%d/1", state.InputFrameRate) + QStringLiteral(" -s ") + canvasSize;
    state.WaveInputOptions.clear();
    const int task = c.FFEncoder.addTask(c.FIA, state.FrameInputOptions.toStdString());
    state.Task = task;
    // A negative task id means the encoder refused the frame input.
    if (task < 0) {
        errorBox(LangDialogFileError);
        return false;
    }
    log(fromUtf8(c.FFEncoder.inputInfoText(task, 0)));
    state.MusicIndex = 0;

    // 2.-4. The audio input: the first song, else the sound of clips or of a
    // video opening or closing, else none.
    const bool haveSong = !state.FirstSongFile.isEmpty() && QFileInfo::exists(state.FirstSongFile);
    // Header or trailer sound counts only in mode 1 and when not muted.
    const bool headerSound = state.HeaderEnabled && state.HeaderMode == 1 && !state.HeaderMute;
    const bool trailerSound = state.TrailerEnabled && state.TrailerMode == 1 && !state.TrailerMute;
    if (haveSong) {
        if (!c.FFDecoder.open(state.FirstSongFile)) {
            log(c.FFDecoder.lastError());
            errorBox(SongUnreadableText(state.FirstSongFile, c.FFDecoder.fault()));
            return false;
        }
        // A song feeds 16-bit audio at the decoder's own rate and channel count; it is logged as
        // input 1 of the task.
        state.WaveInputOptions = QStringLiteral("-f waveinput -ar ") + QString::number(AudioDecoder::SampleRate) +
                                 QStringLiteral(" -ac ") + QString::number(AudioDecoder::Channels) +
                                 QStringLiteral(" -sample_fmt s16");
        if (c.FFEncoder.addInput(task, c.WIA, state.WaveInputOptions.toStdString()) < 0) {
            const QString error = fromUtf8(c.FFEncoder.lastError());
            log(QStringLiteral("***File open error: ") + error);
            errorBox(WithEnglishDetail(LangDialogFileError, error));
            return false;
        }
        log(fromUtf8(c.FFEncoder.inputInfoText(task, 1)));
    } else if (state.HasClipAudio || headerSound || trailerSound) {
        // Without a song, clip, header or trailer sound still need an audio input, at a fixed
        // 44100 Hz stereo. With none of these the job has no audio input.
        state.WaveInputOptions = QStringLiteral("-f waveinput -ar 44100  -ac 2 -sample_fmt s16");
        if (c.FFEncoder.addInput(task, c.WIA, state.WaveInputOptions.toStdString()) < 0) {
            const QString error = fromUtf8(c.FFEncoder.lastError());
            log(QStringLiteral("***File open error: ") + error);
            errorBox(WithEnglishDetail(LangDialogFileError, error));
            return false;
        }
    }

    // 5. The output options.
    if (!record.Options.contains(QLatin1String("-q:v"))) AppendOutputOption(record, QStringLiteral("-q:v 0"));
    // ipod with libx264 gets the baseline profile instead of "-f ipod".
    if (!s.LForceFormat.isEmpty()) {
        if (s.LForceFormat == QLatin1String("ipod") && s.LVideoCodec == QLatin1String("libx264"))
            AppendOutputOption(record, QStringLiteral("-vprofile baseline"));
        else
            AppendOutputOption(record, QStringLiteral("-f ") + s.LForceFormat);
    }
    if (!s.LVideoCodec.isEmpty()) AppendOutputOption(record, QStringLiteral("-c:v ") + s.LVideoCodec);
    // Disc targets already carry "-r ", so the profile's rate is not added a second time.
    if (!s.LFrameRate.isEmpty() && !record.Options.contains(QLatin1String("-r ")))
        AppendOutputOption(record, QStringLiteral("-r ") + s.LFrameRate);
    // "1280*720" becomes "scale=1280:720". The filter is always stored but only added to the
    // options when a frame size exists.
    s.LVideoFilters = QStringLiteral("scale=") + QString(s.LFrameSize).replace(QLatin1Char('*'), QLatin1Char(':'));
    if (!s.LFrameSize.isEmpty())
        AppendOutputOption(record, QStringLiteral("-vf \"") + s.LVideoFilters + QLatin1Char('"'));
    if (!s.LAudioCodec.isEmpty()) {
        AppendOutputOption(record, QStringLiteral("-c:a ") + s.LAudioCodec);
        if (s.LAudioCodec == QLatin1String("aac")) AppendOutputOption(record, QStringLiteral("-astrict experimental"));
    }
    // "128" becomes "-b:a 128k"; disc targets cleared this and the sample rate, so neither is
    // added for them.
    if (!s.LAudioBitrate.isEmpty()) AppendOutputOption(record, QStringLiteral("-b:a ") + s.LAudioBitrate + QLatin1Char('k'));
    if (!s.LAudioChannels.isEmpty()) AppendOutputOption(record, QStringLiteral("-ac ") + s.LAudioChannels);
    if (!s.LAudioSampleRate.isEmpty()) AppendOutputOption(record, QStringLiteral("-ar ") + s.LAudioSampleRate);

    // The output length covers the header, its music shift and the trailer; zero or less adds no
    // "-t".
    state.TimeLength = state.TimeLength + state.HeaderDuration + state.HeaderMusicShift + state.TrailerDuration;
    if (state.TimeLength > 0) AppendOutputOption(record, QStringLiteral("-t ") + FormatOutputLength(state.TimeLength));

    // A disc shows 4:3 or 16:9 only. Its frames are drawn in that shape with
    // square pixels, so nothing needs stretching to fill the disc's frame.
    QString discAspect;
    // "-dvd" and "-vcd" match both the PAL and the NTSC target options; the PAL name is passed
    // because DiscDisplayAspect treats both alike.
    if (record.Options.contains(QLatin1String("-dvd")))
        discAspect = DiscDisplayAspect(QStringLiteral("pdvd"), state.OrgImageWidth, state.OrgImageHeight);
    else if (record.Options.contains(QLatin1String("-vcd")))
        discAspect = DiscDisplayAspect(QStringLiteral("pvcd"), state.OrgImageWidth, state.OrgImageHeight);
    state.StretchFourThree = false;
    if (!discAspect.isEmpty()) {
        s.LFrameAspectRatio = discAspect;
    } else {
        // A zero frame height gives ratio 0, which AspectRatioToStr writes as "0".
        const double frameRatio = state.FFrameHeight != 0 ? double(state.FFrameWidth) / state.FFrameHeight : 0.0;
        s.LFrameAspectRatio = AspectRatioToStr(frameRatio);
    }
    // A ratio below 1 reads "3 : 4"; blanks would split it into three options.
    AppendOutputOption(record, QStringLiteral("-aspect ") + QString(s.LFrameAspectRatio).remove(QLatin1Char(' ')));

    // Matches libx264 anywhere in the options line.
    if (record.Options.contains(QLatin1String("libx264")))
        AppendOutputOption(record, QString::asprintf("-threads %d", state.CPUCount));

    // 6. The output.
    record.VideoOutputHook = true;
    // The frames are handed over as 32-bit pixels, matching the bgra canvas input.
    record.VideoHookBitsPixel = 32;
    state.LOutFileName = state.OutputPath + state.OutputFileName;
    encoder::OutputOptions output;
    output.options = record.Options.toStdString();
    output.videoHook = c.OutputHook;
    const QString suffix = QFileInfo(state.OutputFileName).suffix();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // The numbered base is the output path plus the stem from NumberedOutputBase, so default names
    // that differ only by digits share one base.
    output.numberedBase = (state.OutputPath + NumberedOutputBase(state.OutputFileName, ext)).toStdString();
    if (c.FFEncoder.setOutput(task, state.LOutFileName.toStdString(), output) < 0) {
        const QString error = fromUtf8(c.FFEncoder.lastError());
        c.FFEncoder.removeTask(task);
        state.Task = -1;
        log(QStringLiteral("***Cannot do convert, error: ") + error);
        // The encoder's own error strings are passed so that EncoderMessageForUser can choose a
        // language text.
        errorBox(EncoderMessageForUser(c.FFEncoder.lastError(), c.FFEncoder.lastErrorDetail()));
        return false;
    }
    log(QStringLiteral("***Can do convert."));
    return true;
}
