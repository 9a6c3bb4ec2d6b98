/*
 * Holds the file-level checks used by AOT verification and the bundle reader. Paths get their
 * shape from requireAotRelativePath and a link-free join from resolveAotAddonPath. Whole files are
 * read through readAotAddonFile within a byte limit. A worker's bytes are then tested by
 * checkAotExecutablePlatform for their executable header and by readCompiledAotDescriptor for the
 * JSON framed inside them. Each function throws on the first failed rule and keeps no state.
 */
#include "aotfiles.h"

#include "packagefs.h"
#include "packageerror.h"
#include "validation.h"
#include "platform/safeopen.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace orvanel::packages {

namespace {

const QByteArray kDescriptorStart("ORVANEL_AOT_DESCRIPTOR_V1\n");
const QByteArray kDescriptorEnd("\nORVANEL_AOT_DESCRIPTOR_END");
// Upper bound on the distance from the start marker to the end marker, so the parsed text stays
// under 16 KiB.
constexpr qsizetype kMaxDescriptorSpan = 16384;

// Little-endian reads without bounds checks; callers first make sure the bytes reach offset + 1
// (or offset + 3 for le32).
quint16 le16(const QByteArray &bytes, qint64 offset)
{
    return quint16(quint8(bytes[offset])) | quint16(quint8(bytes[offset + 1])) << 8;
}

quint32 le32(const QByteArray &bytes, qint64 offset)
{
    return quint32(le16(bytes, offset)) | quint32(le16(bytes, offset + 2)) << 16;
}

bool isAotPathCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_'
           || c == u'/' || c == u'-';
}

} // namespace


QString requireAotRelativePath(const QString &path)
{
    requireArgument(!path.isEmpty() && path.size() <= 240 && !path.startsWith(u'/') && !path.contains(u'\\')
                        && !path.contains(u':'),
                    QStringLiteral("Invalid AOT relative path"));
    // With the test above, this limits paths to letters, digits and . _ / -. For example,
    // a/b-1.bin passes, while a//b and ./x fail on their empty or dot component.
    for (QChar c : path)
        requireArgument(isAotPathCharacter(c), QStringLiteral("Invalid AOT relative path"));
    for (QStringView part : QStringView(path).split(u'/'))
        requireArgument(!part.isEmpty() && part != u"." && part != u"..", QStringLiteral("Invalid AOT path component"));
    return path;
}

QString resolveAotAddonPath(const QString &directory, const QString &relativePath)
{
    normalizePackagePath(relativePath);
    const QString joined = joinWithoutLinks(directory, relativePath);
    // joinWithoutLinks reports a link on the way by returning an empty string.
    require(!joined.isEmpty(), QStringLiteral("AOT addon contains a redirected path"));
    return joined;
}

QByteArray readAotAddonFile(const QString &path, qint64 limit)
{
    QFile file;
    const bool opened = platform::openFileForReading(file, path, platform::FinalLink::Refuse);
    const qint64 size = opened ? file.size() : 0;
    // An empty file is refused like a missing one. Comparing the read length with the size catches
    // a file that shrank while it was read.
    require(opened && size > 0 && size <= limit, QStringLiteral("AOT addon file is missing or exceeds its size limit"));
    const QByteArray bytes = file.readAll();
    require(bytes.size() == size, QStringLiteral("Cannot read complete AOT addon file"));
    return bytes;
}

QJsonObject readCompiledAotDescriptor(const QByteArray &executable)
{
    const qsizetype begin = executable.indexOf(kDescriptorStart);
    const qsizetype end = executable.indexOf(kDescriptorEnd, begin >= 0 ? begin + kDescriptorStart.size() : 0);
    // The start marker may occur only once, and the end marker must follow it within the span. The
    // text between them has to parse as a JSON object.
    require(begin >= 0 && end > begin && end - begin <= kMaxDescriptorSpan
                && executable.indexOf(kDescriptorStart, begin + 1) < 0,
            QStringLiteral("AOT executable has no unique compiled descriptor"));
    const qsizetype textStart = begin + kDescriptorStart.size();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(executable.mid(textStart, end - textStart), &error);
    require(error.error == QJsonParseError::NoError && document.isObject(), QStringLiteral("Invalid compiled AOT descriptor"));
    return document.object();
}

void checkAotExecutablePlatform(const QByteArray &executable, const QString &os, const QString &arch)
{
    require(arch == u"x86_64", QStringLiteral("Unsupported AOT executable architecture"));
    const qint64 size = executable.size();
    if (os == u"linux") {
        // These are ELF header fields: 64-bit class, little-endian data, version 1, type
        // executable or shared object, machine x86-64, and version 1 again. The 64-byte minimum
        // guarantees every field read here is present.
        const bool elf = size >= 64 && executable.startsWith("\x7f" "ELF") && executable[4] == 2 && executable[5] == 1
                         && executable[6] == 1 && (le16(executable, 16) == 2 || le16(executable, 16) == 3)
                         && le16(executable, 18) == 62 && le32(executable, 20) == 1;
        require(elf, QStringLiteral("AOT payload is not a Linux x86-64 ELF executable"));
        return;
    }
    if (os == u"windows") {
        require(size >= 64 && executable.startsWith("MZ"), QStringLiteral("AOT payload is not a Windows PE executable"));
        const qint64 header = le32(executable, 60);
        // The PE header offset comes from byte 60, and the size test keeps every later read inside
        // the file. Required are the PE signature, AMD64 machine, 1..512 sections, an optional
        // header of at least 240 bytes, the executable-image flag set, the DLL flag clear and the
        // PE32+ magic.
        bool pe = header >= 64 && size >= header + 264;
        if (pe) {
            const quint16 sections = le16(executable, header + 6);
            const quint16 characteristics = le16(executable, header + 22);
            pe = executable.mid(header, 4) == QByteArray("PE\0\0", 4) && le16(executable, header + 4) == 0x8664
                 && sections >= 1 && sections <= 512 && le16(executable, header + 20) >= 240
                 && (characteristics & 0x0002) && !(characteristics & 0x2000) && le16(executable, header + 24) == 0x20B;
        }
        require(pe, QStringLiteral("AOT payload is not a Windows x86-64 executable"));
        return;
    }
    throw Error(QStringLiteral("Unsupported AOT executable platform"));
}

} // namespace orvanel::packages
