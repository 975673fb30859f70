#include "platform/storage/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace CompoundFile {
namespace {

constexpr int64_t kChunk = 1 << 20;

void ensureInit() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

QString describe(GError* err, const QString& fallback) {
    if (!err)
        return fallback;
    QString text = fallback + QStringLiteral(": ") + QString::fromUtf8(err->message);
    g_error_free(err);
    return text;
}

template <typename T>
void unref(T*& object) {
    if (object) {
        g_object_unref(object);
        object = nullptr;
    }
}

}  // namespace

bool isSafeStreamName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        // Separators of both systems, the drive colon, and control characters
        // (the format itself forbids '!' and ':' as well).
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool isForeignElement(const Reader::Entry& entry) {
    return entry.isStorage || (!entry.name.isEmpty() && entry.name.front().unicode() < 0x20);
}

// ---------------------------------------------------------------- Writer

struct Writer::Private {
    GsfOutput* sink = nullptr;
    GsfOutfile* root = nullptr;
};

Writer::Writer(const QString& path) : path_(path), d_(std::make_unique<Private>()) {}

Writer::~Writer() {
    if (d_->root && !gsf_output_is_closed(GSF_OUTPUT(d_->root)))
        gsf_output_close(GSF_OUTPUT(d_->root));
    unref(d_->root);
    if (d_->sink && !gsf_output_is_closed(d_->sink))
        gsf_output_close(d_->sink);
    unref(d_->sink);
    if (!committed_ && !tempPath_.isEmpty())
        QFile::remove(tempPath_);
}

bool Writer::fail(const QString& message) {
    if (error_.isEmpty())
        error_ = message;
    return false;
}

bool Writer::open() {
    ensureInit();
    if (d_->root)
        return fail(QStringLiteral("The compound file is already open"));
    QFileInfo info(path_);
    if (info.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(path_));
    // Beside the target, so that the final rename stays on one file system.
    tempPath_ = info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
                QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    removeStaleTemporaries();
    // The file is opened here and handed over: libgsf's own stdio output would
    // write yet another hidden temporary (".gsf-save-...") that an interrupted
    // save leaves behind.
    const QByteArray encoded = QFile::encodeName(tempPath_);
    FILE* file = std::fopen(encoded.constData(), "wbx");
    if (!file) {
        const QString message =
            QStringLiteral("Cannot create %1: %2").arg(tempPath_, QString::fromLocal8Bit(std::strerror(errno)));
        tempPath_.clear();  // not ours to remove
        return fail(message);
    }
    d_->sink = gsf_output_stdio_new_FILE(encoded.constData(), file, FALSE);
    if (!d_->sink) {
        std::fclose(file);
        QFile::remove(tempPath_);
        return fail(QStringLiteral("Cannot create %1").arg(tempPath_));
    }
    d_->root = gsf_outfile_msole_new(d_->sink);
    if (!d_->root)
        return fail(QStringLiteral("Cannot start a compound file in %1").arg(tempPath_));
    return true;
}

