/*
 * Reads and writes compound documents through libgsf, and packs a folder of plain files into one
 * document or unpacks it again. Writer builds a document in a hidden temporary beside the target:
 * open(), then any number of addStream() or addFile(), then commit(). Writes pass through a
 * checked SafeWrite::File, and a temporary left without a commit is removed. Reader::open() first
 * has DirectoryCheck walk the raw directory, and only a tree that passes reaches libgsf;
 * readStream() and extractStream() then copy single top-level streams under a size limit.
 * packFolder() and extractToFolder() drive a Writer or Reader across a whole folder, and the set
 * of live temporaries stops one save from deleting another's.
 */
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

#include "platform/base/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace CompoundFile {
namespace {

// Chunk size for copying streams: 1 MiB, so a stream of 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB.
constexpr int64_t kChunk = 1 << 20;

// Both Writer::open() and Reader::open() call this, and call_once keeps gsf_init() to one run even
// when worker threads open files at the same moment.
void ensureInit() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Takes ownership of err and frees it, so a caller must not touch err afterwards; with no error
// the fallback comes back unchanged.
QString describe(GError* err, const QString& fallback) {
    if (!err)
        return fallback;
    QString text = fallback + QStringLiteral(": ") + QString::fromUtf8(err->message);
    g_error_free(err);
    return text;
}

// Takes the pointer by reference and clears it, so running this twice, or a destructor after a
// failed open, does no harm.
template <typename T>
void unref(T*& object) {
    if (object) {
        g_object_unref(object);
        object = nullptr;
    }
}

// Reads the directory of a compound file the way its format lays it out and
// checks that it is a tree: every link points at an entry, no entry is reached
// twice, reached entries are storages or streams and streams have no children.
// libgsf loses the entries it has read when it gives up on a directory that is
// not, so such a file never reaches it.
class DirectoryCheck {
public:
    // Only borrows the QFile, which must already be open for reading and must outlive run().
    explicit DirectoryCheck(QFile& file) : file_(file) {}

    // What is wrong, in English and as a reason; reason None when the file is sound.
    struct Damage {
        // English text, used inside Reader's error message.
        QString text;
        Reason reason = Reason::None;
        // Empty when the reason carries no number; Reader::open() adds it to the problem's
        // arguments only when it is set.
        QString detail;  // the number the reason's text shows
    };

