/*
 * Saves a list of picture or song items as an INI file with one numbered section per item and
 * small-integer keys, and loads such a list back. After picture items a save can add the project
 * sections Header, Trailer, VFrame, BG, Logo and Options. ListWriter builds the list in a ".new"
 * file beside the target; in mode 1 it has MediaStore copy each medium into the list's folder and
 * writes bare names in place of paths. The finished file is then renamed over the target. Loading
 * walks the sections in file order with ListReader, which decodes values, joins stored names back
 * onto the folder, clamps numbers and replaces fonts that are not installed. Every text value
 * passes through EncodeListValue on writing and DecodeListValue on reading.
 */
#include "slideshow/project/ItemListFile.h"

#include "platform/base/DelphiFormat.h"
#include "platform/base/IniFile.h"
#include "platform/base/Services.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

// Picture delay in microseconds (3 s). Keys 7 and 8 are left out when they equal these defaults,
// and reading falls back to the same defaults.
constexpr int64_t kDefaultPictureDelay = 3000000;
constexpr int64_t kDefaultTransitionDelay = 1000000;
constexpr double kDefaultClipAspect = 16.0 / 9.0;
constexpr double kDefaultSegmentAspect = 1.778;
// A transition number read outside 1..176 falls back to 1.
constexpr int kTransitionCount = 176;
// Lists above this are not read (the profile-file reader's limit).
constexpr int kMaxListFileSizeMiB = 64;
// 64 MiB is 67108864 bytes. AutoLoadLastImage and ItemSectionCount both refuse larger files.
constexpr qint64 kMaxListFileSize = qint64(kMaxListFileSizeMiB) * 1024 * 1024;
// On reading, a picture delay below 100 counts as seconds unless key 56 is set.
constexpr int64_t kSecondsRuleLimit = 100;
// Compound-document element names hold at most 31 characters; room is kept
// for a "_N" that makes a name unique.
constexpr int kStoredNameLimit = 31;
// With 31 allowed and 4 kept back, a stored name is at most 27 characters before UniqueTargetName
// adds "_N".
constexpr int kUniqueSuffixRoom = 4;

// Marks an added-image path as a copy stored beside the list (mode 1). The reader joins the rest
// of the path onto the list's folder.
const QString kImageMark = QStringLiteral("|Z:|");
// Starts each entry of an added-text or added-image list.
const QString kEntryMark = QStringLiteral("|%|");
// Separates an entry's head from its fields.
const QString kFieldMark = QStringLiteral("|&|");
// Font that ReplaceMissingFonts puts in place of one that is not installed.
const QString kTahoma = QStringLiteral("Tahoma");

// For example, key(7) gives "7".
QString key(int n) { return QString::number(n); }

// NaN gives lo. Values at or beyond a bound are clamped before the cast, so the conversion cannot
// overflow; 2999999.7 gives 2999999.
int64_t clamp64(double v, int64_t lo, int64_t hi) {
    if (std::isnan(v)) return lo;
    if (v <= double(lo)) return lo;
    if (v >= double(hi)) return hi;
    return int64_t(v);  // toward zero
}

// Times are written whole: up to 2147483647 they look as older files had them,
// longer ones (a 40-minute song) in more digits. Reading keeps them within what
// a double holds exactly, as older files gave some of them as floating point.
constexpr int64_t kMaxStoredTime = int64_t(1) << 53;

// Values are written verbatim into an INI line, which cannot hold line breaks or
// NUL and loses blanks at its ends. Such a value (file names may hold any of
// them) is written as kEscapeMark followed by the value with those characters,
// '%' and the blanks at its ends as %XX; so is a value that itself begins with
// the mark. Every other value is written as it is, as older files had it.
const QString kEscapeMark = QStringLiteral("|~|");

// A '%' alone does not call for escaping, so "50%" is written as it is. Only escaped values have
// their '%' encoded, and only escaped values are decoded.
bool needsEscape(const QString& v) {
    if (v.startsWith(kEscapeMark)) return true;
    if (!v.isEmpty() && (v.front() == u' ' || v.back() == u' ')) return true;
    return std::any_of(v.begin(), v.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// For example, 10 gives "%0A" and 32 gives "%20". Only characters below 0x80 reach it.
QString hex2(int n) { return QLatin1Char('%') + QString::number(n, 16).rightJustified(2, u'0').toUpper(); }

}  // namespace

// Example: " a\nb" becomes "|~|%20a%0Ab". Because '%' becomes "%25", decoding never takes a
// literal percent for an escape.
QString EncodeListValue(const QString& v) {
    if (!needsEscape(v)) return v;
    QString out = kEscapeMark;
    out.reserve(v.size() + 8);
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t c = v.at(i).unicode();
        // Only a blank at the very first or last position is encoded; inner blanks survive an INI
        // line. For example, "a  " becomes "|~|a %20".
        const bool edgeBlank = c == u' ' && (i == 0 || i == v.size() - 1);
        if (c < 0x20 || c == 0x7F || c == u'%' || edgeBlank)
            out += hex2(c);
        else
            out += QChar(c);
    }
    return out;
}

