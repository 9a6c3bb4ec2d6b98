#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QVariantList>

namespace orvanel {

// One screen as the display list sees it at one moment.
struct ScreenSnapshot {
    QString identity; // empty when it could not be determined
    QString name;     // QScreen::name
    QRect geometry;   // in the virtual desktop

    friend bool operator==(const ScreenSnapshot &, const ScreenSnapshot &) = default;
};

// The display list in the order given: one map per screen with "id", "name", "number" (counted
// from 1), "label" ("Display 1 · DP-1", translated in the context "Orvanel"), "available",
// "x", "y", "width" and "height". A display is available when its identity is known and no other
// screen of the same list shares it: two monitors that cannot be told apart are never offered,
// because a stored choice could not say which of them it meant.
QVariantList buildDisplayList(const QList<ScreenSnapshot> &screens);

// Whether ordinary windows can be placed by the program on the named platform plugin: not on
// Wayland ("wayland", "wayland-egl", ...), where the compositor decides.
bool windowedPlacementSupportedOn(const QString &platformName);

} // namespace orvanel
