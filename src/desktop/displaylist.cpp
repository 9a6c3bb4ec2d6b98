/*
 * Builds the display list for QML from screen snapshots and says whether the platform lets the
 * program place windows; neither function reads a screen itself, so both work only on the
 * snapshots or plugin name the caller passes.
 */
#include "displaylist.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace orvanel {

QVariantList buildDisplayList(const QList<ScreenSnapshot> &screens)
{
    QVariantList list;
    list.reserve(screens.size());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const ScreenSnapshot &screen = screens.at(i);
        const qint64 number = i + 1;
        // Each screen is counted against every snapshot, itself included, so a unique identity
        // counts exactly 1; with two screens both identified as "x", each counts 2 and both are
        // marked unavailable.
        const bool available = !screen.identity.isEmpty()
            && std::count_if(screens.cbegin(), screens.cend(),
                             [&](const ScreenSnapshot &other) { return other.identity == screen.identity; })
                == 1;
        list.append(QVariantMap{
            {QStringLiteral("id"), screen.identity},
            {QStringLiteral("name"), screen.name},
            {QStringLiteral("number"), number},
            {QStringLiteral("label"),
             QCoreApplication::translate("Orvanel", "Display %1 · %2").arg(QString::number(number), screen.name)},
            {QStringLiteral("available"), available},
            {QStringLiteral("x"), screen.geometry.x()},
            {QStringLiteral("y"), screen.geometry.y()},
            {QStringLiteral("width"), screen.geometry.width()},
            {QStringLiteral("height"), screen.geometry.height()},
        });
    }
    return list;
}

bool windowedPlacementSupportedOn(const QString &platformName)
{
    // The prefix test is case-sensitive: "wayland-egl" gives false, "xcb" gives true.
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseSensitive);
}

} // namespace orvanel