// A value without the mark is returned unchanged, so values written by older files read as they
// are.
QString DecodeListValue(const QString& v) {
    if (!v.startsWith(kEscapeMark)) return v;
    QString out;
    out.reserve(v.size());
    for (qsizetype i = kEscapeMark.size(); i < v.size(); ++i) {
        // A '%' followed by fewer than two hex digits is copied literally; for example, a trailing
        // "%2" stays "%2".
        if (v.at(i) == u'%' && i + 2 < v.size() && isHexDigit(v.at(i + 1)) && isHexDigit(v.at(i + 2))) {
            bool ok = false;
            const int n = v.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(n));
                i += 2;
                continue;
            }
        }
        out += v.at(i);
    }
    return out;
}

namespace {

// Names of one to nine ASCII digits are item sections; any other name is a project section or is
// ignored.
bool isSectionNumber(const QString& name) {
    if (name.isEmpty() || name.size() > 9) return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The extension with its dot as the file's name shows it ("" when none).
QString extensionOf(const QString& fileName) {
    // Uses the last dot, so "a.tar.gz" gives ".gz". A name that begins with its only dot, such as
    // ".lrc", counts wholly as extension.
    const int dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? QString() : fileName.mid(dot);
}

// Swaps the file name's extension and keeps the folder. For example, "/d/x_1.jpeg" with ".jpeg"
// stays "/d/x_1.jpeg".
QString withExtension(const QString& path, const QString& ext) {
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    const QString oldExt = extensionOf(name);
    return QDir(fi.path()).filePath(name.left(name.size() - oldExt.size()) + ext);
}

// A name within the element-name limit: long names keep their extension and
// lose the end of their base.
QString storedShortName(const QString& fileName) {
    // Example: a 40-character name ending in ".jpg" keeps its extension, and its base is cut to
    // 31-4-4=23 characters, giving 27 in all.
    if (fileName.size() + kUniqueSuffixRoom <= kStoredNameLimit) return fileName;
    QString ext = extensionOf(fileName);
    // An extension longer than 8 characters, dot included, is dropped, and the whole name is cut
    // as base.
    if (ext.size() > 8) ext.clear();
    QString base = fileName.left(fileName.size() - ext.size());
    // At least one base character is kept, however long the extension is.
    base.truncate(std::max(1, int(kStoredNameLimit - kUniqueSuffixRoom - ext.size())));
    // Truncating may split a surrogate pair, so a lone high half at the end is dropped.
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    return base + ext;
}

// The stored copy's name must be a stream name of the document: characters that
// a stream name cannot hold become '_', and so does a leading '.', which the
// packer leaves out. The item keeps its own name as its text.
QString storableName(const QString& fileName) {
    QString name = fileName;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        // For example, "a:b.jpg" becomes "a_b.jpg", and ".x" becomes "_x".
        if (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\' || u == u':' || u == u'!') c = u'_';
    }
    if (name.startsWith(u'.')) name[0] = u'_';
    return name;
}

bool samePath(const QString& a, const QString& b) {
    // Compares absolute paths as text. Symbolic links are not resolved, so two routes to one file
    // count as different.
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Walks the entries of an added-image list and gives each path to fn.
QString mapImagePaths(const QString& list, const std::function<QString(const QString&)>& fn) {
    // Assumes each entry is "|%|", then two head characters, then the path up to "|&|". A list
    // with no entry is returned unchanged.
    const int first = list.indexOf(kEntryMark);
    if (first < 0) return list;
    QString out = list.left(first);
    int pos = first;
    while (pos >= 0 && pos < list.size()) {
        // "|%|" + flag + "&"
        const int headEnd = std::min<int>(list.size(), pos + kEntryMark.size() + 2);
        out += list.mid(pos, headEnd - pos);
        const int pathEnd = list.indexOf(kFieldMark, headEnd);
        const int next = list.indexOf(kEntryMark, headEnd);
        // The path field ends at the next "|&|" only when that comes before the next entry.
        if (pathEnd < 0 || (next >= 0 && next < pathEnd)) {
            // No path field in this entry: keep it as written.
            const int end = next < 0 ? list.size() : next;
            out += list.mid(headEnd, end - headEnd);
            pos = next;
            continue;
        }
        // The path is decoded before fn sees it and re-encoded afterwards, so fn works on plain
        // paths.
        out += AddedItems::encodeField(fn(AddedItems::decodeField(list.mid(headEnd, pathEnd - headEnd))));
        const int end = next < 0 ? list.size() : next;
        out += list.mid(pathEnd, end - pathEnd);
        pos = next;
    }
    return out;
}

// Copies media into the list file's folder for a complete document.
class MediaStore {
public:
    explicit MediaStore(QString folder) : folder_(std::move(folder)) {}

    // The stored bare name, or empty when the file could not be stored.
    QString store(const QString& source) {
        // Results are keyed by absolute source path, so each medium is copied at most once per
        // save and repeated items share one stored name.
        const QString abs = QFileInfo(source).absoluteFilePath();
        if (auto it = done_.find(abs); it != done_.end()) return it.value();
        const QFileInfo fi(abs);
        // A missing source or a directory gives an empty name, which callers treat as a medium
        // that could not be stored.
        if (!fi.isFile()) return QString();
        const QString storedName = storableName(fi.fileName());
        const QString ext = extensionOf(storedName);
        QString target = QDir(folder_).filePath(storedShortName(storedName));
        // UniqueTargetName picks a "_N" name when another file already holds the name, or reuses
        // an identical copy. withExtension then puts back storedName's extension.
        target = withExtension(UniqueTargetName(abs, target), ext);
        // When the list is saved into the media's own folder, source and target coincide and
        // nothing is copied.
        if (!samePath(target, abs)) {
            // An existing target is replaced by a fresh copy. A failed removal gives an empty name
            // and leaves failure_ untouched, so it counts as a missing medium, not as a failed
            // save.
            if (QFileInfo::exists(target) && !QFile::remove(target)) return QString();
            if (!fi.isReadable()) return QString();
            // A medium that is there but cannot be copied (full disk) is no
            // missing file: the caller fails the whole save.
            const SafeWrite::Result copied = SafeWrite::copyFile(abs, target);
            if (!copied) {
                // Only the first copy failure is kept. The caller checks it after each item and
                // stops the save.
                if (failure_.ok()) failure_ = copied;
                return QString();
            }
        }
        const QString name = QFileInfo(target).fileName();
        // Only successes are cached, so a source that failed is tried again for a later item.
        done_.insert(abs, name);
        return name;
    }

    // The first copy that failed for want of room or rights; ok() while none did.
    const SafeWrite::Result& failure() const { return failure_; }

private:
    QString folder_;
    // Absolute source path mapped to its stored bare name.
    QHash<QString, QString> done_;
    SafeWrite::Result failure_;
};

class ListWriter {
public:
    // mode 1 writes a complete document: media are copied beside the list and keys hold bare
    // names. problems collects secondary media paths that could not be stored.
    ListWriter(IniFile& ini, int mode, MediaStore& store, QStringList& problems)
        : ini_(ini), mode_(mode), store_(store), problems_(problems) {}

    // False when the item could not be written; left() tells whether that was
    // because its medium could not be stored (the item is left out).
    bool writeItem(const QString& section, const TMyRec& r, ItemListKind kind) {
        // Both flags are reset per item. Each put ANDs its result into ok_, so one failed write
        // marks the item while later writes still run.
        ok_ = true;
        left_ = false;
        if (!r.Text.isEmpty()) put(section, 1, r.Text);
        if (r.ImageIndex != 0) put(section, 2, r.ImageIndex);
        // Key 3 is always written, because the loader looks in it for "Pictrues" to tell pictures
        // from songs.
        put(section, 3, r.Id);
        if (mode_ == 1) {
            // In mode 1 the main medium must be stored; otherwise the item is left out before any
            // later key is written, and the caller erases its section.
            const QString name = store_.store(r.OriginalImageFileName);
            if (name.isEmpty()) {
                left_ = true;
                return false;
            }
            put(section, 5, name);
            // Key 6 holds kImageMark in place of the image file name.
            put(section, 6, kImageMark);
        } else {
            put(section, 5, r.OriginalImageFileName);
            put(section, 6, r.ImageFileName);
        }
        // Keys equal to the reader's defaults are omitted to keep the file short.
        if (r.PictureDelay != kDefaultPictureDelay) put(section, 7, r.PictureDelay);
        // Older files gave "7" and "8" in seconds, told by a "7" below 100: a
        // time that short (a clip without a duration) is marked as microseconds.
        if (r.PictureDelay < kSecondsRuleLimit) put(section, 56, int64_t(1));
        // Whole, like "7": up to 15 digits the same text as a floating-point
        // write, and longer times keep every digit instead of being rounded.
        if (r.TransitionDelay != kDefaultTransitionDelay) put(section, 8, r.TransitionDelay);
        if (r.TransitionID != 1) put(section, 9, r.TransitionID);
        put(section, 10, r.ImageSizeW);
        put(section, 11, r.ImageSizeH);
        if (r.MusicDuration != 0) put(section, 12, r.MusicDuration);
        if (!r.ImageFormat.isEmpty()) put(section, 13, r.ImageFormat);
        if (!r.MusicFormat.isEmpty()) put(section, 14, r.MusicFormat);
        if (!r.LrcFileName.isEmpty()) putMedia(section, 15, r.LrcFileName);
        if (r.LrcDelayTime != 0) put(section, 16, r.LrcDelayTime);
        if (!r.AddEdgeImage.isEmpty()) putMedia(section, 34, r.AddEdgeImage);
        putFlag(section, 35, r.EnableEdge);
        putFlag(section, 36, r.FlipHorizontal);
        putFlag(section, 37, r.FlipVertical);
        if (r.Rotate != 0) put(section, 38, r.Rotate);
        putFlag(section, 39, r.beEdited);
        if (!r.AddTexts.isEmpty()) put(section, 40, r.AddTexts);
        if (!r.AddImages.isEmpty()) put(section, 41, images(r.AddImages));
        putFlag(section, 42, r.hasAddText);
        putFlag(section, 43, r.hasAddImage);
        if (!r.LrcTextProperty.isEmpty()) put(section, 44, r.LrcTextProperty);
        if (r.PushPullLen != 0) put(section, 45, r.PushPullLen);
        if (r.LenDirection != 0) put(section, 46, r.LenDirection);
        putFlag(section, 47, r.isVideo);
        if (r.VideoFrameRate != 0) put(section, 48, r.VideoFrameRate);
        putFlag(section, 49, r.hasAudio);
        putFlag(section, 50, r.keepAudio);
        if (r.isVideo) {
            if (r.Volume != 100) put(section, 51, r.Volume);
            if (r.Volume0 != 50) put(section, 52, r.Volume0);
            // Written only for videos and only when it differs from 16/9. Reading accepts values
            // between 0.01 and 100.
            if (r.AspectRatio != kDefaultClipAspect) ok_ = ini_.writeFloat(section, key(53), r.AspectRatio) && ok_;
        }
        // Written even when empty: a missing key reads as the output's width.
        if (kind == ItemListKind::Songs) put(section, 54, r.LrcFrameWidth);
        putFlag(section, 55, r.AudioPaused);
        return ok_;
    }

    // Key 10 and key 11 apply only to Mode 1 segments. ok_ is not reset here; the caller resets it
    // before the project sections.
    void writeSegment(const QString& section, const ItemListSegment& s) {
        putFlag(section, 0, s.Enabled);
        if (s.Mode != 0) put(section, 1, s.Mode);
        if (!s.FileName.isEmpty()) putMedia(section, 2, s.FileName);
        if (!s.AddTexts.isEmpty()) put(section, 3, s.AddTexts);
        if (!s.AddImages.isEmpty()) put(section, 4, images(s.AddImages));
        // EdgeImage is written as plain text and is not copied in mode 1.
        if (!s.EdgeImage.isEmpty()) put(section, 5, s.EdgeImage);
        putFlag(section, 6, s.EnableEdge);
        if (s.Duration != 5) put(section, 7, s.Duration);
        putFlag(section, 8, s.Mute);
        putFlag(section, 9, s.Flag9);
        if (s.Mode == 1 && s.AspectRatio != kDefaultSegmentAspect) {
            ok_ = ini_.writeFloat(section, key(10), s.AspectRatio) && ok_;
        }
        if (s.Mode == 1 && s.FrameRate != 25) put(section, 11, s.FrameRate);
    }

    // VFrame and BG sections: key 0 holds the path and key 1 holds the flag.
    void writeFile(const QString& section, const QString& file, bool enabled) {
        if (!file.isEmpty()) putMedia(section, 0, file);
        putFlag(section, 1, enabled);
    }

    void put(const QString& section, int k, const QString& v) {
        // Every value is encoded. A failed write leaves ok_ false until resetOk or the next
        // writeItem.
        ok_ = ini_.writeString(section, key(k), EncodeListValue(v)) && ok_;
    }
    // For example, 3000000 is written as "3000000".
    void put(const QString& section, int k, int64_t v) { put(section, k, QString::number(v)); }
    void putFlag(const QString& section, int k, bool on) {
        // Flags are written only when set, since the reader's readBool defaults to false.
        if (on) put(section, k, QStringLiteral("1"));
    }
    bool ok() const { return ok_; }
    bool left() const { return left_; }
    void resetOk() { ok_ = true; }

private:
    // A media path of a secondary key: stored beside the file in mode 1; one
    // that cannot be copied is kept by path so the link is not lost silently.
    void putMedia(const QString& section, int k, const QString& path) {
        // Outside mode 1 the path is written as it is.
        if (mode_ != 1) return put(section, k, path);
        const QString name = store_.store(path);
        if (name.isEmpty()) {
            problems_ << path;
            return put(section, k, path);
        }
        put(section, k, name);
    }

    // Entries already marked stay as they are. Every other path is stored and replaced by the mark
    // and the bare name; a path that could not be stored is kept and reported.
    QString images(const QString& list) {
        if (mode_ != 1) return list;
        return mapImagePaths(list, [this](const QString& path) {
            if (path.isEmpty() || path.startsWith(kImageMark)) return path;
            const QString name = store_.store(path);
            if (name.isEmpty()) {
                problems_ << path;
                return path;
            }
            return kImageMark + name;
        });
    }

    IniFile& ini_;
    int mode_;
    MediaStore& store_;
    QStringList& problems_;
    // Collects the result of every write since the last reset.
    bool ok_ = true;
    // Set when the item's main medium could not be stored.
    bool left_ = false;
};

class ListReader {
public:
    // fontsReplaced is set when ReplaceMissingFonts swaps any font.
    ListReader(const IniFile& ini, int mode, QString folder, ItemListLoadContext& ctx, bool& fontsReplaced)
        : ini_(ini), mode_(mode), folder_(std::move(folder)), ctx_(ctx), fontsReplaced_(fontsReplaced) {}

    QString text(const QString& section, int k) const { return DecodeListValue(ini_.readString(section, key(k))); }

    // A time in microseconds, in the 32-bit form of older files or wider.
    int64_t time(const QString& s, int k, int64_t def, int64_t lo) const {
        // A missing key gives def. Whole-number text is clamped to [lo, 2^53]; other text is read
        // as floating point and truncated, so "1500000.7" gives 1500000.
        if (!ini_.hasKey(s, key(k))) return def;
        const QString v = ini_.readString(s, key(k));
        bool ok = false;
        const qlonglong whole = v.toLongLong(&ok);
        if (ok) return std::clamp<int64_t>(whole, lo, kMaxStoredTime);
        return clamp64(std::trunc(ini_.readFloat(s, key(k), double(def))), lo, kMaxStoredTime);
    }

    QString media(const QString& section, int k) const {
        const QString v = text(section, k);
        // In mode 1 a bare name is joined onto the list's folder. JoinStoredName gives empty for a
        // name holding a path separator.
        if (mode_ != 1 || v.isEmpty()) return v;
        return JoinStoredName(folder_, v);
    }

    QString images(const QString& v) const {
        if (mode_ != 1) return v;
        return mapImagePaths(v, [this](const QString& path) {
            // Only entries carrying the mark are joined onto the folder; full paths stay as
            // written.
            if (!path.startsWith(kImageMark)) return path;
            return JoinStoredName(folder_, path.mid(kImageMark.size()));
        });
    }

    QString texts(const QString& v) const { return ReplaceMissingFonts(v, ctx_.fonts, fontsReplaced_); }

    int integer(const QString& s, int k, int def, int lo, int hi) const {
        // The stored value, or def when the key is absent, is clamped to [lo, hi].
        return std::clamp(ini_.readInteger(s, key(k), def), lo, hi);
    }
    bool flag(const QString& s, int k) const { return ini_.readBool(s, key(k), false); }
    double ratio(const QString& s, int k, double def) const {
        const double v = ini_.readFloat(s, key(k), def);
        // A non-finite value, or one outside (0.01, 100), falls back to def.
        return (std::isfinite(v) && v > 0.01 && v < 100.0) ? v : def;
    }

    // The Id is freshly numbered from the context's counters. The stored key 3 only decides
    // whether the item is a picture (vtNone) or a song (vtButton).
    void fillItem(const QString& s, TMyRec& r, const QString& file, bool picture) {
        r.Text = text(s, 1);
        r.ImageIndex = integer(s, 2, 0, 0, 255);
        if (picture) {
            r.ValueType = vtNone;
            r.Id = QStringLiteral("Pictrues") + QString::number(ctx_.ids->nextPicture());
        } else {
            r.ValueType = vtButton;
            r.Id = QStringLiteral("Musics") + QString::number(ctx_.ids->nextMusic());
        }
        r.OriginalImageFileName = file;
        r.ImageFileName = file;
        double picDelay = std::trunc(ini_.readFloat(s, key(7), double(kDefaultPictureDelay)));
        double transDelay = std::trunc(ini_.readFloat(s, key(8), double(kDefaultTransitionDelay)));
        // Older files stored seconds; this writer marks its own short times.
        if (std::isfinite(picDelay) && picDelay < kSecondsRuleLimit && !flag(s, 56)) {
            picDelay *= 1000000.0;
            transDelay *= 1000000.0;
        }
        r.PictureDelay = clamp64(picDelay, 0, kMaxStoredTime);
        r.TransitionDelay = clamp64(transDelay, 0, kMaxStoredTime);
        r.TransitionID = ini_.readInteger(s, key(9), 1);
        if (r.TransitionID < 1 || r.TransitionID > kTransitionCount) r.TransitionID = 1;
        // Width and height are limited to 0..1048576 and default to 1.
        r.ImageSizeW = integer(s, 10, 1, 0, 1 << 20);
        r.ImageSizeH = integer(s, 11, 1, 0, 1 << 20);
        r.MusicDuration = time(s, 12, 0, 0);
        r.ImageFormat = text(s, 13);
        r.MusicFormat = text(s, 14);
        r.LrcFileName = media(s, 15);
        // The lyric delay may be negative, down to -2^53.
        r.LrcDelayTime = time(s, 16, 0, -kMaxStoredTime);
        r.AddEdgeImage = media(s, 34);
        r.EnableEdge = flag(s, 35);
        r.FlipHorizontal = flag(s, 36);
        r.FlipVertical = flag(s, 37);
        const int rotate = ini_.readInteger(s, key(38), 0);
        // Only quarter turns are kept; any other angle reads as 0.
        r.Rotate = (rotate == 90 || rotate == 180 || rotate == 270) ? rotate : 0;
        r.beEdited = flag(s, 39);
        r.AddTexts = texts(text(s, 40));
        r.AddImages = images(text(s, 41));
        r.hasAddText = flag(s, 42);
        r.hasAddImage = flag(s, 43);
        r.LrcTextProperty = text(s, 44);
        // The push-pull length is limited to 0..3 and the direction to 0..8.
        r.PushPullLen = uint8_t(integer(s, 45, 0, 0, 3));
        r.LenDirection = uint8_t(integer(s, 46, 0, 0, 8));
        r.isVideo = flag(s, 47);
        r.VideoFrameRate = integer(s, 48, 0, 0, 1000);
        r.hasAudio = flag(s, 49);
        r.keepAudio = flag(s, 50);
        r.Volume = integer(s, 51, 100, 0, 1000);
        r.Volume0 = integer(s, 52, 50, 0, 1000);
        r.AspectRatio = ratio(s, 53, kDefaultClipAspect);
        // A missing key 54 takes the output's frame width, matching what the writer relies on.
        r.LrcFrameWidth = ini_.hasKey(s, key(54)) ? text(s, 54) : ctx_.outputFrameWidth;
        r.AudioPaused = flag(s, 55);
    }

    // Mode reads as 0 or 1, Duration defaults to 5, and FrameRate is limited to 1..1000.
    void readSegment(const QString& s, ItemListSegment& g) {
        g.Enabled = flag(s, 0);
        g.Mode = integer(s, 1, 0, 0, 1);
        g.FileName = media(s, 2);
        g.AddTexts = texts(text(s, 3));
        g.AddImages = images(text(s, 4));
        g.EdgeImage = text(s, 5);
        g.EnableEdge = flag(s, 6);
        g.Duration = time(s, 7, 5, 0);
        g.Mute = flag(s, 8);
        g.Flag9 = flag(s, 9);
        g.AspectRatio = ratio(s, 10, kDefaultSegmentAspect);
        g.FrameRate = integer(s, 11, 25, 1, 1000);
    }

    // True when the name is one of the project sections.
    bool readProjectSection(const QString& s, ItemListProject& p) {
        // Section names are matched without regard to case.
        const QString name = s.toLower();
        if (name == u"header") {
            readSegment(s, p.Header);
        } else if (name == u"trailer") {
            readSegment(s, p.Trailer);
        } else if (name == u"vframe") {
            p.FrameImageFileName = media(s, 0);
            p.FrameImageEnabled = flag(s, 1);
        } else if (name == u"bg") {
            p.BackgroundFileName = media(s, 0);
            p.BackgroundEnabled = flag(s, 1);
        } else if (name == u"logo") {
            p.TextLogoEnabled = flag(s, 10);
            p.TextLogoStr = texts(text(s, 11));
            p.ImageLogoEnabled = flag(s, 20);
            p.ImageLogoStr = text(s, 21);
        } else if (name == u"options") {
            // When the profile row count is known, the index is capped at the last row.
            const int hi = ctx_.profileRowCount > 0 ? ctx_.profileRowCount - 1 : std::numeric_limits<int>::max();
            p.ProfileIndex = integer(s, 0, 0, 0, hi);
            p.Profile = text(s, 1);
        } else {
            return false;
        }
        return true;
    }

private:
    const IniFile& ini_;
    int mode_;
    QString folder_;
    ItemListLoadContext& ctx_;
    bool& fontsReplaced_;
};

}  // namespace

// Copies each record, so a save works on values that do not change while it runs.
QList<TMyRec> SnapshotRecords(const MyRecList& Tree) {
    QList<TMyRec> out;
    out.reserve(Tree.count());
    for (int i = 0; i < Tree.count(); ++i) out.append(*Tree.at(i));
    return out;
}

ItemListSaveResult AutoSaveLastImageAudio(const MyRecList& Tree, ItemListKind kind, const QString& FileName,
                                          const ItemListSaveOptions& options) {
    return AutoSaveLastImageAudio(SnapshotRecords(Tree), kind, FileName, options);
}

ItemListSaveResult AutoSaveLastImageAudio(const QList<TMyRec>& items, ItemListKind kind, const QString& FileName,
                                          const ItemListSaveOptions& options) {
    ItemListSaveResult result;
    // An empty list reports success without touching any file, and written stays false.
    if (items.isEmpty()) {
        result.ok = true;
        return result;
    }
    const QFileInfo target(FileName);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("cannot create folder %1").arg(folder);
        return result;
    }
    // The list is built beside the file and renamed over it only when complete,
    // so a failed save keeps the previous list.
    const QString temp = target.absoluteFilePath() + QStringLiteral(".new");
    // Removes a ".new" file left by an earlier save.
    QFile::remove(temp);

    const bool pictures = kind == ItemListKind::Pictures;
    const bool withProject = pictures && options.project;
    // One progress step per item plus three for the project. With 10 items the maximum is 13, and
    // the project reports 11, 12, 13 and 13, since the fourth step is capped.
    const int maximum = int(items.size()) + (withProject ? 3 : 0);
    MediaStore store(folder);
    // A save that ends early leaves no unfinished list behind. Declared before
    // the INI file, whose destructor writes out an open batch again.
    struct RemoveUnfinished {
        const QString& path;
        // Runs after the INI file's destructor, because locals are destroyed in reverse order.
        // After a successful rename the temporary file no longer exists.
        ~RemoveUnfinished() { QFile::remove(path); }
    } unfinished{temp};
    // Checked before each item and once more before the commit.
    const auto stopped = [&] {
        if (!options.cancelled || !options.cancelled())
            return false;
        result.cancelled = true;
        result.error = QStringLiteral("cancelled");
        return true;
    };
    const auto copyFailed = [&] {
        result.error = QStringLiteral("cannot copy a medium: %1").arg(store.failure().detail);
        result.failure = store.failure().failure;
        return result;
    };
    {
        // The batch keeps the writes unsaved until commitBatch.
        IniFile ini(temp, IniFile::Encoding::Utf16Le);
        ini.beginBatch();
        ListWriter writer(ini, options.SaveMode, store, result.problems);
        for (int i = 0; i < items.size(); ++i) {
            if (options.progress) options.progress(i + 1, maximum);
            if (stopped()) return result;
            const QString section = QString::number(i);
            const bool written = writer.writeItem(section, items.at(i), kind);
            // A copy failure ends the save even when this item itself was written.
            if (!store.failure().ok()) return copyFailed();
            if (written) continue;
            // Erases whatever keys the failed item had already written.
            ini.eraseSection(section);
            if (!writer.left()) {
                // The file could not take the item: a list without it would be
                // a silent loss, so the whole save fails.
                result.error = QStringLiteral("cannot write item %1 (%2): %3")
                                   .arg(i + 1)
                                   .arg(items.at(i).OriginalImageFileName, ini.lastError());
                result.failure = ini.lastFailure();
                QFile::remove(temp);
                return result;
            }
            // The item's number stays unused, leaving a gap; the loader accepts any numeric
            // section names.
            result.leftOut << items.at(i).OriginalImageFileName;
        }
        if (withProject) {
            const ItemListProject& p = *options.project;
            int pos = int(items.size());
            // Clears the last item's result so only the project writes count.
            writer.resetOk();
            if (options.progress) options.progress(++pos, maximum);
            writer.writeSegment(QStringLiteral("Header"), p.Header);
            if (options.progress) options.progress(++pos, maximum);
            writer.writeSegment(QStringLiteral("Trailer"), p.Trailer);
            if (options.progress) options.progress(++pos, maximum);
            writer.writeFile(QStringLiteral("VFrame"), p.FrameImageFileName, p.FrameImageEnabled);
            if (options.progress) options.progress(std::min(++pos, maximum), maximum);
            writer.writeFile(QStringLiteral("BG"), p.BackgroundFileName, p.BackgroundEnabled);
            const QString logo = QStringLiteral("Logo");
            writer.putFlag(logo, 10, p.TextLogoEnabled);
            // The logo texts are written only when their logo is enabled and not empty.
            if (p.TextLogoEnabled && !p.TextLogoStr.isEmpty()) writer.put(logo, 11, p.TextLogoStr);
            writer.putFlag(logo, 20, p.ImageLogoEnabled);
            if (p.ImageLogoEnabled && !p.ImageLogoStr.isEmpty()) writer.put(logo, 21, p.ImageLogoStr);
            const QString opts = QStringLiteral("Options");
            if (p.ProfileIndex != 0) writer.put(opts, 0, p.ProfileIndex);
            writer.put(opts, 1, p.Profile);
            if (!store.failure().ok()) return copyFailed();
            if (!writer.ok()) {
                result.error = QStringLiteral("cannot write the project settings: %1").arg(ini.lastError());
                result.failure = ini.lastFailure();
                QFile::remove(temp);
                return result;
            }
        }
        if (stopped()) return result;
        if (!ini.commitBatch()) {
            result.error = ini.lastError();
            result.failure = ini.lastFailure();
            QFile::remove(temp);
            return result;
        }
    }
    std::error_code ec;
    // Replaces an existing list in one step, so readers see either the old list or the new one.
    std::filesystem::rename(std::filesystem::path(temp.toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), ec);
    if (ec) {
        result.error = QString::fromStdString(ec.message());
        result.failure = SafeWrite::failureOf(ec.value());
        QFile::remove(temp);
        return result;
    }
    result.ok = true;
    result.written = true;
    return result;
}

ItemListLoadResult AutoLoadLastImage(MyRecList& Tree, const QString& FileName, int LoadMode,
                                     ItemListLoadContext& context) {
    ItemListLoadResult result;
    // A missing list gives an empty result without any message.
    if (!QFileInfo(FileName).isFile()) return result;
    // The profile-file reader refuses such a file; say so instead of loading nothing.
    if (QFileInfo(FileName).size() > kMaxListFileSize) {
        if (context.prompts)
            context.prompts->warn(DelphiFormat::format(LangDialogFileTooLarge, {FileName, kMaxListFileSizeMiB}));
        return result;
    }
    ItemIdCounters localIds;
    // Local counters are used when the caller gives none, and the pointer is cleared before
    // returning.
    if (!context.ids) context.ids = &localIds;

    const IniFile ini(FileName);
    const QStringList sections = ini.sections();
    const QString folder = QFileInfo(FileName).absolutePath();
    ListReader reader(ini, LoadMode, folder, context, result.fontsReplaced);
    // Progress advances only for added items, so it can end below this maximum.
    const int maximum = 2 * int(sections.size());
    int position = 0;

    auto mediaOf = [&](const QString& s) { return reader.media(s, 5); };

    // Thumbnails are gathered only when the first section's Id marks a picture. They include an
    // empty path for every name that could not be resolved.
    if (!sections.isEmpty() && ini.readString(sections.first(), key(3)).contains(QStringLiteral("Pictrues"))) {
        for (const QString& s : sections)
            if (isSectionNumber(s)) result.thumbnailFiles << mediaOf(s);
    }

    bool lastAddedIsPicture = false;
    bool anyAdded = false;
    for (const QString& s : sections) {
        if (context.cancelled && context.cancelled()) break;
        if (isSectionNumber(s)) {
            const QString file = mediaOf(s);
            if (file.isEmpty() || !QFileInfo(file).isFile()) {
                // When no path came out, the raw key 5 text is shown.
                const QString shown = file.isEmpty() ? DecodeListValue(ini.readString(s, key(5))) : file;
                result.missingFiles << shown;
                if (context.prompts) {
                    context.prompts->error(
                        DelphiFormat::format(QStringLiteral("ファイル“%s”が見つかりませんでした。"), {shown}));
                }
                continue;
            }
            const bool picture = ini.readString(s, key(3)).contains(QStringLiteral("Pictrues"));
            PMyRec rec = Tree.append();
            reader.fillItem(s, *rec, file, picture);
            ++result.added;
            anyAdded = true;
            lastAddedIsPicture = picture;
            // A lyric file that is not there is dropped rather than kept as a broken link.
            if (!rec->LrcFileName.isEmpty() && !QFileInfo(rec->LrcFileName).isFile()) rec->LrcFileName.clear();
            // Always drawn again: a result file under the new Id may be one an
            // earlier session left behind for another picture.
            if (rec->beEdited && context.renderEdited) context.renderEdited(rec);
            if (context.progress) context.progress(++position, maximum);
        } else if (anyAdded && lastAddedIsPicture && context.project) {
            if (reader.readProjectSection(s, *context.project)) result.projectRead = true;
        }
    }

    if (result.fontsReplaced && context.prompts) {
        context.prompts->warn(QStringLiteral(
            "ドキュメント内に一部のフォントが表示されません。表示されないフォントは自動的にデフォルトのフォントに置き換えられます。"));
    }
    if (context.ids == &localIds) context.ids = nullptr;
    return result;
}

int ItemSectionCount(const QString& FileName) {
    // Returns 0 for a missing file or one over the size limit.
    if (!QFileInfo(FileName).isFile() || QFileInfo(FileName).size() > kMaxListFileSize) return 0;
    const QStringList sections = IniFile(FileName).sections();
    return int(std::count_if(sections.begin(), sections.end(), [](const QString& s) { return isSectionNumber(s); }));
}

QString ReplaceMissingFonts(const QString& Texts, FontCatalog* fonts, bool& replaced) {
    // Without a catalog or without entries, the text is returned unchanged.
    if (!fonts || !Texts.contains(kEntryMark)) return Texts;
    const QString installed = fonts->families().join(u'\n');
    const QStringList parts = Texts.split(kEntryMark);
    QString out = parts.first();  // text before the first entry stays as it was
    for (int i = 1; i < parts.size(); ++i) {
        QString entry = parts.at(i);
        // The fields after the first "|&|" run left, top, font and so on, separated by '&'.
        const int bodyStart = entry.indexOf(kFieldMark);
        if (bodyStart >= 0) {
            const int fieldsStart = bodyStart + kFieldMark.size();
            // left & top & font & ...
            const int afterLeft = entry.indexOf(u'&', fieldsStart);
            const int afterTop = afterLeft < 0 ? -1 : entry.indexOf(u'&', afterLeft + 1);
            if (afterTop >= 0) {
                const int fontStart = afterTop + 1;
                int fontEnd = entry.indexOf(u'&', fontStart);
                if (fontEnd < 0) fontEnd = entry.size();
                const QString font = entry.mid(fontStart, fontEnd - fontStart);
                // This is a substring test on the newline-joined family names and is
                // case-sensitive. Example: "Foo" becomes "Tahoma" unless some installed family
                // name contains "Foo".
                if (!installed.contains(font)) {
                    entry.replace(fontStart, fontEnd - fontStart, kTahoma);
                    replaced = true;
                }
            }
        }
        out += kEntryMark + entry;
    }
    return out;
}

bool FilesEqual(const QString& FileName1, const QString& FileName2, int BlockSize) {
    QFile a(FileName1), b(FileName2);
    if (!QFileInfo(FileName1).isFile() || !QFileInfo(FileName2).isFile()) return false;
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return false;
    // Files of different sizes are unequal without reading either one.
    if (a.size() != b.size()) return false;
    if (a.size() == 0) return true;  // two empty files hold the same bytes
    // BlockSize 0 means 64 MiB, capped at the file size; a 1000-byte file is read as a single
    // 1000-byte block.
    const qint64 block = std::min<qint64>(BlockSize > 0 ? BlockSize : 67108864, a.size());
    std::vector<char> bufA(static_cast<size_t>(block)), bufB(static_cast<size_t>(block));
    for (;;) {
        const qint64 na = a.read(bufA.data(), block);
        const qint64 nb = b.read(bufB.data(), block);
        if (na != nb || na < 0) return false;
        // Both files reached their end with every block equal.
        if (na == 0) return true;
        if (std::memcmp(bufA.data(), bufB.data(), size_t(na)) != 0) return false;
    }
}

QString UniqueTargetName(const QString& Source, const QString& Target) {
    // A free name is used as it is, and so is one whose file already holds the same bytes.
    if (!QFileInfo::exists(Target) || FilesEqual(Source, Target, 67108864)) return Target;
    const QFileInfo fi(Target);
    const QString name = fi.fileName();
    const QString ext = extensionOf(name);
    QString base = name;
    if (!ext.isEmpty()) base.remove(base.indexOf(ext), ext.size());
    const QDir dir(fi.path());
    // Example: when "d/pic.jpg" holds other content, "d/pic_1.jpg", "d/pic_2.jpg" and so on are
    // tried until one is free or identical. After 999999 tries Target is given back.
    for (int n = 1; n < 1000000; ++n) {
        const QString candidate = dir.filePath(base + u'_' + QString::number(n) + ext);
        if (!QFileInfo::exists(candidate)) return candidate;
        // A copy made by an earlier save into this folder is used again.
        if (FilesEqual(Source, candidate, 67108864)) return candidate;
    }
    return Target;
}

QString JoinStoredName(const QString& folder, const QString& name) {
    // Empty, ".", "..", a path separator or NUL all give empty, so a stored name cannot step out
    // of the folder or into a subfolder.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(0))) {
        return QString();
    }
    return QDir(folder).filePath(name);
}
