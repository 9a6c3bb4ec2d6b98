/*
 * Builds a zip archive of a report on a caller-supplied QIODevice through libzip. The constructor
 * wraps the device in a writable function source, the Sink, and opens a fresh archive on it;
 * addEntry and addFile queue in-memory buffers and attachment files, and libzip writes them when
 * finish calls zip_close. During that close each attachment's FileEntry streams its file, hashes
 * exactly the bytes it hands out and fails the entry when the SHA-256 differs from the expected
 * one. The Sink holds the stop token every callback checks and the first entry failure, which
 * finish turns into a report error; the destructor discards an archive that was never closed.
 */
#include "reportarchivewriter.h"

#include "platform/safeopen.h"
#include "reportstore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace orvanel {

using namespace reports;

namespace {

// Deflate level 1 for every entry, trading archive size for speed.
constexpr zip_uint32_t kFastestDeflate = 1;

// QT_TRANSLATE_NOOP only marks the text for translation; the untranslated text is what is stored.
const char *const kCancelled = QT_TRANSLATE_NOOP("Orvanel", "Operation cancelled");
const char *const kWriteFailed = QT_TRANSLATE_NOOP("Orvanel", "Cannot write export (check free space)");

} // namespace

// The archive's output: libzip writes, seeks back to complete each local header, and commits. The
// device itself is committed (or discarded) by the caller afterwards.
struct ReportArchiveWriter::Sink {
    // Not owned: the device must stay open until finish or the destructor.
    QIODevice *device = nullptr;
    // Checked by the write, seek and read callbacks and by libzip's cancel callback.
    std::stop_token stop;
    // What libzip fetches through ZIP_SOURCE_ERROR after this source returns -1.
    zip_error_t error;
    // Set only by device write or seek failures, never by cancellation; finish uses it to choose
    // the free-space message.
    bool writeFailed = false;
    QString failure; // the first failure of a file entry, in the user's words

    Sink() { zip_error_init(&error); }
    ~Sink() { zip_error_fini(&error); }

    // Records the code and returns -1, the failure value every libzip callback expects.
    zip_int64_t fail(int code, bool writing)
    {
        zip_error_set(&error, code, 0);
        writeFailed = writeFailed || writing;
        return -1;
    }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *sink = static_cast<Sink *>(state);
        switch (command) {
        // Declaring the source writable is what lets zip_open_from_source create an archive on it.
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            // A new archive: libzip takes a missing file as "start empty" and reads nothing.
            zip_error_set(&sink->error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&sink->error, data, length);
        // Setup and teardown need no action: the device is already open, and the caller commits or
        // discards it.
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
            return 0;
        // The bytes are already in the device, so committing succeeds at once.
        case ZIP_SOURCE_COMMIT_WRITE:
            return 0;
        case ZIP_SOURCE_WRITE: {
            if (sink->stop.stop_requested())
                return sink->fail(ZIP_ER_CANCELLED, false);
            const qint64 written = sink->device->write(static_cast<const char *>(data), qint64(length));
            // A partial write counts as a write failure, so finish reports it with the free-space
            // message.
            if (written != qint64(length))
                return sink->fail(ZIP_ER_WRITE, true);
            return written;
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            // Resolves the seek request against the device's current position and size; an invalid
            // request has already set sink->error.
            const zip_int64_t offset =
                zip_source_seek_compute_offset(zip_uint64_t(sink->device->pos()), zip_uint64_t(sink->device->size()),
                                               data, length, &sink->error);
            if (offset < 0)
                return -1;
            if (sink->stop.stop_requested())
                return sink->fail(ZIP_ER_CANCELLED, false);
            // libzip seeks back to complete each local header, so a device that cannot seek fails
            // here.
            return sink->device->seek(offset) ? 0 : sink->fail(ZIP_ER_SEEK, true);
        }
        case ZIP_SOURCE_TELL_WRITE:
            return sink->device->pos();
        default:
            zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // Polled by libzip while the archive is written; a nonzero return aborts zip_close.
    static int cancelled(zip_t *, void *state)
    {
        return static_cast<Sink *>(state)->stop.stop_requested() ? 1 : 0;
    }
};

// One attachment, read when libzip writes its entry. Its digest is taken over the very bytes that
// go into the archive, so the archive holds exactly what the report recorded or nothing at all.
struct ReportArchiveWriter::FileEntry {
    // Shared with the writer: supplies the stop token and the first-failure slot for the whole
    // archive.
    Sink *sink = nullptr;
    QFile file;
    // The size when addFile opened the file; STAT reports it and READ hands out exactly this many
    // bytes.
    qint64 size = 0;
    qint64 delivered = 0;
    // Compared as text with the lowercase hex that toHex produces.
    QString expectedDigest;
    QCryptographicHash digest{QCryptographicHash::Sha256};
    zip_error_t error;

    FileEntry() { zip_error_init(&error); }
    ~FileEntry() { zip_error_fini(&error); }

    // Only the first failure across all entries is kept; later ones set just this entry's error.
    zip_int64_t fail(const QString &message, int code)
    {
        if (sink->failure.isEmpty())
            sink->failure = message;
        zip_error_set(&error, code, 0);
        return -1;
    }

