#pragma once

#include "packagetestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

// Application release indexes and their signatures, as a publisher would make them.
namespace updatetest {

inline QString fileNameFor(const QString &version)
{
    return QStringLiteral("Orvanel-") + version + QStringLiteral("-full.nupkg");
}

// A full package entry; the digest is made from the version unless given.
inline QJsonObject fullAsset(const QString &version, qint64 size = 1000, const QString &sha256 = QString())
{
    const QString digest = sha256.isEmpty() ? QString::fromLatin1(testkit::sha256Hex(version.toUtf8())) : sha256;
    return QJsonObject{{"PackageId", "Orvanel"}, {"Version", version}, {"Type", "Full"},
                       {"FileName", fileNameFor(version)}, {"SHA256", digest}, {"Size", double(size)},
                       {"NotesMarkdown", QStringLiteral("Notes of ") + version}};
}

inline QJsonObject deltaAsset(const QString &version)
{
    QJsonObject asset = fullAsset(version);
    asset["Type"] = "Delta";
    asset["FileName"] = QStringLiteral("Orvanel-") + version + QStringLiteral("-delta.nupkg");
    return asset;
}

inline QJsonObject indexOf(const QList<QJsonObject> &assets)
{
    QJsonArray array;
    for (const QJsonObject &asset : assets)
        array.append(asset);
    return QJsonObject{{"Assets", array}};
}

inline QByteArray bytesOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A publisher with one key for application releases ("test-app", feed "orvanel.app") and one for
// the core release feed ("test-feed", feed "orvanel"), generated for the test run.
class Publisher
{
public:
    bool generate(const QString &folder)
    {
        m_signer = testkit::TestSigner::generate(folder, 3072, QStringLiteral("publisher"));
        return m_signer.has_value();
    }

    QJsonObject keys() const
    {
        return QJsonObject{{"test-app", m_signer->keyEntry("orvanel.app")}, {"test-feed", m_signer->keyEntry("orvanel")}};
    }

    QByteArray sign(const QByteArray &payload, const QString &keyId = QStringLiteral("test-app")) const
    {
        return m_signer->signatureDocument(keyId, payload);
    }

private:
    std::optional<testkit::TestSigner> m_signer;
};

} // namespace updatetest