void Writer::removeStaleTemporaries() const {
    const QFileInfo info(path_);
    QDir dir(info.absolutePath());
    // Our own temporaries of this document are left only by a save that was
    // killed: a program instance saves one document at a time.
    const QString own = QLatin1Char('.') + info.fileName() + QStringLiteral(".*.tmp");
    for (const QFileInfo& stale : dir.entryInfoList({own}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(stale.absoluteFilePath());
    // Earlier versions saved through libgsf's temporaries; another program may
    // be writing one right now, so only those untouched for a while go.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kStaleTemporarySeconds);
    for (const QFileInfo& stale :
         dir.entryInfoList({QStringLiteral(".gsf-save-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (stale.lastModified().toUTC() < before)
            QFile::remove(stale.absoluteFilePath());
    }
}

bool Writer::checkName(const QString& name) {
    if (!d_->root || committed_)
        return fail(QStringLiteral("The compound file is not open"));
    if (!isSafeStreamName(name))
        return fail(QStringLiteral("\"%1\" cannot be stored as a stream name").arg(name));
    return true;
}

bool Writer::addStream(const QString& name, const QByteArray& bytes) {
    if (!checkName(name))
        return false;
    GsfOutput* child = gsf_outfile_new_child(d_->root, name.toUtf8().constData(), FALSE);
    if (!child)
        return fail(QStringLiteral("Cannot create the stream \"%1\"").arg(name));
    bool ok = bytes.isEmpty() ||
              gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData()));
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
    return ok || fail(QStringLiteral("Cannot write the stream \"%1\"").arg(name));
}

bool Writer::addFile(const QString& name, const QString& filePath) {
    if (!checkName(name))
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(filePath, file.errorString()));
    if (file.size() >= kMaxStreamBytes)
        return fail(QStringLiteral("%1 is too large to be stored (2 GiB or more)").arg(filePath));
    GsfOutput* child = gsf_outfile_new_child(d_->root, name.toUtf8().constData(), FALSE);
    if (!child)
        return fail(QStringLiteral("Cannot create the stream \"%1\"").arg(name));
    bool ok = true;
    QByteArray chunk;
    int64_t total = 0;
    while (ok) {
        chunk = file.read(kChunk);
        if (chunk.isEmpty()) {
            ok = file.error() == QFileDevice::NoError;
            break;
        }
        total += chunk.size();
        ok = total < kMaxStreamBytes &&  // the file may grow while we read it
             gsf_output_write(child, size_t(chunk.size()), reinterpret_cast<const guint8*>(chunk.constData()));
    }
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
    return ok || fail(QStringLiteral("Cannot store %1 as \"%2\"").arg(filePath, name));
}

bool Writer::commit() {
    if (!d_->root || committed_)
        return fail(QStringLiteral("The compound file is not open"));
    if (!error_.isEmpty())
        return false;  // a stream failed: never put a partial file in place
    bool ok = gsf_output_close(GSF_OUTPUT(d_->root));
    if (!gsf_output_is_closed(d_->sink))
        ok = gsf_output_close(d_->sink) && ok;
    if (const GError* err = gsf_output_error(d_->sink); err && ok) {
        ok = false;
        error_ = QString::fromUtf8(err->message);
    }
    unref(d_->root);
    unref(d_->sink);
    if (!ok)
        return fail(QStringLiteral("Cannot finish writing %1").arg(tempPath_));
    if (std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData()) != 0)
        return fail(QStringLiteral("Cannot replace %1").arg(path_));
    committed_ = true;
    return true;
}

// ---------------------------------------------------------------- Reader

struct Reader::Private {
    GsfInput* source = nullptr;
    GsfInfile* root = nullptr;
    int64_t fileSize = 0;
};

Reader::Reader() : d_(std::make_unique<Private>()) {}

Reader::~Reader() {
    unref(d_->root);
    unref(d_->source);
}

bool Reader::fail(const QString& message) {
    error_ = message;
    return false;
}

bool Reader::open(const QString& path) {
    ensureInit();
    unref(d_->root);
    unref(d_->source);
    entries_.clear();
    error_.clear();
    GError* err = nullptr;
    d_->source = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    if (!d_->source)
        return fail(describe(err, QStringLiteral("Cannot open %1").arg(path)));
    d_->fileSize = gsf_input_size(d_->source);
    d_->root = gsf_infile_msole_new(d_->source, &err);
    if (!d_->root)
        return fail(describe(err, QStringLiteral("%1 is not a compound document or is damaged").arg(path)));
    const int count = gsf_infile_num_children(d_->root);
    if (count < 0)
        return fail(QStringLiteral("%1 has no readable root storage").arg(path));
    if (count > kMaxStreams)
        return fail(QStringLiteral("%1 holds too many elements (%2)").arg(path).arg(count));
    for (int i = 0; i < count; ++i) {
        GsfInput* child = gsf_infile_child_by_index(d_->root, i);
        if (!child)
            return fail(QStringLiteral("%1 is damaged: element %2 cannot be read").arg(path).arg(i + 1));
        Entry entry;
        if (const char* name = gsf_infile_name_by_index(d_->root, i))
            entry.name = QString::fromUtf8(name);
        entry.size = gsf_input_size(child);
        entry.isStorage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        g_object_unref(child);
        entries_.append(entry);
    }
    return true;
}

namespace {

// Feeds the stream at index to sink in chunks; false with a message on failure.
bool copyStream(GsfInfile* root, int index, int64_t limit, const std::function<bool(const guint8*, size_t)>& sink,
                QString* error) {
    GsfInput* child = gsf_infile_child_by_index(root, index);
    if (!child) {
        *error = QStringLiteral("The document is damaged: element %1 cannot be read").arg(index + 1);
        return false;
    }
    const int64_t size = gsf_input_size(child);
    bool ok = size >= 0 && size <= limit;
    if (!ok)
        *error = QStringLiteral("The stream \"%1\" is too large (%2 bytes)")
                     .arg(QString::fromUtf8(gsf_input_name(child)))
                     .arg(size);
    std::vector<guint8> buffer(size_t(std::min<int64_t>(std::max<int64_t>(size, 1), kChunk)));
    for (int64_t done = 0; ok && done < size;) {
        const size_t n = size_t(std::min<int64_t>(kChunk, size - done));
        if (!gsf_input_read(child, n, buffer.data())) {
            *error = QStringLiteral("The document is damaged or cut short: the stream \"%1\" ends early")
                         .arg(QString::fromUtf8(gsf_input_name(child)));
            ok = false;
        } else if (!sink(buffer.data(), n)) {
            ok = false;
        }
        done += int64_t(n);
    }
    g_object_unref(child);
    return ok;
}

}  // namespace

bool Reader::readStream(int index, QByteArray* bytes, int64_t maxBytes) {
    bytes->clear();
    if (!d_->root || index < 0 || index >= entries_.size())
        return fail(QStringLiteral("No such element"));
    if (entries_[index].isStorage)
        return fail(QStringLiteral("\"%1\" is a storage, not a stream").arg(entries_[index].name));
    // A stream cannot be larger than its file: a larger size is a damaged header.
    const int64_t limit = std::min({maxBytes, d_->fileSize, kMaxStreamBytes});
    if (entries_[index].size > limit)
        return fail(QStringLiteral("The stream \"%1\" is too large (%2 bytes)").arg(entries_[index].name).arg(entries_[index].size));
    bytes->reserve(qsizetype(entries_[index].size));
    QString error;
    const bool ok = copyStream(
        d_->root, index, limit,
        [bytes](const guint8* data, size_t n) {
            bytes->append(reinterpret_cast<const char*>(data), qsizetype(n));
            return true;
        },
        &error);
    if (!ok) {
        bytes->clear();
        return fail(error);
    }
    return true;
}

bool Reader::extractStream(int index, const QString& filePath, int64_t maxBytes) {
    if (!d_->root || index < 0 || index >= entries_.size())
        return fail(QStringLiteral("No such element"));
    if (entries_[index].isStorage)
        return fail(QStringLiteral("\"%1\" is a storage, not a stream").arg(entries_[index].name));
    const int64_t limit = std::min({maxBytes, d_->fileSize, kMaxStreamBytes});
    if (entries_[index].size > limit)
        return fail(QStringLiteral("The stream \"%1\" is too large (%2 bytes)").arg(entries_[index].name).arg(entries_[index].size));
    // Remove first: a link planted under this name must not redirect the write.
    QFile::remove(filePath);
    QFile out(filePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(filePath, out.errorString()));
    QString error;
    const bool ok = copyStream(
        d_->root, index, limit,
        [&out, &error, &filePath](const guint8* data, size_t n) {
            if (out.write(reinterpret_cast<const char*>(data), qint64(n)) == qint64(n))
                return true;
            error = QStringLiteral("Cannot write %1: %2").arg(filePath, out.errorString());
            return false;
        },
        &error);
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        out.remove();
        return fail(error.isEmpty() ? QStringLiteral("Cannot write %1").arg(filePath) : error);
    }
    return true;
}