    zip_int64_t verify(zip_int64_t result)
    {
        if (QString::fromLatin1(digest.result().toHex()) != expectedDigest)
            return fail(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Report changed during export")), ZIP_ER_INCONS);
        return result;
    }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *entry = static_cast<FileEntry *>(state);
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            // A read-only source; libzip pulls its bytes through OPEN, READ and CLOSE.
            return ZIP_SOURCE_SUPPORTS_READABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_SUPPORTS);
        case ZIP_SOURCE_STAT: {
            // libzip's own argument check; a buffer of the wrong size fails with entry->error set.
            auto *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry->error);
            if (!stat)
                return -1;
            zip_stat_init(stat);
            stat->size = zip_uint64_t(entry->size);
            // Marks the data as uncompressed, so libzip compresses it with the method set in
            // addSource.
            stat->comp_method = ZIP_CM_STORE;
            stat->mtime = time_t(entry->file.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch());
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&entry->error, data, length);
        case ZIP_SOURCE_OPEN:
            // OPEN may come more than once; restarting the count and the hash and seeking to 0
            // keeps the digest over exactly one pass.
            entry->delivered = 0;
            entry->digest.reset();
            return entry->file.seek(0) ? 0 : entry->fail(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cannot read report file")), ZIP_ER_READ);
        case ZIP_SOURCE_READ: {
            if (entry->sink->stop.stop_requested())
                return entry->fail(QString::fromLatin1(kCancelled), ZIP_ER_CANCELLED);
            // Never more than the recorded size: a file that grew since addFile is cut at its old
            // size, and the digest then decides.
            const qint64 wanted = std::min(qint64(length), entry->size - entry->delivered);
            if (wanted == 0)
                return entry->size == 0 ? entry->verify(0) : 0;
            const qint64 read = entry->file.read(static_cast<char *>(data), wanted);
            if (read < 0)
                return entry->fail(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Cannot read report file")), ZIP_ER_READ);
            // End of file before size bytes means the file shrank since addFile.
            if (read == 0)
                return entry->fail(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Report changed during export")), ZIP_ER_INCONS);
            entry->digest.addData(QByteArrayView(static_cast<const char *>(data), read));
            entry->delivered += read;
            // The last bytes of the entry: what was read must be what the report recorded.
            return entry->delivered == entry->size ? entry->verify(read) : read;
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

ReportArchiveWriter::ReportArchiveWriter(QIODevice &device, std::stop_token stop)
    : m_sink(std::make_unique<Sink>())
{
    m_sink->device = &device;
    m_sink->stop = stop;
    zip_error_t error;
    zip_error_init(&error);
    // Once zip_open_from_source succeeds the source belongs to the archive; when it fails the
    // source is freed here.
    zip_source_t *source = zip_source_function_create(&Sink::callback, m_sink.get(), &error);
    if (source) {
        m_archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!m_archive)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    throwReportError(m_archive != nullptr, QT_TRANSLATE_NOOP("Orvanel", "Cannot create report archive"));
    // Registered only after a successful open, with the Sink as its state.
    zip_register_cancel_callback_with_state(m_archive, &Sink::cancelled, nullptr, m_sink.get());
}

ReportArchiveWriter::~ReportArchiveWriter()
{
    // An archive that finish did not close is discarded, so nothing more is written to the device.
    if (m_archive)
        zip_discard(m_archive);
}

void ReportArchiveWriter::addEntry(const QString &name, const QByteArray &bytes)
{
    checkReportCancelled(m_sink->stop);
    // libzip reads the bytes only when the archive is finished; they live as long as the writer.
    const QByteArray &kept = m_buffers.emplace_back(bytes);
    // Flag 0: libzip does not free the buffer, which m_buffers owns.
    zip_source_t *source = zip_source_buffer(m_archive, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source)
        failWriting();
    addSource(name, source);
}

void ReportArchiveWriter::addFile(const QString &name, const QString &path, const QString &sha256)
{
    checkReportCancelled(m_sink->stop);
    auto entry = std::make_unique<FileEntry>();
    entry->sink = m_sink.get();
    if (!platform::openFileForReading(entry->file, path, platform::FinalLink::Refuse))
        throwCannotRead(path);
    entry->size = entry->file.size();
    // Checked against the size at open; later growth is cut off in READ and caught by the digest.
    throwReportError(entry->size <= kMaxAttachmentBytes, QT_TRANSLATE_NOOP("Orvanel", "Report file exceeds size limit"));
    entry->expectedDigest = sha256;

    zip_source_t *source = zip_source_function(m_archive, &FileEntry::callback, entry.get());
    if (!source)
        failWriting();
    // Kept in m_files as long as the writer, because its callback runs only during finish.
    m_files.push_back(std::move(entry));
    addSource(name, source);
}

void ReportArchiveWriter::addSource(const QString &name, zip_source_t *source)
{
    // When zip_file_add fails the source still belongs to the caller, so it is freed here before
    // the error is raised.
    const zip_int64_t index = zip_file_add(m_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        failWriting();
    }
    if (zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kFastestDeflate) < 0)
        failWriting();
}

void ReportArchiveWriter::failWriting()
{
    // Cancellation is checked first, so a stop that made libzip fail is not reported as a write
    // error.
    checkReportCancelled(m_sink->stop);
    throwReportError(false, kWriteFailed);
    throw std::logic_error("unreachable");
}

void ReportArchiveWriter::finish()
{
    checkReportCancelled(m_sink->stop);
    // zip_close runs every queued source: the files are read, hashed, compressed and written here.
    // On success libzip frees the archive, so the pointer is cleared.
    if (zip_close(m_archive) == 0) {
        m_archive = nullptr;
        return;
    }
    // After a failed close the archive is still open and must be discarded before any error is
    // raised.
    zip_discard(m_archive);
    m_archive = nullptr;
    checkReportCancelled(m_sink->stop);
    // The messages are tried in order: cancellation, the first file failure, a device write
    // failure, then the generic one.
    if (!m_sink->failure.isEmpty())
        throwReportError(false, m_sink->failure);
    throwReportError(!m_sink->writeFailed, kWriteFailed);
    throwReportError(false, QT_TRANSLATE_NOOP("Orvanel", "Cannot finish report archive"));
}

} // namespace orvanel
