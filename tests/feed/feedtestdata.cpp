/*
 * Builds feed documents for tests: a minimal feed with empty lists, sample notices, game entries,
 * artifacts and core releases, and a full feed with one of each. with edits a copy of any document
 * along a dotted path, so a test can start from a valid feed and change or remove one member.
 * bytes serializes a document compactly, the form the publisher hashes and signs.
 */
#include "feedtestdata.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QStringList>

namespace feedtest {

namespace {

// Walks the path one step per call and rebuilds each level on the way back up, since JSON objects
// and arrays are edited as copies. A numeric step indexes an array; on any other node the step is
// an object key, and a node that is not an object becomes an empty one. An undefined value removes
// the last step instead of setting it.
QJsonValue withAt(const QJsonValue &node, QStringList steps, const QJsonValue &value)
{
    const QString step = steps.takeFirst();
    bool isIndex = false;
    const int index = step.toInt(&isIndex);
    if (isIndex && node.isArray()) {
        QJsonArray array = node.toArray();
        if (steps.isEmpty()) {
            if (value.isUndefined())
                array.removeAt(index);
            else
                array[index] = value;
        } else {
            array[index] = withAt(array.at(index), steps, value);
        }
        return array;
    }
    QJsonObject object = node.toObject();
    if (steps.isEmpty()) {
        if (value.isUndefined())
            object.remove(step);
        else
            object.insert(step, value);
    } else {
        object.insert(step, withAt(object.value(step), steps, value));
    }
    return object;
}

} // namespace

QJsonObject minimalFeed(int revision, const QString &updatedAt)
{
    return QJsonObject{{"format", "orvanel-feed"}, {"formatVersion", 1},     {"feedId", "orvanel"},
                       {"channel", "stable"},      {"revision", revision},   {"updatedAt", updatedAt},
                       {"notices", QJsonArray()},  {"presentation", QJsonArray()}, {"releases", QJsonArray()}};
}

QJsonObject notice(const QString &id)
{
    return QJsonObject{{"id", id},
                       {"revision", 1},
                       {"date", "2026-01-01T00:00:00Z"},
                       {"updatedAt", "2026-01-02T00:00:00Z"},
                       {"title", "Welcome"},
                       {"body", QJsonObject{{"en", "Hello"}, {"de", "Hallo"}}}};
}

QJsonObject gameEntry(const QString &gameId)
{
    return QJsonObject{{"gameId", gameId},
                       {"revision", 1},
                       {"updatedAt", "2026-01-01T00:00:00Z"},
                       {"locales", QJsonObject{{"en", QJsonObject{{"summary", "A game"}}}}}};
}

QJsonObject artifact(const QByteArray &content)
{
    return QJsonObject{
        {"locations", QJsonArray{QJsonObject{{"name", "primary"}, {"url", "https://cdn.example.org/core.ocore"}}}},
        {"size", content.size()},
        {"sha256", QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex())}};
}

QJsonObject release(const QString &version, const QString &system)
{
    // Only the system id konami-viper switches the package and core ids to the viper variant;
    // every other system gets the igspc ids.
    const bool viper = system == u"konami-viper";
    return QJsonObject{
        {"kind", "core"},
        {"packageId", viper ? "core.orvanel.viper" : "core.orvanel.igspc"},
        {"packageVersion", version},
        {"coreId", viper ? "orvanel.viper" : "orvanel.igspc"},
        {"systemId", system},
        {"name", "IGS PC core"},
        {"hostRequirements", QJsonObject{{"minVersion", "0.1.0"}, {"capabilities", QJsonObject()}}},
        {"protocol", QJsonObject{{"major", 1}}},
        {"capabilities", QJsonObject{{"input.live", 1}}},
        {"dataSchemas", QJsonObject{{"game-state", 1}, {"settings", 1}, {"input", 2}}},
        {"target", QJsonObject{{"os", "linux"}, {"arch", "x86_64"}}},
        {"artifact", artifact()}};
}

QJsonObject fullFeed()
{
    QJsonObject game = gameEntry();
    game.insert("banner", QJsonObject{{"path", "assets/banner.png"}, {"size", 100}, {"sha256", QString(64, u'a')}});
    QJsonObject feed = minimalFeed();
    feed.insert("notices", QJsonArray{notice()});
    feed.insert("presentation", QJsonArray{game});
    feed.insert("releases", QJsonArray{release()});
    return feed;
}

QJsonObject with(const QJsonObject &root, const QString &path, const QJsonValue &value)
{
    // "releases.0.artifact.size" replaces the size in the first release's artifact, and passing
    // QJsonValue(QJsonValue::Undefined) removes that member instead.
    return withAt(root, path.split(u'.'), value).toObject();
}

QByteArray bytes(const QJsonObject &object)
{
    // Compact output, so the hash of these bytes is the one the publisher names signature files
    // and snapshots by.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace feedtest
