#include "embeddedfonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QResource>

Q_LOGGING_CATEGORY(lcFonts, "orvanel.fonts")

namespace orvanel {

namespace {

// A face's bytes. The faces are stored uncompressed in the program, and the font database keeps
// the bytes it is given for as long as the face is registered: handing it the program's own copy
// saves reading each face into memory, of which the engine reads only the tables it needs.
QByteArray faceBytes(const QString &path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QStringList registerEmbeddedFonts()
{
    QStringList families;
    const QDir folder(QStringLiteral(":/fonts"));
    const QStringList faces = folder.entryList(
        {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString &face : faces) {
        const int id = QFontDatabase::addApplicationFontFromData(faceBytes(folder.filePath(face)));
        if (id < 0) {
            qCWarning(lcFonts) << "Could not register the embedded font" << face;
            continue;
        }
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    return families;
}

} // namespace orvanel
