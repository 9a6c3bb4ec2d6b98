#include "embeddedfonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFonts, "orvanel.fonts")

namespace orvanel {

QStringList registerEmbeddedFonts()
{
    QStringList families;
    const QDir folder(QStringLiteral(":/fonts"));
    const QStringList faces = folder.entryList(
        {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString &face : faces) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(face));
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
