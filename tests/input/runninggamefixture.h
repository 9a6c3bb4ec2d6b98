#pragma once

// The mock core playing a running "igspc" light-gun game for a real game core client: the game
// takes input edits and live requests, records every frame it receives and has the given devices
// plugged in. Shared by the tests that edit a running game's input.

#include "frame.h"
#include "gamecoreclient.h"
#include "inputservicefixture.h"

#include <QList>

namespace inputtest {

class RunningGunGame
{
public:
    explicit RunningGunGame(const QJsonArray &devices)
        : environment({{"ORVANEL_MOCK_SYSTEM", "igspc"},
                       {"ORVANEL_MOCK_CAPABILITIES",
                        "game.input.reload:1,game.input.live:1,game.input.aim:1,input.aim.test:1,game.input.position:1"}})
    {
        for (const char *name : {"package", "work", "state", "state-root"})
            QDir(folder.path()).mkpath(QLatin1String(name));
        environment.set("ORVANEL_STATE_ROOT", QFile::encodeName(path("state-root")));
        environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(path("record.jsonl")));
        environment.set("ORVANEL_MOCK_INPUT_INVENTORY", QFile::encodeName(path("inventory.json")));
        QFile inventory(path("inventory.json"));
        inventory.open(QIODevice::WriteOnly);
        inventory.write(QJsonDocument(QJsonObject{{"devices", devices}}).toJson());
        inventory.close();
        client.configure(mocktest::mockCorePath(), path("package"), path("work"), path("state"), true,
                         QStringLiteral("igspc"));
    }

    QString path(const char *name) const { return folder.filePath(QLatin1String(name)); }

    // The game requests that reached the core, by operation.
    QList<orvanel::protocol::GameRequest> requests(orvanel::protocol::GameRequest::Operation operation) const
    {
        QList<orvanel::protocol::GameRequest> found;
        QFile file(path("record.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value("event").toString() != QLatin1String("frame"))
                continue;
            orvanel::protocol::Envelope envelope;
            envelope.ParseFromString(QByteArray::fromBase64(entry.value("envelope").toString().toLatin1()).toStdString());
            if (envelope.has_game_request() && envelope.game_request().operation() == operation)
                found.append(envelope.game_request());
        }
        return found;
    }

    QTemporaryDir folder;
    mocktest::MockEnvironment environment;
    orvanel::GameCoreClient client;
};

} // namespace inputtest
