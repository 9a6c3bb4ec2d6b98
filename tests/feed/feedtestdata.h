#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Valid feed documents and their parts, for tests to mutate one member at a time.
namespace feedtest {

QJsonObject minimalFeed(int revision = 1, const QString &updatedAt = QStringLiteral("2026-01-01T00:00:00Z"));
QJsonObject notice(const QString &id = QStringLiteral("welcome"));
QJsonObject gameEntry(const QString &gameId = QStringLiteral("igspc.example"));
QJsonObject release(const QString &version = QStringLiteral("1.2.0"), const QString &system = QStringLiteral("igspc"));
QJsonObject artifact(const QByteArray &content = QByteArrayLiteral("core package bytes"));

// A feed with one notice, one game entry (with a banner) and one release.
QJsonObject fullFeed();

// Sets (or, for an undefined value, removes) the member at a dotted path such as
// "releases.0.artifact.size"; numeric steps index arrays.
QJsonObject with(const QJsonObject &root, const QString &path, const QJsonValue &value);

QByteArray bytes(const QJsonObject &object);

} // namespace feedtest
