/*
 * Loads the host requirements for one system id from a bundled Qt resource file and validates them
 * before any use. It applies them to handshake messages: contractRequirements writes them into a
 * server hello, and contractError checks a client hello against them.
 */
#include "hostcontract.h"

#include "compatibility.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace orvanel::compat {
namespace {

constexpr qint64 kMaxContractBytes = 16384;

} // namespace

QJsonObject hostContract(const QString &systemId)
{
    QFile file(QStringLiteral(":/contracts/host-requirements.json"));
    // Size is checked before reading; a file that cannot be opened or exceeds 16384 bytes counts
    // as missing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxContractBytes)
        throw std::runtime_error("Missing core host contract");
    const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object().value(systemId).toObject();
    if (const QString error = hostRequirementsError(entry); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return entry;
}

void contractRequirements(protocol::ServerHello &hello, const QString &systemId)
{
    fillHostRequirements(hostContract(systemId), *hello.mutable_host_requirements());
}

QString contractError(const protocol::ClientHello &hello, const QString &systemId)
{
    if (hello.capabilities_size() > 128)
        return QStringLiteral("Too many frontend capabilities");
    // Versions are gathered per id with duplicates dropped, into the name-to-array shape
    // requirementError expects.
    QJsonObject offered;
    for (const protocol::Capability &capability : hello.capabilities()) {
        const QString id = QString::fromStdString(capability.id());
        QJsonArray versions = offered.value(id).toArray();
        if (!versions.contains(double(capability.version())))
            versions.append(double(capability.version()));
        offered.insert(id, versions);
    }
    try {
        return requirementError(hostContract(systemId), QString::fromStdString(hello.frontend_version()), offered);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace orvanel::compat