    // Each check returns at its first failure, so only one damage is ever reported; a default
    // Damage (reason None) means the directory forms a tree.
    Damage run() {
        QByteArray header = readAt(0, 512);
        if (header.size() < 512 || !header.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return {QStringLiteral("not a compound document"), Reason::NotCompound, {}};
        // u16 gives -1 on a short header, but the 512-byte check above rules that out; only 9 and
        // 12 pass, that is sectors of 512 or 4096 bytes.
        const int shift = u16(header, 0x1E);
        if (shift != 9 && shift != 12)
            return {QStringLiteral("damaged: sector size 2^%1").arg(shift), Reason::DamagedSectorSize, QString::number(shift)};
        sectorSize_ = 1 << shift;
        // Sectors after the header slot, rounding a trailing partial sector up: a file of 1536
        // bytes with 512-byte sectors gives (1536 - 1) / 512 = 2, numbered 0 and 1.
        sectorCount_ = std::max<int64_t>(0, (file_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_);
        // The allocation table's sectors: 109 in the header, the rest in a chain.
        const uint32_t fatCount = u32(header, 0x2C);
        // Every allocation sector must be a sector of the file, so a larger count is rejected
        // before the loops below can grow fatSectors_ with it.
        if (fatCount > uint32_t(sectorCount_))
            return {QStringLiteral("damaged: %1 allocation sectors").arg(fatCount), Reason::DamagedAllocationSectors,
                    QString::number(fatCount)};
        // The header holds up to 109 sector numbers from offset 0x4C; the loop stops early when
        // fatCount is smaller.
        for (int i = 0; i < 109 && fatSectors_.size() < qsizetype(fatCount); ++i)
            fatSectors_.append(u32(header, 0x4C + 4 * i));
        uint32_t difat = u32(header, 0x44);
        QSet<uint32_t> seen;
        // Each further sector of the chain holds sector numbers and, in its last four bytes, the
        // next chain sector; seen catches loops, the bound check catches links past the file.
        while (fatSectors_.size() < qsizetype(fatCount)) {
            if (difat >= uint32_t(sectorCount_) || seen.contains(difat))
                return {QStringLiteral("damaged: allocation table chain"), Reason::DamagedAllocationChain, {}};
            seen.insert(difat);
            const QByteArray sector = readSector(difat);
            if (sector.size() < sectorSize_)
                return {QStringLiteral("damaged: allocation table chain"), Reason::DamagedAllocationChain, {}};
            // With 512-byte sectors that is 512 / 4 - 1 = 127 numbers, and the 128th slot is the
            // link read below.
            const int perSector = sectorSize_ / 4 - 1;
            for (int i = 0; i < perSector && fatSectors_.size() < qsizetype(fatCount); ++i)
                fatSectors_.append(u32(sector, 4 * i));
            // Reusing seen for the directory chain is only sound because it is cleared first.
            difat = u32(sector, 4 * perSector);
        }
        // The directory's sectors, following the allocation table.
        QByteArray directory;
        seen.clear();
        // The directory chain starts at the sector named at 0x30 and ends at kEndOfChain; the same
        // loop and bounds checks as above keep a cyclic or stray chain from running on.
        for (uint32_t sector = u32(header, 0x30); sector != kEndOfChain;) {
            if (sector >= uint32_t(sectorCount_) || seen.contains(sector))
                return {QStringLiteral("damaged: directory chain"), Reason::DamagedDirectoryChain, {}};
            seen.insert(sector);
            const QByteArray bytes = readSector(sector);
            if (bytes.size() < sectorSize_)
                return {QStringLiteral("damaged: directory chain"), Reason::DamagedDirectoryChain, {}};
            directory += bytes;
            bool ok = false;
            sector = next(sector, &ok);
            if (!ok)
                return {QStringLiteral("damaged: directory chain"), Reason::DamagedDirectoryChain, {}};
        }
        // Every directory entry is 128 bytes, so a one-sector directory of 512 bytes holds 4
        // entries.
        const uint32_t count = uint32_t(directory.size() / 128);
        // The first entry must exist and be of type 5, the root storage.
        if (count == 0 || directory[0x42] != 5)
            return {QStringLiteral("damaged: no root storage"), Reason::DamagedNoRoot, {}};
        // Walk the tree from the root; every entry once.
        QList<uint32_t> pending{0};
        QSet<uint32_t> reached;
        // Depth-first from entry 0 over the left sibling, right sibling and child links; reached
        // makes an entry seen a second time an error, so cycles and shared subtrees both fail.
        while (!pending.isEmpty()) {
            const uint32_t at = pending.takeLast();
            if (at == kNoStream)
                continue;
            // kNoStream is skipped as an empty link above; any other number past the directory is
            // a dangling link.
            if (at >= count || reached.contains(at))
                return {QStringLiteral("damaged: directory entry %1 is linked wrongly").arg(at), Reason::DamagedEntryLinks,
                        QString::number(at)};
            reached.insert(at);
            const qsizetype base = qsizetype(at) * 128;
            const int type = directory[base + 0x42];
            const int nameBytes = u16(directory, base + 0x40);
            // Only entry 0 may be, and must be, of type 5; reached entries may only be of type 1,
            // 2 or 5; a name holds at most 64 bytes and an even count, two per UTF-16 character.
            if ((at == 0) != (type == 5) || (type != 1 && type != 2 && type != 5) || nameBytes > 64 || nameBytes % 2)
                return {QStringLiteral("damaged: directory entry %1").arg(at), Reason::DamagedEntry, QString::number(at)};
            const uint32_t child = u32(directory, base + 0x4C);
            if (type == 2 && child != kNoStream)
                return {QStringLiteral("damaged: stream entry %1 has children").arg(at), Reason::DamagedStreamChildren,
                        QString::number(at)};
            // The root can only have a child tree, not sibling links.
            if (at == 0 && (u32(directory, base + 0x44) != kNoStream || u32(directory, base + 0x48) != kNoStream))
                return {QStringLiteral("damaged: the root storage has siblings"), Reason::DamagedRootSiblings, {}};
            // Pushing children and siblings alike means every linked entry is checked on the next
            // rounds.
            pending << u32(directory, base + 0x44) << u32(directory, base + 0x48) << child;
            // Counting reached entries bounds the walk, so a huge directory is rejected here
            // rather than handed to libgsf.
            if (reached.size() > kMaxStreams)
                return {QStringLiteral("holds too many elements"), Reason::TooManyElements, {}};
        }
        return {};
    }

private:
    static constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
    static constexpr uint32_t kNoStream = 0xFFFFFFFFu;

    // Little-endian read that turns an out-of-range offset into kNoStream, so a short buffer reads
    // as an empty link rather than past its end.
    static uint32_t u32(const QByteArray& b, qsizetype at) {
        if (at < 0 || at + 4 > b.size())
            return kNoStream;
        return uint32_t(uchar(b[at])) | uint32_t(uchar(b[at + 1])) << 8 | uint32_t(uchar(b[at + 2])) << 16 |
               uint32_t(uchar(b[at + 3])) << 24;
    }
    // Returns -1 when out of range, which the checks above treat as damage (a negative size fails
    // the even test).
    static int u16(const QByteArray& b, qsizetype at) {
        if (at < 0 || at + 2 > b.size())
            return -1;
        return int(uchar(b[at])) | int(uchar(b[at + 1])) << 8;
    }
    QByteArray readAt(int64_t offset, int64_t size) {
        if (!file_.seek(offset))
            return QByteArray();
        return file_.read(size);
    }
    // Sector n lies at (n + 1) * sectorSize_, because the header takes the first slot; with
    // 512-byte sectors sector 0 starts at byte 512.
    QByteArray readSector(uint32_t sector) { return readAt((int64_t(sector) + 1) * sectorSize_, sectorSize_); }
    // Looks up a sector's successor in the allocation table; with 512-byte sectors each table
    // sector holds 128 entries, so sector 300 is entry 44 of table sector fatSectors_[2], read at
    // byte 176. ok is false when the table sector is missing, past the file or short.
    uint32_t next(uint32_t sector, bool* ok) {
        const uint32_t perSector = uint32_t(sectorSize_ / 4);
        const uint32_t index = sector / perSector;
        *ok = index < uint32_t(fatSectors_.size()) && fatSectors_[index] < uint32_t(sectorCount_);
        if (!*ok)
            return kEndOfChain;
        const QByteArray fat = readSector(fatSectors_[index]);
        *ok = fat.size() == sectorSize_;
        return u32(fat, qsizetype(sector % perSector) * 4);
    }

    QFile& file_;
    int sectorSize_ = 512;
    int64_t sectorCount_ = 0;
    QList<uint32_t> fatSectors_;
};

}  // namespace

// Names are checked both when writing and before extracting, so a name such as "..\x" or "a/b" can
// never become a path outside the target folder.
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

// Storages, and streams whose name starts with a control character (the property streams other
// writers add), are not treated as packed files.
bool isForeignElement(const Reader::Entry& entry) {
    return entry.isStorage || (!entry.name.isEmpty() && entry.name.front().unicode() < 0x20);
}

// ---------------------------------------------------------------- Writer

namespace {

// Temporaries of the saves running in this process (the recovery copy is
// packed on a worker while the user may open that very file).
std::mutex liveMutex;
// Absolute paths of temporaries from Writer::open() until the Writer is destroyed; guarded by
// liveMutex.
QSet<QString> liveTemporaries;

// Accepts only the exact shape Writer::open() produces: for document "a.doc", ".a.doc." followed
// by eight lowercase hex digits and ".tmp", such as ".a.doc.0012abef.tmp".
bool isTemporaryOf(const QString& name, const QString& documentName) {
    const QString prefix = QLatin1Char('.') + documentName + QLatin1Char('.');
    const QString suffix = QStringLiteral(".tmp");
    // The length check comes first, so the mid() below always has eight characters to look at.
    if (name.size() != prefix.size() + 8 + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    for (QChar c : QStringView(name).mid(prefix.size(), 8))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

}  // namespace

// Returns how many temporaries of this document were removed; those listed in liveTemporaries
// belong to saves still running and are kept.
int removeStaleTemporaries(const QString& documentFile) {
    const QFileInfo info(documentFile);
    const QDir dir(info.absolutePath());
    int removed = 0;
    // Matched by hand: a document's name may hold wildcard characters.
    for (const QFileInfo& stale :
         dir.entryInfoList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isTemporaryOf(stale.fileName(), info.fileName()))
            continue;
        // The lock is held across the check and the removal, so a save registering its temporary
        // cannot have it deleted in between.
        std::lock_guard lock(liveMutex);
        if (!liveTemporaries.contains(stale.absoluteFilePath()) && QFile::remove(stale.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

// Owns the chain libgsf writes through: root writes into sink, sink into the stdio stream, and the
// stream into the checked file; they must be closed in that order.
struct Writer::Private {
    std::unique_ptr<SafeWrite::File> file;
    FILE* stream = nullptr;  // libgsf's view of file
    GsfOutput* sink = nullptr;
    GsfOutfile* root = nullptr;

    // libgsf writes through stdio; these hand every write to the checked file,
    // which keeps the first failure's reason.
    static ssize_t write(void* cookie, const char* data, size_t size) {
        // Reports the whole size as written or fails with EIO; a short count is never returned, so
        // stdio sees either success or an error.
        if (static_cast<SafeWrite::File*>(cookie)->write(data, int64_t(size))) return ssize_t(size);
        errno = EIO;
        return -1;
    }
    // stdio passes the wanted offset in and expects the resulting absolute position back in
    // *offset.
    static int seek(void* cookie, off64_t* offset, int whence) {
        auto* f = static_cast<SafeWrite::File*>(cookie);
        if (!f->seek(*offset, whence)) return -1;
        *offset = f->position();
        return 0;
    }
    // Clearing stream keeps the destructor from closing it a second time after commit().
    void closeStream() {
        if (stream) std::fclose(stream);
        stream = nullptr;
    }
};

Writer::Writer(const QString& path) : path_(path), d_(std::make_unique<Private>()) {}

Writer::~Writer() {
    // The root is closed before the sink, since closing it writes its directory into the sink.
    if (d_->root && !gsf_output_is_closed(GSF_OUTPUT(d_->root)))
        gsf_output_close(GSF_OUTPUT(d_->root));
    unref(d_->root);
    if (d_->sink && !gsf_output_is_closed(d_->sink))
        gsf_output_close(d_->sink);
    unref(d_->sink);
    d_->closeStream();
    // Without a commit the checked file removes the temporary.
    d_->file.reset();
    // Empty when open() failed before choosing a temporary name, so there is nothing to
    // unregister.
    if (!tempPath_.isEmpty()) {
        std::lock_guard lock(liveMutex);
        liveTemporaries.remove(tempPath_);
    }
}

// Keeps the first message and the first failure kind; later failures only make the call return
// false. The kind comes from the checked file when it has failed, otherwise it is Other.
bool Writer::fail(const QString& message) {
    if (error_.isEmpty())
        error_ = message;
    if (failure_ == SafeWrite::Failure::None)
        failure_ = d_->file && !d_->file->result().ok() ? d_->file->result().failure : SafeWrite::Failure::Other;
    return false;
}

// Fails when called twice on an open writer; a writer that fails here is done, since its error
// stays set and commit() then refuses.
bool Writer::open() {
    ensureInit();
    // The temporary's name has 8 hex digits from a random 32-bit number, zero-padded so that
    // isTemporaryOf() matches it.
    if (d_->root)
        return fail(QStringLiteral("The compound file is already open"));
    QFileInfo info(path_);
    if (info.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(path_));
    // Beside the target, so that the final rename stays on one file system.
    tempPath_ = info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
                QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    {
        // Registered before removeLeftovers() runs, so this save's own temporary is never taken
        // for a stale one.
        std::lock_guard lock(liveMutex);
        liveTemporaries.insert(tempPath_);
    }
    removeLeftovers();
    // The file is opened here and handed over: libgsf's own stdio output would
    // write yet another hidden temporary (".gsf-save-...") that an interrupted
    // save leaves behind, and would not say why a write failed.
    d_->file = std::make_unique<SafeWrite::File>(path_, tempPath_);
    // SafeWrite::File is given both the target and the temporary, and writes to the temporary
    // until commit.
    if (!d_->file->open())
        return fail(d_->file->result().detail);
    // A glibc cookie stream: every write and seek libgsf makes through stdio goes to
    // Private::write and Private::seek, and there is no read or close callback.
    d_->stream = fopencookie(d_->file.get(), "w", cookie_io_functions_t{nullptr, &Private::write, &Private::seek, nullptr});
    if (!d_->stream)
        return fail(QStringLiteral("Cannot create %1").arg(tempPath_));
    // The filename here only names the output; with keep_open TRUE libgsf leaves the FILE open,
    // which is why closeStream() closes it.
    d_->sink = gsf_output_stdio_new_FILE(QFile::encodeName(tempPath_).constData(), d_->stream, TRUE);
    if (!d_->sink)
        return fail(QStringLiteral("Cannot create %1").arg(tempPath_));
    d_->root = gsf_outfile_msole_new(d_->sink);
    if (!d_->root)
        return fail(QStringLiteral("Cannot start a compound file in %1").arg(tempPath_));
    return true;
}

// Removes this document's stale temporaries, then any ".gsf-save-*" file in the folder older than
// kStaleTemporarySeconds.
void Writer::removeLeftovers() const {
    const QFileInfo info(path_);
    QDir dir(info.absolutePath());
    CompoundFile::removeStaleTemporaries(path_);
    // Earlier versions saved through libgsf's temporaries; another program may
    // be writing one right now, so only those untouched for a while go.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kStaleTemporarySeconds);
    for (const QFileInfo& stale :
         dir.entryInfoList({QStringLiteral(".gsf-save-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (stale.lastModified().toUTC() < before)
            QFile::remove(stale.absoluteFilePath());
    }
}

// Shared check for both ways of adding a stream: the writer must be open and not committed, and
// the name must pass isSafeStreamName().
bool Writer::checkName(const QString& name) {
    if (!d_->root || committed_)
        return fail(QStringLiteral("The compound file is not open"));
    if (!isSafeStreamName(name))
        return fail(QStringLiteral("\"%1\" cannot be stored as a stream name").arg(name));
    return true;
}

// An empty byte array still makes an empty stream; only the close is needed for it.
bool Writer::addStream(const QString& name, const QByteArray& bytes) {
    if (!checkName(name))
        return false;
    GsfOutput* child = gsf_outfile_new_child(d_->root, name.toUtf8().constData(), FALSE);
    if (!child)
        return fail(QStringLiteral("Cannot create the stream \"%1\"").arg(name));
    bool ok = bytes.isEmpty() ||
              gsf_output_write(child, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.constData()));
    // The close runs even after a failed write, so libgsf never keeps an open child; ok is false
    // when either step failed.
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
    return ok || fail(QStringLiteral("Cannot write the stream \"%1\"").arg(name));
}

// Copies a file into a stream in 1 MiB chunks, and rejects files of kMaxStreamBytes or more both
// before and during the copy.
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
    // An empty read ends the loop: at end of file with no error it succeeds, while a read error
    // fails it.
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
    // As in addStream(), the child is closed whether or not the copy worked.
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
    return ok || fail(QStringLiteral("Cannot store %1 as \"%2\"").arg(filePath, name));
}

// Fails when called before open() or twice, and refuses if any earlier call failed, so a document
// missing a stream is never committed.
bool Writer::commit() {
    if (!d_->root || committed_)
        return fail(QStringLiteral("The compound file is not open"));
    if (!error_.isEmpty())
        return false;  // a stream failed: never put a partial file in place
    // Each close is tried even after the one before failed, so the chain is fully closed before
    // the outcome is judged.
    bool ok = gsf_output_close(GSF_OUTPUT(d_->root));
    if (!gsf_output_is_closed(d_->sink))
        ok = gsf_output_close(d_->sink) && ok;
    // A sink error that the closes did not report still fails the commit.
    if (const GError* err = gsf_output_error(d_->sink); err && ok) {
        ok = false;
        error_ = QString::fromUtf8(err->message);
    }
    unref(d_->root);
    unref(d_->sink);
    // Flushing pushes the last buffered bytes through Private::write into the checked file before
    // it is committed.
    ok = std::fflush(d_->stream) == 0 && ok;
    d_->closeStream();
    if (!ok) {
        // A failure of the checked file has the most specific reason, so it replaces any libgsf
        // message.
        if (!d_->file->result().ok()) error_ = d_->file->result().detail;
        return fail(QStringLiteral("Cannot finish writing %1").arg(tempPath_));
    }
    // Only after the temporary is complete does the checked file's commit put it in place;
    // committed_ then blocks further streams and a second commit.
    if (const SafeWrite::Result r = d_->file->commit(); !r) {
        error_ = r.detail;
        return fail(r.detail);
    }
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

// Unrefs the root before its source, the reverse of the order open() makes them.
Reader::~Reader() {
    unref(d_->root);
    unref(d_->source);
}

// Unlike Writer::fail(), every failure replaces the message and problem, so they always describe
// the last call.
bool Reader::fail(const QString& message, Problem problem) {
    error_ = message;
    problem_ = std::move(problem);
    return false;
}

// A Reader can be opened again; the previous document, entries and error are dropped first.
bool Reader::open(const QString& path) {
    ensureInit();
    unref(d_->root);
    unref(d_->source);
    entries_.clear();
    error_.clear();
    problem_ = {};
    GError* err = nullptr;
    d_->source = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    if (!d_->source)
        return fail(describe(err, QStringLiteral("Cannot open %1").arg(path)), {Reason::CannotOpen, {path}});
    // Kept as an upper bound for stream sizes in readStream() and extractStream().
    d_->fileSize = gsf_input_size(d_->source);
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()), {Reason::CannotOpen, {path}});
        // The raw directory is checked through a separate QFile before libgsf parses it, so a file
        // whose directory is not a tree is reported with its reason and never reaches
        // gsf_infile_msole_new().
        const DirectoryCheck::Damage damage = DirectoryCheck(file).run();
        if (damage.reason != Reason::None) {
            QStringList args{path};
            if (!damage.detail.isEmpty())
                args << damage.detail;
            return fail(QStringLiteral("%1 is not a compound document or is damaged (%2)").arg(path, damage.text),
                        {damage.reason, args});
        }
    }
    d_->root = gsf_infile_msole_new(d_->source, &err);
    if (!d_->root)
        return fail(describe(err, QStringLiteral("%1 is not a compound document or is damaged").arg(path)),
                    {Reason::Damaged, {path}});
    // Only the root's direct children are listed; a negative count means libgsf could not read the
    // root as a storage.
    const int count = gsf_infile_num_children(d_->root);
    if (count < 0)
        return fail(QStringLiteral("%1 has no readable root storage").arg(path), {Reason::DamagedNoRoot, {path}});
    if (count > kMaxStreams)
        return fail(QStringLiteral("%1 holds too many elements (%2)").arg(path).arg(count),
                    {Reason::TooManyElements, {path}});
    for (int i = 0; i < count; ++i) {
        GsfInput* child = gsf_infile_child_by_index(d_->root, i);
        if (!child)
            return fail(QStringLiteral("%1 is damaged: element %2 cannot be read").arg(path).arg(i + 1),
                        {Reason::ElementUnreadable, {QString::number(i + 1)}});
        Entry entry;
        if (const char* name = gsf_infile_name_by_index(d_->root, i))
            entry.name = QString::fromUtf8(name);
        entry.size = gsf_input_size(child);
        // A child counts as a storage only if libgsf can list its children, not merely because it
        // is an infile.
        entry.isStorage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        g_object_unref(child);
        entries_.append(entry);
    }
    return true;
}

namespace {

// Feeds the stream at index to sink in chunks; false with a message on failure.
bool copyStream(GsfInfile* root, int index, int64_t limit, const std::function<bool(const guint8*, size_t)>& sink,
                QString* error, Problem* problem) {
    // Shared by readStream() and extractStream(); the sink gets the bytes in chunks of at most
    // kChunk and can stop the copy by returning false, in which case error and problem stay
    // untouched.
    GsfInput* child = gsf_infile_child_by_index(root, index);
    if (!child) {
        *error = QStringLiteral("The document is damaged: element %1 cannot be read").arg(index + 1);
        *problem = {Reason::ElementUnreadable, {QString::number(index + 1)}};
        return false;
    }
    const int64_t size = gsf_input_size(child);
    // The size is checked again here, since it is read afresh from libgsf; an out-of-range size
    // skips the loop below.
    bool ok = size >= 0 && size <= limit;
    if (!ok) {
        *error = QStringLiteral("The stream \"%1\" is too large (%2 bytes)")
                     .arg(QString::fromUtf8(gsf_input_name(child)))
                     .arg(size);
        *problem = {Reason::StreamTooLarge, {QString::fromUtf8(gsf_input_name(child)), QString::number(size)}};
    }
    // At least one byte so that data() is valid for an empty stream, and at most one chunk.
    std::vector<guint8> buffer(size_t(std::min<int64_t>(std::max<int64_t>(size, 1), kChunk)));
    // Stops at the first failed read or refused chunk; a stream of size 0 is copied without any
    // read.
    for (int64_t done = 0; ok && done < size;) {
        const size_t n = size_t(std::min<int64_t>(kChunk, size - done));
        if (!gsf_input_read(child, n, buffer.data())) {
            *error = QStringLiteral("The document is damaged or cut short: the stream \"%1\" ends early")
                         .arg(QString::fromUtf8(gsf_input_name(child)));
            *problem = {Reason::StreamEndsEarly, {QString::fromUtf8(gsf_input_name(child))}};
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

// The bytes are cleared at the start and again on failure, so the caller never sees a partial
// stream.
bool Reader::readStream(int index, QByteArray* bytes, int64_t maxBytes) {
    bytes->clear();
    if (!d_->root || index < 0 || index >= entries_.size())
        return fail(QStringLiteral("No such element"), {Reason::ElementUnreadable, {QString::number(index + 1)}});
    if (entries_[index].isStorage)
        return fail(QStringLiteral("\"%1\" is a storage, not a stream").arg(entries_[index].name),
                    {Reason::ElementUnreadable, {QString::number(index + 1)}});
    // A stream cannot be larger than its file: a larger size is a damaged header.
    const int64_t limit = std::min({maxBytes, d_->fileSize, kMaxStreamBytes});
    if (entries_[index].size > limit)
        return fail(QStringLiteral("The stream \"%1\" is too large (%2 bytes)").arg(entries_[index].name).arg(entries_[index].size),
                    {Reason::StreamTooLarge, {entries_[index].name, QString::number(entries_[index].size)}});
    // Reserving the checked size lets the appends below fill the array without reallocating.
    bytes->reserve(qsizetype(entries_[index].size));
    QString error;
    Problem problem;
    const bool ok = copyStream(
        d_->root, index, limit,
        [bytes](const guint8* data, size_t n) {
            bytes->append(reinterpret_cast<const char*>(data), qsizetype(n));
            return true;
        },
        &error, &problem);
    if (!ok) {
        bytes->clear();
        return fail(error, problem);
    }
    return true;
}

// Writes one stream to filePath through a checked file, so the target appears only after the whole
// stream was written and committed.
bool Reader::extractStream(int index, const QString& filePath, int64_t maxBytes) {
    if (!d_->root || index < 0 || index >= entries_.size())
        return fail(QStringLiteral("No such element"), {Reason::ElementUnreadable, {QString::number(index + 1)}});
    if (entries_[index].isStorage)
        return fail(QStringLiteral("\"%1\" is a storage, not a stream").arg(entries_[index].name),
                    {Reason::ElementUnreadable, {QString::number(index + 1)}});
    const int64_t limit = std::min({maxBytes, d_->fileSize, kMaxStreamBytes});
    if (entries_[index].size > limit)
        return fail(QStringLiteral("The stream \"%1\" is too large (%2 bytes)").arg(entries_[index].name).arg(entries_[index].size),
                    {Reason::StreamTooLarge, {entries_[index].name, QString::number(entries_[index].size)}});
    // Remove first: a link planted under this name must not be followed.
    QFile::remove(filePath);
    SafeWrite::File out(filePath);
    // Picks the checked file's own failure kind when it has one, otherwise Other.
    const auto cannotWrite = [&](const QString& detail) {
        return fail(QStringLiteral("Cannot write %1").arg(detail),
                    {Reason::CannotWrite, {filePath},
                     out.result().ok() ? SafeWrite::Failure::Other : out.result().failure});
    };
    if (!out.open())
        return cannotWrite(out.result().detail);
    QString error;
    Problem problem;
    const bool ok = copyStream(
        d_->root, index, limit,
        [&out](const guint8* data, size_t n) { return out.write(reinterpret_cast<const char*>(data), int64_t(n)); },
        &error, &problem);
    if (!ok) {  // the temporary goes with out
        if (!out.result().ok())
            return cannotWrite(out.result().detail);
        // An empty error means the sink stopped the copy without the checked file recording a
        // failure, so the target path is reported.
        return error.isEmpty() ? cannotWrite(filePath) : fail(error, problem);
    }
    // Set directly rather than through fail() so the commit's failure kind is kept in the problem.
    if (const SafeWrite::Result r = out.commit(); !r) {
        problem_ = {Reason::CannotWrite, {filePath}, r.failure};
        error_ = QStringLiteral("Cannot write %1").arg(r.detail);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- folders

namespace {
// Writes the message only when the caller asked for it, and always returns false so callers can
// return it directly.
bool report(QString* error, const QString& message) {
    if (error)
        *error = message;
    return false;
}
}  // namespace

// Packs every regular, non-hidden file of a folder, without subfolders, as a top-level stream.
// step is asked before each file with the number packed so far and once more at the end; a false
// answer stops the pack and leaves no document.
bool packFolder(const QString& folder, const QString& documentFile, QString* error, const PackStep& step,
                SafeWrite::Failure* failure) {
    if (failure)
        *failure = SafeWrite::Failure::None;
    QString source = folder;
    // Trailing separators are removed, but a lone "/" is kept so the root folder still names a
    // folder.
    while (source.size() > 1 && (source.endsWith(u'/') || source.endsWith(u'\\')))
        source.chop(1);
    QDir dir(source);
    if (source.isEmpty() || !dir.exists())
        return report(error, QStringLiteral("The folder %1 does not exist").arg(folder));
    const QString documentDir = QFileInfo(documentFile).absolutePath();
    if (!QDir().mkpath(documentDir))
        return report(error, QStringLiteral("Cannot create the folder %1").arg(documentDir));

    Writer writer(documentFile);
    const auto writeFailed = [&] {
        if (failure)
            *failure = writer.failure();
        return report(error, writer.errorString());
    };
    if (!writer.open())
        return writeFailed();
    // Unsorted: the order the file system lists them, as the document always had.
    // Regular files only: a pipe or device would block or never end.
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    // Names starting with '.' are left out, which also keeps hidden files and any dot-named
    // temporaries in the folder out of the document.
    files.removeIf([](const QFileInfo& file) { return file.fileName().startsWith(u'.'); });
    const int total = int(files.size());
    // The writer removes its temporary when it is left without a commit.
    const auto stopped = [&](int packed) { return step && !step(packed, total); };
    for (int i = 0; i < total; ++i) {
        if (stopped(i))
            return report(error, QStringLiteral("Packing was stopped"));
        if (!writer.addFile(files[i].fileName(), files[i].absoluteFilePath()))
            return writeFailed();
    }
    // A stop asked for after the last file still prevents the commit.
    if (stopped(total))
        return report(error, QStringLiteral("Packing was stopped"));
    if (!writer.commit())
        return writeFailed();
    return true;
}

// Unpacks every top-level stream that belongs to us as a file in folder; progress gets the running
// total of bytes written after each file.
bool extractToFolder(const QString& documentFile, const QString& folder, QString* error,
                     const std::function<void(int64_t)>& progress, Problem* problem) {
    const auto refuse = [&](const QString& message, Problem why) {
        if (problem)
            *problem = std::move(why);
        return report(error, message);
    };
    if (!QFileInfo(documentFile).isFile())
        return refuse(QStringLiteral("The document %1 does not exist").arg(documentFile),
                      {Reason::Missing, {documentFile}});
    QString target = folder;
    // Same separator trimming as packFolder(), before the folder is created.
    while (target.size() > 1 && (target.endsWith(u'/') || target.endsWith(u'\\')))
        target.chop(1);
    if (target.isEmpty() || !QDir().mkpath(target))
        return refuse(QStringLiteral("Cannot create the folder %1").arg(folder), {Reason::CannotCreateFolder, {folder}});

    Reader reader;
    if (!reader.open(documentFile))
        return refuse(reader.errorString(), reader.problem());
    // Names are checked before anything is written, so that a crafted document
    // leaves nothing behind. Storages and the property streams other writers
    // add ("\x05SummaryInformation", "\x01CompObj", ...) are no files of ours.
    const QList<Reader::Entry>& entries = reader.entries();
    QList<int> usable;
    // Only streams that pass both checks are unpacked; a single refused name stops the whole
    // extraction before any file is written.
    for (int i = 0; i < entries.size(); ++i) {
        if (isForeignElement(entries[i]))
            continue;
        if (!isSafeStreamName(entries[i].name))
            return refuse(QStringLiteral("The document holds a stream with a name that is not allowed: \"%1\"")
                              .arg(entries[i].name),
                          {Reason::StreamNameRefused, {entries[i].name}});
        usable.append(i);
    }
    // Streams hold their own sectors, so together they fit in the file; more
    // means sectors shared between streams, which would multiply the bytes written.
    int64_t total = 0;
    // Sums the sizes the directory claims: for a 1 MB document, streams claiming 3 MB together are
    // refused here.
    for (int i : usable)
        total += entries[i].size;
    if (total > QFileInfo(documentFile).size())
        return refuse(QStringLiteral("The document is damaged: its streams claim %1 bytes in a file of %2")
                          .arg(total)
                          .arg(QFileInfo(documentFile).size()),
                      {Reason::StreamsExceedFile, {QString::number(total), QString::number(QFileInfo(documentFile).size())}});
    // Running count of bytes written, so progress reports a growing total rather than each
    // stream's size.
    int64_t unpacked = 0;
    for (int i : usable) {
        if (!reader.extractStream(i, target + QLatin1Char('/') + entries[i].name))
            return refuse(reader.errorString(), reader.problem());
        unpacked += entries[i].size;
        if (progress)
            progress(unpacked);
    }
    return true;
}

}  // namespace CompoundFile
