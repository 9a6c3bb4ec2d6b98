#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanel::mockcore {

// "mock-state.json" of the mock core's state folder, shared by the modes that keep something
// across restarts: each reads the whole object and writes only its own members, the others kept
// as they are. The file is replaced atomically, so a core killed while writing leaves the old
// state or the new one.
QJsonObject readMockState(const QString &stateFile);
void writeMockState(const QString &stateFile, const QJsonObject &changes);

} // namespace orvanel::mockcore
