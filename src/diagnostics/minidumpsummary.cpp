#include "minidumpsummary.h"
#include "platform/safeopen.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>
#include <utility>

namespace orvanel {
namespace {

constexpr quint32 kMinidumpSignature = 0x504D444D; // "MDMP"
constexpr quint32 kCrashpadInfoStream = 0x43500001;
constexpr quint16 kStringAnnotation = 1;

constexpr qint64 kMaxDumpBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxBytesRead = 4 * 1024 * 1024;
constexpr quint32 kMaxStreams = 256;
constexpr quint32 kMaxDictionaryEntries = 256;
constexpr quint32 kMaxModuleLinks = 4096;
constexpr quint32 kMaxAnnotations = 256;
constexpr quint32 kMaxStringBytes = 64 * 1024;

constexpr qint64 kCrashpadInfoMinimum = 52;
constexpr qint64 kModuleInfoMinimum = 28;

// The reason stays inside the reader: every failure gives the caller an empty record.
struct DumpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The open dump and the running count of bytes read from it. Every read is positioned and bounded:
// nothing is read that does not lie wholly inside the file, and never more than 4 MiB in all.
class DumpReader
{
public:
    DumpReader(QFile &file, qint64 size)
        : m_file(file)
        , m_size(size)
    {
    }

    QByteArray read(qint64 offset, qint64 length)
    {
        if (offset < 0 || length < 0 || offset > m_size || m_size - offset < length
            || m_consumed + length > kMaxBytesRead || !m_file.seek(offset))
            throw DumpError("invalid dump range");
        m_consumed += length;
        const QByteArray bytes = m_file.read(length);
        if (bytes.size() != length)
            throw DumpError("incomplete dump");
        return bytes;
    }

    quint32 u32(qint64 offset)
    {
        const QByteArray b = read(offset, 4);
        return quint32(quint8(b[0])) | quint32(quint8(b[1])) << 8 | quint32(quint8(b[2])) << 16
            | quint32(quint8(b[3])) << 24;
    }

    quint16 u16(qint64 offset)
    {
        const QByteArray b = read(offset, 2);
        return quint16(quint8(b[0]) | quint8(b[1]) << 8);
    }

    // A UTF-8 string or byte array: a 32-bit length, then that many bytes.
    QByteArray string(qint64 rva)
    {
        const quint32 length = u32(rva);
        if (length > kMaxStringBytes)
            throw DumpError("invalid dump range");
        return read(rva + 4, length);
    }

    // Follows the location (size, RVA) stored at `offset` to a structure of at least `minimum`
    // bytes, proving by a read that the structure lies inside the file.
    qint64 range(qint64 offset, qint64 minimum)
    {
        const quint32 dataSize = u32(offset);
        const quint32 rva = u32(offset + 4);
        if (dataSize < minimum)
            throw DumpError("short dump structure");
        read(rva, minimum);
        return rva;
    }

    // A counted list whose location is stored at `offset`: where it lies and how many entries it
    // claims, refused above the limit.
    std::pair<qint64, quint32> list(qint64 offset, quint32 maxCount)
    {
        const qint64 rva = range(offset, 4);
        const quint32 count = u32(rva);
        if (count > maxCount)
            throw DumpError("too many dump entries");
        return {rva, count};
    }

private:
    QFile &m_file;
    qint64 m_size;
    qint64 m_consumed = 0;
};

// The session annotation a dump was tagged with; a dump tagged with two different sessions cannot
// be matched to either.
void takeSession(QString &session, const QString &candidate)
{
    static const QRegularExpression sessionPattern(QStringLiteral("\\A[a-f0-9]{32}\\z"));
    if (!sessionPattern.match(candidate).hasMatch())
        return;
    if (!session.isEmpty() && session != candidate)
        throw DumpError("conflicting session annotations");
    session = candidate;
}

void readModuleAnnotations(DumpReader &dump, qint64 moduleListLocation, QString &session)
{
    const auto [list, links] = dump.list(moduleListLocation, kMaxModuleLinks);
    for (quint32 link = 0; link < links; ++link) {
        const qint64 module = dump.range(list + 8 + 12 * qint64(link), kModuleInfoMinimum);
        if (dump.u32(module) == 0 || dump.u32(module + 20) == 0)
            continue;
        const auto [objects, count] = dump.list(module + 20, kMaxAnnotations);
        for (quint32 index = 0; index < count; ++index) {
            const qint64 entry = objects + 4 + 12 * qint64(index);
            if (dump.string(dump.u32(entry)) == "orvanel_session" && dump.u16(entry + 4) == kStringAnnotation)
                takeSession(session, QString::fromLatin1(dump.string(dump.u32(entry + 8))));
        }
    }
}

void readCrashpadInfo(DumpReader &dump, qint64 entry, QVariantMap &result, QString &session)
{
    const qint64 info = dump.range(entry + 4, kCrashpadInfoMinimum);
    if (dump.u32(info) == 0)
        throw DumpError("no crash reporter information");

    const auto [dictionary, entries] = dump.list(info + 36, kMaxDictionaryEntries);
    for (quint32 index = 0; index < entries; ++index) {
        const qint64 pair = dictionary + 4 + 8 * qint64(index);
        const QByteArray key = dump.string(dump.u32(pair));
        // Only the kept keys' values are read; the others are never looked at.
        if (key == "role" || key == "version" || key == "product")
            result.insert(QString::fromLatin1(key), QString::fromUtf8(dump.string(dump.u32(pair + 4))));
    }
    readModuleAnnotations(dump, info + 44, session);
}

QVariantMap summarise(QFile &file, qint64 size)
{
    DumpReader dump(file, size);
    if (dump.u32(0) != kMinidumpSignature)
        return {};
    const quint32 streams = dump.u32(8);
    const quint32 directory = dump.u32(12);
    if (streams > kMaxStreams)
        return {};

    QVariantMap result;
    result.insert(QStringLiteral("timestamp"), dump.u32(20));
    QString session;
    for (quint32 index = 0; index < streams; ++index) {
        const qint64 entry = qint64(directory) + 12 * qint64(index);
        if (dump.u32(entry) == kCrashpadInfoStream)
            readCrashpadInfo(dump, entry, result, session);
    }
    if (result.value(QStringLiteral("product")) != QStringLiteral("Orvanel"))
        return {};
    result.insert(QStringLiteral("session"), session);
    return result;
}

} // namespace

QVariantMap readMinidumpSummary(const QString &path)
{
    try {
        // Only a regular file: a link may lead anywhere, and a pipe would block the reader.
        QFile file;
        if (!platform::openFileForReading(file, path, platform::FinalLink::Refuse))
            return {};
        const qint64 size = file.size();
        if (size > kMaxDumpBytes)
            return {};
        return summarise(file, size);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace orvanel
