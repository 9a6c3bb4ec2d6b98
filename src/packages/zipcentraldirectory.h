#pragma once

#include <QByteArray>

#include <functional>

namespace orvanel::packages {

// One central-directory record with the raw fields libzip does not expose (the general-purpose
// flags and the local header offset), ZIP64 values already applied.
struct ZipCentralEntry
{
    QByteArray name; // raw bytes, may contain anything (the caller validates)
    quint16 flags = 0;
    quint16 method = 0;
    quint32 externalAttributes = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    quint64 localHeaderOffset = 0;
};

// A small reader of a ZIP file's central directory (ZIP64 included), run on the same open file that
// libzip reads, hashes and extracts. Malformed structures throw Error "Cannot read ZIP/ZIP64 package";
// a name that runs past the directory throws "Cannot read archive entry name".
class ZipCentralDirectory
{
public:
    // Reads exactly `size` bytes at `offset`; false on any shortfall.
    using ReadAt = std::function<bool(quint64 offset, char *data, qint64 size)>;

    ZipCentralDirectory(ReadAt readAt, quint64 fileSize);

    quint64 entryCount() const { return m_entryCount; }

    // Visits every record in directory order; the visitor gets the record's index.
    void forEach(const std::function<void(quint64 index, const ZipCentralEntry &entry)> &visitor) const;

private:
    ReadAt m_readAt;
    quint64 m_fileSize = 0;
    quint64 m_entryCount = 0;
    quint64 m_directoryOffset = 0;
    quint64 m_directorySize = 0;
};

} // namespace orvanel::packages
