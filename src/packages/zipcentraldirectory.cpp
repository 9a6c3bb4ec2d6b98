/*
 * Locates and walks the central directory of a ZIP or ZIP64 archive through a caller-supplied
 * positioned read. The constructor finds the end record in the file's tail, takes the ZIP64 values
 * when a locator precedes it, and checks that the directory fits before the end records. forEach
 * then reads entries in order through a buffered cursor, patching saturated sizes from ZIP64
 * extras before handing each one to the visitor. Structural inconsistencies throw one generic
 * error.
 */
#include "zipcentraldirectory.h"

#include "packageerror.h"

#include <cstring>

namespace orvanel::packages {

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kZip64EndOfDirectory = 0x06064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kLocatorSize = 20;
constexpr qint64 kZip64EndSize = 56;
constexpr qint64 kEntryHeaderSize = 46;
// The end record's comment length is 16 bits, so the record must start within the last 22 + 65535
// bytes.
constexpr qint64 kMaxCommentSearch = kEndRecordSize + 65535;
constexpr qint64 kDirectoryBuffer = 1048576;

quint16 le16(const char *p)
{
    // Bytes are assembled as little-endian explicitly, independent of the host's byte order.
    return quint16(quint8(p[0])) | quint16(quint8(p[1])) << 8;
}

quint32 le32(const char *p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

quint64 le64(const char *p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

[[noreturn]] void malformed()
{
    throw Error(QStringLiteral("Cannot read ZIP/ZIP64 package"));
}

// Sequential reads over the directory's byte range through a 1 MiB window.
class DirectoryCursor
{
public:
    DirectoryCursor(const ZipCentralDirectory::ReadAt &readAt, quint64 begin, quint64 end)
        : m_readAt(readAt), m_position(begin), m_end(end)
    {
    }

    bool read(char *out, qint64 size)
    {
        // A request past the range's end returns false without reading, whereas a failed
        // underlying read throws.
        if (quint64(size) > m_end - m_position)
            return false;
        while (size > 0) {
            // Refills only when the position has left the window; a refill spans at most 1 MiB and
            // never passes the range's end.
            if (m_position < m_bufferStart || m_position >= m_bufferStart + quint64(m_buffer.size())) {
                const qint64 chunk = qint64(std::min<quint64>(kDirectoryBuffer, m_end - m_position));
                m_buffer.resize(chunk);
                if (!m_readAt(m_position, m_buffer.data(), chunk))
                    malformed();
                m_bufferStart = m_position;
            }
            const qint64 offset = qint64(m_position - m_bufferStart);
            // A read straddling the window's end copies what the window holds, then loops to
            // refill from the new position.
            const qint64 take = std::min(size, qint64(m_buffer.size()) - offset);
            std::memcpy(out, m_buffer.constData() + offset, size_t(take));
            out += take;
            size -= take;
            m_position += quint64(take);
        }
        return true;
    }

private:
    // Held by reference, so the ReadAt must outlive the cursor; forEach passes its own member.
    const ZipCentralDirectory::ReadAt &m_readAt;
    quint64 m_position;
    quint64 m_end;
    QByteArray m_buffer;
    quint64 m_bufferStart = 0;
};

// Replaces the saturated 32-bit fields with the 64-bit values of the ZIP64 extra field (0x0001),
// which lists them in this fixed order and only those that are saturated.
void applyZip64Extra(const QByteArray &extra, quint32 size32, quint32 compressed32, quint32 offset32,
                     quint16 disk16, ZipCentralEntry &entry)
{
    const bool needSize = size32 == 0xFFFFFFFFu;
    const bool needCompressed = compressed32 == 0xFFFFFFFFu;
    const bool needOffset = offset32 == 0xFFFFFFFFu;
    // With nothing saturated, the 32-bit values already in the entry stand and the extra field is
    // not parsed.
    if (!needSize && !needCompressed && !needOffset && disk16 != 0xFFFF)
        return;
    qsizetype at = 0;
    while (at + 4 <= extra.size()) {
        const quint16 id = le16(extra.constData() + at);
        const quint16 length = le16(extra.constData() + at + 2);
        // Each extra block is an id and a length followed by that many bytes; a block claiming
        // more than remains throws.
        if (at + 4 + length > extra.size())
            malformed();
        if (id == 0x0001) {
            const char *field = extra.constData() + at + 4;
            qsizetype used = 0;
            auto next64 = [&]() {
                if (used + 8 > length)
                    malformed();
                const quint64 value = le64(field + used);
                used += 8;
                return value;
            };
            if (needSize)
                entry.uncompressedSize = next64();
            if (needCompressed)
                entry.compressedSize = next64();
            if (needOffset)
                entry.localHeaderOffset = next64();
            // A saturated disk number must be followed by a 4-byte disk number of zero.
            if (disk16 == 0xFFFF && (used + 4 > length || le32(field + used) != 0))
                malformed();
            return;
        }
        at += 4 + length;
    }
    malformed(); // a saturated field without its ZIP64 value
}

} // namespace

ZipCentralDirectory::ZipCentralDirectory(ReadAt readAt, quint64 fileSize)
    : m_readAt(std::move(readAt)), m_fileSize(fileSize)
{
    if (fileSize < quint64(kEndRecordSize))
        malformed();
    // Example: a 100-byte file reads all 100 bytes and scans from offset 78, the last place a
    // 22-byte record fits.
    const qint64 tailSize = qint64(std::min<quint64>(fileSize, kMaxCommentSearch));
    const quint64 tailStart = fileSize - quint64(tailSize);
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (!m_readAt(tailStart, tail.data(), tailSize))
        malformed();

    // The end record closest to the end whose comment fits the file.
    qint64 end = -1;
    for (qint64 at = tailSize - kEndRecordSize; at >= 0; --at) {
        if (le32(tail.constData() + at) == kEndOfDirectory
            && at + kEndRecordSize + le16(tail.constData() + at + 20) <= tailSize) {
            end = at;
            break;
        }
    }
    if (end < 0)
        malformed();
    const char *record = tail.constData() + end;
    const quint64 endOffset = tailStart + quint64(end);
    const quint16 disk = le16(record + 4);
    const quint16 directoryDisk = le16(record + 6);
    const quint16 entriesOnDisk = le16(record + 8);
    const quint16 entries16 = le16(record + 10);
    const quint32 size32 = le32(record + 12);
    const quint32 offset32 = le32(record + 16);
    m_entryCount = entries16;
    m_directorySize = size32;
    m_directoryOffset = offset32;
    quint64 directoryLimit = endOffset;

    char locator[kLocatorSize];
    if (endOffset >= quint64(kLocatorSize) && m_readAt(endOffset - kLocatorSize, locator, kLocatorSize)
        && le32(locator) == kZip64Locator) {
        const quint64 zip64Offset = le64(locator + 8);
        char zip64[kZip64EndSize];
        // The locator must name disk 0 and at most one disk, and its ZIP64 record must lie wholly
        // before the locator.
        if (le32(locator + 4) != 0 || le32(locator + 16) > 1 || zip64Offset > endOffset - kLocatorSize
            || endOffset - kLocatorSize - zip64Offset < quint64(kZip64EndSize)
            || !m_readAt(zip64Offset, zip64, kZip64EndSize) || le32(zip64) != kZip64EndOfDirectory)
            malformed();
        const quint64 entries64 = le64(zip64 + 32);
        const quint64 size64 = le64(zip64 + 40);
        const quint64 offset64 = le64(zip64 + 48);
        // Both disk numbers of the ZIP64 record must be 0, and its entry count on this disk must
        // equal the total.
        if (le32(zip64 + 16) != 0 || le32(zip64 + 20) != 0 || le64(zip64 + 24) != entries64)
            malformed();
        // The classic record may only saturate a field or repeat the ZIP64 value; anything else lies.
        if ((entries16 != 0xFFFF && entries16 != entries64) || (size32 != 0xFFFFFFFFu && size32 != size64)
            || (offset32 != 0xFFFFFFFFu && offset32 != offset64))
            malformed();
        m_entryCount = entries64;
        m_directorySize = size64;
        m_directoryOffset = offset64;
        // With ZIP64 the directory must end before the ZIP64 record rather than before the classic
        // one.
        directoryLimit = zip64Offset;
    }
    // These are the classic fields even after the ZIP64 step, so a saturated count must be
    // saturated in both places.
    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entries16)
        malformed();
    // The first two tests keep offset plus size within the limit, which forEach relies on. Each
    // entry header takes at least 46 bytes, so a 460-byte directory holds at most 10 entries.
    if (m_directoryOffset > directoryLimit || directoryLimit - m_directoryOffset < m_directorySize
        || m_entryCount > m_directorySize / kEntryHeaderSize)
        malformed();
}

void ZipCentralDirectory::forEach(const std::function<void(quint64, const ZipCentralEntry &)> &visitor) const
{
    DirectoryCursor cursor(m_readAt, m_directoryOffset, m_directoryOffset + m_directorySize);
    char header[kEntryHeaderSize];
    for (quint64 index = 0; index < m_entryCount; ++index) {
        // Entries are read back to back; a short directory or a wrong signature throws before the
        // visitor sees that entry.
        if (!cursor.read(header, kEntryHeaderSize) || le32(header) != kDirectoryEntry)
            malformed();
        ZipCentralEntry entry;
        entry.flags = le16(header + 8);
        entry.method = le16(header + 10);
        const quint32 compressed32 = le32(header + 20);
        const quint32 size32 = le32(header + 24);
        const quint16 nameLength = le16(header + 28);
        const quint16 extraLength = le16(header + 30);
        const quint16 commentLength = le16(header + 32);
        const quint16 disk16 = le16(header + 34);
        entry.externalAttributes = le32(header + 38);
        const quint32 offset32 = le32(header + 42);
        entry.compressedSize = compressed32;
        entry.uncompressedSize = size32;
        entry.localHeaderOffset = offset32;

        entry.name.resize(nameLength);
        if (!cursor.read(entry.name.data(), nameLength))
            throw Error(QStringLiteral("Cannot read archive entry name"));
        QByteArray extra(extraLength, Qt::Uninitialized);
        QByteArray comment(commentLength, Qt::Uninitialized);
        if (!cursor.read(extra.data(), extraLength) || !cursor.read(comment.data(), commentLength))
            malformed();
        applyZip64Extra(extra, size32, compressed32, offset32, disk16, entry);
        // 0xFFFF got past applyZip64Extra only if its 64-bit disk number was zero; any other
        // non-zero disk is refused.
        if (disk16 != 0 && disk16 != 0xFFFF)
            malformed();
        visitor(index, entry);
    }
}

} // namespace orvanel::packages
