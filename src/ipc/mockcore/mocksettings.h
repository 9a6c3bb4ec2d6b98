#pragma once

#include "mockbehaviour.h"
#include "orvanel_protocol.pb.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanel::mockcore {

// The settings a game-mode session keeps for its scopes (the core-wide "@core" and each game)
// and across restarts, in "mock-state.json" of its state folder:
//   {"nativeOptions": {"@core": {...}, "<game>": {...}}, "fullscreen": bool, "output": "<id>"}
// Other members of the file are kept as they are, so later additions can share it. Without a
// state folder nothing is kept. A scope's native options start from "ORVANEL_MOCK_NATIVE_OPTIONS",
// with a game's own options from its catalogue entry and then the stored ones merged over it;
// without any of them the snapshots carry none. A change of "linkedCabinets" takes "boards" with
// it: every linked cabinet is a board of its own.
//
// When a scope's options carry "executionBackend" (a core with a choice of execution backend; null
// for no choice) and do not say themselves what it comes to, its snapshots add:
//   "executionBackendInherited"  true while the scope has no choice of its own
//   "executionBackendEffective"  the game's choice, else the core's ("@core"), else "native" when
//                                native execution is available, else "emulated"
//   "nativeAvailable"            true for a game an AOT add-on resource of the session names (its
//                                id, "konami-viper.wcombat", or the native id "wcombat" sessions
//                                use); false at core scope
//
// The audio outputs come from "ORVANEL_MOCK_OUTPUTS" (a JSON list of {"id", "name"}; an empty id
// is an output like any other), or from the file a copy's set-up file names as "outputs", read
// again by OUTPUTS; "ORVANEL_MOCK_OUTPUTS_WARNING" is the
// outputs warning. In a core-wide session the display and audio settings are writable unless
// the flags "display-readonly" and "audio-readonly" are given. With "launch-options-dropped" the
// native options keep no "region" and "configuration" sent to them (a core that ignores the
// version chosen at launch).
class MockSettings
{
public:
    MockSettings(const MockBehaviour &behaviour, const QString &stateFolder);

    // The scope of the requests that follow: "@core" for OPEN_CORE, the game id for OPEN, with
    // the game's own options from its catalogue entry.
    void enter(const QString &scope, bool coreScope, const QJsonObject &gameOptions = {});
    // NATIVE_OPTIONS, DISPLAY, OUTPUT and OUTPUTS; other requests change nothing.
    void handle(const protocol::GameRequest &request);
    void describe(protocol::GameSnapshot &snapshot) const;
    // The games the session's AOT add-on resources name.
    void setNativeGames(const QStringList &games) { nativeGames = games; }

private:
    QJsonObject readState() const;
    void save(const QJsonObject &changes) const;
    void readOutputs();
    QJsonObject withBackend(QJsonObject options) const;

    const MockBehaviour &behaviour;
    QString stateFile;
    QString scope;
    bool coreScope = false;
    std::optional<QJsonObject> nativeOptions;
    bool fullscreen = false;
    QString selectedOutput;
    QList<QPair<QString, QString>> outputs;
    QString outputsWarning;
    QStringList nativeGames;
};

} // namespace orvanel::mockcore
