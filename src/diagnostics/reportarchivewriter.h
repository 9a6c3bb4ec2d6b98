#pragma once

#include <QByteArray>
#include <QString>

#include <list>
#include <memory>
#include <stop_token>

class QIODevice;
struct zip;
struct zip_source;

namespace orvanel {

// Writes a ZIP archive (deflate at the fastest level, ZIP64 where needed, entries in the order
// added, no folder entries, no comment) into a seekable device, such as the QSaveFile of an export.
// libzip writes everything when the archive is finished; until then entries are only recorded.
// File entries are streamed from their file and their digest is checked on the very bytes that go
// into the archive. A stop request refuses the next write, so a long compression ends promptly.
// Failures throw std::runtime_error with the text the user sees; the device then holds garbage and
// must be discarded by the caller.
class ReportArchiveWriter
{
public:
    ReportArchiveWriter(QIODevice &device, std::stop_token stop);
    ~ReportArchiveWriter();

    ReportArchiveWriter(const ReportArchiveWriter &) = delete;
    ReportArchiveWriter &operator=(const ReportArchiveWriter &) = delete;

    // An entry from memory.
    void addEntry(const QString &name, const QByteArray &bytes);
    // An entry read from the file when the archive is finished. The file is opened now (with the
    // size limit of a report attachment); its bytes must then have this SHA-256, or the export
    // fails with "Report changed during export".
    void addFile(const QString &name, const QString &path, const QString &sha256);
    // Writes all entries and the central directory.
    void finish();

    struct Sink;
    struct FileEntry;

private:
    void addSource(const QString &name, zip_source *source);
    [[noreturn]] void failWriting();

    std::unique_ptr<Sink> m_sink;
    struct zip *m_archive = nullptr;
    std::list<QByteArray> m_buffers;
    std::list<std::unique_ptr<FileEntry>> m_files;
};

} // namespace orvanel
