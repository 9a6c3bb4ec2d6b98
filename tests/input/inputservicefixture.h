#pragma once

// Shared by the tests that run orvanel_mock_core as a core's input service: a package and state
// folder for it, its record and live inventory, and the waits the tests use.

#include "coreinputclient.h"
#include "mockcorefixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <utility>

namespace inputtest {

// Generous: reached only when something is wrong, and a loaded machine may take a while to start
// a core. Tests of the deadlines set their own.
inline orvanel::CoreInputClient::Timings testTimings()
{
    orvanel::CoreInputClient::Timings timings;
    timings.responseMs = 20000;
    timings.releaseMs = 5000;
    return timings;
}

// The mock core in input mode with its own package, state, record and inventory; extra mock
// settings (behaviour flags, capability edits) are given as for mocktest::MockEnvironment.
class InputService
{
public:
    explicit InputService(std::initializer_list<std::pair<const char *, QByteArray>> settings = {})
        : environment(settings)
    {
        QDir(folder.path()).mkpath(QStringLiteral("package"));
        QDir(folder.path()).mkpath(QStringLiteral("state"));
        environment.set("ORVANEL_MOCK_SERVICE", "input");
        environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(recordFile()));
        environment.set("ORVANEL_MOCK_INPUT_INVENTORY", QFile::encodeName(inventoryFile()));
    }

    QString program() const { return mocktest::mockCorePath(); }
    QString package() const { return folder.filePath(QStringLiteral("package")); }
    QString state() const { return folder.filePath(QStringLiteral("state")); }
    QString recordFile() const { return folder.filePath(QStringLiteral("record.jsonl")); }
    QString inventoryFile() const { return folder.filePath(QStringLiteral("inventory.json")); }
    QString savedProfile(const QString &game) const { return state() + QStringLiteral("/input/") + game + QStringLiteral(".json"); }

    // Swapped in whole, so that the mock sees a new file and never half of one.
    void writeInventory(const QJsonObject &inventory) const
    {
        QSaveFile file(inventoryFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(inventory).toJson(QJsonDocument::Compact));
        QVERIFY(file.commit());
    }

    // A game's own documents in the package, in place of the built-in light-gun game.
    void writeDocument(const QString &game, const char *name, const QByteArray &text) const
    {
        const QString gameFolder = package() + QStringLiteral("/input/") + game;
        QDir().mkpath(gameFolder);
        QFile file(gameFolder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QList<QJsonObject> records(const QString &event = QString()) const
    {
        QList<QJsonObject> lines;
        QFile file(recordFile());
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                const QJsonObject entry = QJsonDocument::fromJson(line).object();
                if (!line.isEmpty() && (event.isEmpty() || entry.value(QLatin1String("event")).toString() == event))
                    lines.append(entry);
            }
        }
        return lines;
    }

    // The start of the service itself, not of its information probe.
    QJsonObject serviceStart() const
    {
        for (const QJsonObject &entry : records(QStringLiteral("start"))) {
            if (!entry.value(QLatin1String("arguments")).toArray().contains(QStringLiteral("--orvanel-core-info")))
                return entry;
        }
        return {};
    }

    // The operations of the input requests that reached the mock, in order.
    QStringList operations() const
    {
        QStringList names;
        for (const QJsonObject &entry : records(QStringLiteral("inputRequest")))
            names.append(entry.value(QLatin1String("operation")).toString());
        return names;
    }

    bool start(orvanel::CoreInputClient &client, const QString &game = QStringLiteral("gun-game"),
               bool providers = false, const QJsonObject &choice = {}, const QString &core = QStringLiteral("orvanel.mock"),
               bool nativeIds = false) const
    {
        return client.start(program(), package(), state(), game, providers, core, QString(), nativeIds, choice);
    }

    QTemporaryDir folder;
    mocktest::MockEnvironment environment;
};

// A device of the inventory file.
inline QJsonObject element(int kind, int index, int channel = 0)
{
    return QJsonObject{{"kind", kind}, {"index", index}, {"channel", channel}};
}

inline QJsonObject pad(int id, const char *key = "pad-0")
{
    QJsonArray elements;
    for (int axis = 0; axis < 6; ++axis)
        elements.append(element(2, axis));
    for (int button = 0; button < 4; ++button)
        elements.append(element(1, button));
    return QJsonObject{{"id", id},     {"backend", "xinput"}, {"key", key}, {"name", "Pad"},
                       {"kind", 2},    {"elements", elements},
                       {"values", QJsonArray{QJsonObject{{"element", element(2, 0)}, {"value", 0.25}}}}};
}

inline QJsonObject mouse(int id)
{
    return QJsonObject{{"id", id},       {"backend", "pointer"}, {"key", "mouse-0"}, {"name", "Mouse"},
                       {"kind", 1},      {"pointerDomain", 1},
                       {"elements", QJsonArray{element(3, 0), element(3, 1), element(1, 0), element(1, 1)}}};
}

} // namespace inputtest