// ---------------------------------------------------------------- folders

namespace {
bool report(QString* error, const QString& message) {
    if (error)
        *error = message;
    return false;
}
}  // namespace

bool packFolder(const QString& folder, const QString& documentFile, QString* error) {
    QString source = folder;
    while (source.size() > 1 && (source.endsWith(u'/') || source.endsWith(u'\\')))
        source.chop(1);
    QDir dir(source);
    if (source.isEmpty() || !dir.exists())
        return report(error, QStringLiteral("The folder %1 does not exist").arg(folder));
    const QString documentDir = QFileInfo(documentFile).absolutePath();
    if (!QDir().mkpath(documentDir))
        return report(error, QStringLiteral("Cannot create the folder %1").arg(documentDir));

    Writer writer(documentFile);
    if (!writer.open())
        return report(error, writer.errorString());
    // Unsorted: the order the file system lists them, as the document always had.
    // Regular files only: a pipe or device would block or never end.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        if (file.fileName().startsWith(u'.'))
            continue;
        if (!writer.addFile(file.fileName(), file.absoluteFilePath()))
            return report(error, writer.errorString());
    }
    if (!writer.commit())
        return report(error, writer.errorString());
    return true;
}

bool extractToFolder(const QString& documentFile, const QString& folder, QString* error,
                     const std::function<void(int64_t)>& progress) {
    if (!QFileInfo(documentFile).isFile())
        return report(error, QStringLiteral("The document %1 does not exist").arg(documentFile));
    QString target = folder;
    while (target.size() > 1 && (target.endsWith(u'/') || target.endsWith(u'\\')))
        target.chop(1);
    if (target.isEmpty() || !QDir().mkpath(target))
        return report(error, QStringLiteral("Cannot create the folder %1").arg(folder));

    Reader reader;
    if (!reader.open(documentFile))
        return report(error, reader.errorString());
    // Names are checked before anything is written, so that a crafted document
    // leaves nothing behind. Storages and the property streams other writers
    // add ("\x05SummaryInformation", "\x01CompObj", ...) are no files of ours.
    const QList<Reader::Entry>& entries = reader.entries();
    QList<int> usable;
    for (int i = 0; i < entries.size(); ++i) {
        if (isForeignElement(entries[i]))
            continue;
        if (!isSafeStreamName(entries[i].name))
            return report(error, QStringLiteral("The document holds a stream with a name that is not allowed: \"%1\"")
                                     .arg(entries[i].name));
        usable.append(i);
    }
    // Streams hold their own sectors, so together they fit in the file; more
    // means sectors shared between streams, which would multiply the bytes written.
    int64_t total = 0;
    for (int i : usable)
        total += entries[i].size;
    if (total > QFileInfo(documentFile).size())
        return report(error, QStringLiteral("The document is damaged: its streams claim %1 bytes in a file of %2")
                                 .arg(total)
                                 .arg(QFileInfo(documentFile).size()));
    int64_t unpacked = 0;
    for (int i : usable) {
        if (!reader.extractStream(i, target + QLatin1Char('/') + entries[i].name))
            return report(error, reader.errorString());
        unpacked += entries[i].size;
        if (progress)
            progress(unpacked);
    }
    return true;
}

}  // namespace CompoundFile
