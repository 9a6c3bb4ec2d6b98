#pragma once

#include "platform/systemfacts.h"

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>

namespace orvanel {

// One screen as the system snapshot records it (geometry in device-independent pixels of the
// virtual desktop).
struct DisplayFacts {
    QString name;
    QString manufacturer;
    QString model;
    QRect geometry;
    double scale = 1.0;
    double logicalDpi = 96.0;
    double refreshRate = 60.0;
    friend bool operator==(const DisplayFacts &, const DisplayFacts &) = default;
};

// The machine at the moment of the call: operating system, processor, physical memory, graphics
// adapters, displays, the Qt version and the window-system backend. What a platform cannot tell is
// left out. Call it on the GUI thread: it reads the application's screens. Never fails.
QJsonObject systemInformation();

// The record built from facts already gathered (the screens in the application's order, and the
// window-system backend's name, "" without a GUI application).
QJsonObject systemInformationRecord(const platform::SystemFacts &facts, const QList<DisplayFacts> &displays,
                                    const QString &windowBackend);

} // namespace orvanel
