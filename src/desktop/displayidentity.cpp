/*
 * Turns what the platform reports about a monitor into a stable identity text: describeScreen
 * copies a QScreen's name and EDID fields, displayIdentityOf picks the strongest key those fields
 * allow and hashes it, and screenDisplayIdentity chains the two and gives an empty text for a null
 * screen.
 */
#include "displayidentity.h"

#include <QCryptographicHash>
#include <QScreen>

namespace orvanel {

QString displayIdentityOf(const DisplayDescription &description)
{
    QStringList key;
    // Each key starts with its own kind tag, so a serial-based key and a port-based key with equal
    // fields still hash to different identities.
    if (!description.serialNumber.isEmpty())
        key = {QStringLiteral("edid"), description.manufacturer, description.model, description.serialNumber};
    else if (!description.manufacturer.isEmpty() || !description.model.isEmpty())
        key = {QStringLiteral("edid-output"), description.manufacturer, description.model, description.name};
    else if (!description.name.isEmpty())
        key = {QStringLiteral("output"), description.name};
    else
        return QString();
    // A separator that no EDID text or output name contains keeps ("ab", "c") apart from ("a", "bc").
    const QByteArray digest = QCryptographicHash::hash(key.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("linux:") + QString::fromLatin1(digest.toHex());
}

DisplayDescription describeScreen(const QScreen &screen)
{
    return {screen.name(), screen.manufacturer(), screen.model(), screen.serialNumber()};
}

QString screenDisplayIdentity(const QScreen *screen)
{
    return screen ? displayIdentityOf(describeScreen(*screen)) : QString();
}

} // namespace orvanel
