#pragma once

// Shared by the runtime model and session manager tests: a front end's program folder with the mock
// core beside it (so the sample cores run it), temporary storage roots, a folder core of one's own,
// and a native client whose mock core answers as "igspc".

#include "coremanager.h"
#include "gamecoreclient.h"
#include "gamecoretestsupport.h"
#include "mockcorefixture.h"
#include "runtimemodel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace sessiontest {

using namespace orvanel;

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Storage roots of their own, the mock core beside the program (the sample cores' program), a
// record of what reached every mock core, and the mock processes' ids.
struct SessionFixture {
    SessionFixture()
    {
        QDir().mkpath(path("program"));
        QFile::link(mocktest::mockCorePath(), path("program/orvanel_mock_core"));
        environment.set("ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config")));
        environment.set("ORVANEL_STATE_ROOT", QFile::encodeName(path("state")));
        environment.set("ORVANEL_CORE_DATA_ROOT", QFile::encodeName(path("core-data")));
        environment.set("ORVANEL_CORE_PATH", QFile::encodeName(path("cores")));
        environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(path("record.jsonl")));
    }

    QString path(const QString &relative) const { return folder.filePath(relative); }

    // The core manager, made once the folder cores are in place.
    CoreManager &cores()
    {
        if (!manager)
            manager = std::make_unique<CoreManager>(path("program"), nullptr);
        return *manager;
    }

    // A folder core under "ORVANEL_CORE_PATH" with the given games ({"id", "title", ...} each).
    void addFolderCore(const QString &id, const QString &system, const QString &executable, const QJsonArray &games)
    {
        const QString folder = path(QStringLiteral("cores/") + id);
        writeFile(folder + QStringLiteral("/core.json"),
                  json({{"formatVersion", 1}, {"id", id}, {"name", "Core " + id}, {"version", "1.0"},
                        {"executable", executable}, {"games", "games.json"},
                        {"system", QJsonObject{{"id", system}, {"name", "System " + system}}}}));
        writeFile(folder + QStringLiteral("/games.json"), json({{"formatVersion", 1}, {"games", games}}));
    }

    // The GameRequests the mock cores received, in order, as "OPERATION game_id".
    QStringList requests() const
    {
        QStringList list;
        for (const protocol::Envelope &envelope : gamecoretest::recordedFrames(path("record.jsonl"))) {
            if (envelope.has_game_request()) {
                const protocol::GameRequest &request = envelope.game_request();
                list << QString::fromStdString(protocol::GameRequest::Operation_Name(request.operation())) + u' '
                            + QString::fromStdString(request.game_id());
            }
        }
        return list;
    }

    // The requests of one operation, as "game_id".
    QStringList requests(const QString &operation) const
    {
        QStringList list;
        for (const QString &request : requests()) {
            if (request.section(u' ', 0, 0) == operation)
                list << request.section(u' ', 1);
        }
        return list;
    }

    // The native options objects of the NATIVE_OPTIONS requests, in order.
    QList<QJsonObject> nativeOptions() const
    {
        QList<QJsonObject> list;
        for (const protocol::Envelope &envelope : gamecoretest::recordedFrames(path("record.jsonl"))) {
            if (envelope.has_game_request() && envelope.game_request().operation() == protocol::GameRequest::NATIVE_OPTIONS)
                list << QJsonDocument::fromJson(QByteArray::fromStdString(envelope.game_request().native_options())).object();
        }
        return list;
    }

    // The set-up messages the mock cores received, in order: their folders and switches.
    QList<protocol::ServiceInitialize> initializations() const
    {
        QList<protocol::ServiceInitialize> list;
        for (const protocol::Envelope &envelope : gamecoretest::recordedFrames(path("record.jsonl"))) {
            if (envelope.has_service_request() && envelope.service_request().has_initialize())
                list << envelope.service_request().initialize();
        }
        return list;
    }

    // The environment each mock core was started with as a game core (without arguments; probes
    // have theirs), in order.
    QList<QJsonObject> starts() const
    {
        QList<QJsonObject> list;
        for (const QJsonObject &line : gamecoretest::recordLines(path("record.jsonl"))) {
            if (line.value("event").toString() == QLatin1String("start") && line.value("arguments").toArray().isEmpty())
                list << line.value("environment").toObject();
        }
        return list;
    }

    QTemporaryDir folder;
    mocktest::MockEnvironment environment;
    std::unique_ptr<CoreManager> manager;
};

// Cores of the tests that stay are ended quickly.
inline void shortenTeardown(GameCoreClient &client)
{
    GameCoreClient::Timings timings;
    timings.teardownWaitMs = 300;
    client.setTimings(timings);
}

// A registered client of the family "igspc": a copy of the mock core whose set-up file makes it
// answer as that system (with what `setup` adds), with folders of its own.
struct NativeClient {
    explicit NativeClient(const SessionFixture &fixture, QJsonObject setup = {})
    {
        const QString program = fixture.path("native/orvanel_mock_core");
        QDir().mkpath(fixture.path("native"));
        QFile::copy(mocktest::mockCorePath(), program);
        setup.insert("systemId", "igspc");
        writeFile(program + QStringLiteral(".mock.json"), json(setup));
        for (const char *name : {"package", "work", "state", "captures"})
            QDir().mkpath(fixture.path(QStringLiteral("native/") + QLatin1String(name)));
        client.configure(program, fixture.path("native/package"), fixture.path("native/work"),
                         fixture.path("native/state"), true, QStringLiteral("igspc"));
        client.setCaptureDirectory(fixture.path("native/captures"));
        shortenTeardown(client);
    }

    bool waitForState(const QString &state, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return client.state() == state; }, ms);
    }

    GameCoreClient client;
};

// Ends a core process the hard way, as a crash or the task manager would.
inline bool killCore(GameCoreClient &client)
{
    const qint64 pid = client.coreProcessId();
    return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
}

} // namespace sessiontest
