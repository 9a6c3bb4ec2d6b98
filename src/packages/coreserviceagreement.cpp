/*
 * Checks the descriptors that a core's services print against the core's manifest and against each
 * other. parseCoreDescriptor turns helper output into an optional object. CoreServiceAgreement
 * gathers each addService call into merged capabilities, schemas and the runtime's ABI, and
 * requireManifestMatch then compares that total against the manifest. Call order matters:
 * "runtime" sets the ABI that later services must repeat.
 */
#include "coreserviceagreement.h"

#include "manifest.h"
#include "packageerror.h"
#include "validation.h"

#include <QJsonDocument>

namespace orvanel::packages {

std::optional<QJsonObject> parseCoreDescriptor(const QByteArray &output)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.object();
}

CoreServiceAgreement::CoreServiceAgreement(const Manifest &manifest)
    : m_manifest(manifest.json)
    , m_systemId(manifest.systemId)
{
}

void CoreServiceAgreement::addService(const QString &service, const std::optional<QJsonObject> &descriptor)
{
    // value_or lets the single require below test presence and the fields together.
    const QJsonObject described = descriptor.value_or(QJsonObject());
    require(descriptor.has_value() && described.value(QLatin1String("systemId")) == QJsonValue(m_systemId)
                && described.value(QLatin1String("service")) == QJsonValue(service)
                && jsonInteger(described.value(QLatin1String("protocolMajor")), 0) == 1,
            QStringLiteral("Core service does not support this package contract"));
    // Equal also when both are absent, since two undefined values compare equal.
    require(described.value(QLatin1String("hostRequirements")) == m_manifest.value(QLatin1String("hostRequirements")),
            QStringLiteral("Core frontend requirements do not match its manifest"));

    const QJsonValue abi = described.value(QLatin1String("aotAbi"));
    // A non-runtime service added before "runtime" is compared with the still undefined ABI.
    if (service == u"runtime")
        m_abi = abi;
    else
        require(abi == m_abi, QStringLiteral("Core services disagree on their AOT worker ABI"));

    const QJsonObject capabilities = described.value(QLatin1String("capabilities")).toObject();
    // A later service silently overwrites an earlier capability with the same key, unlike schemas.
    for (auto it = capabilities.begin(); it != capabilities.end(); ++it)
        m_capabilities.insert(it.key(), it.value());
    const QJsonObject schemas = described.value(QLatin1String("dataSchemas")).toObject();
    for (auto it = schemas.begin(); it != schemas.end(); ++it) {
        // The same schema key may appear in both services only with an identical value.
        require(!m_schemas.contains(it.key()) || m_schemas.value(it.key()) == it.value(),
                QStringLiteral("Core services disagree on user-data formats"));
        m_schemas.insert(it.key(), it.value());
    }
}

void CoreServiceAgreement::requireManifestMatch() const
{
    const QJsonObject declared = m_manifest.value(QLatin1String("capabilities")).toObject();
    // Only the capabilities the manifest declares are checked; extra ones a service offers are
    // allowed.
    for (auto it = declared.begin(); it != declared.end(); ++it) {
        require(m_capabilities.contains(it.key()) && m_capabilities.value(it.key()) == it.value(),
                QStringLiteral("Core capability does not match its manifest: ") + it.key());
    }
    // Schemas must match exactly: an extra or missing key fails.
    require(m_schemas == m_manifest.value(QLatin1String("dataSchemas")).toObject(),
            QStringLiteral("Core data formats do not match its manifest"));
    require(m_abi == m_manifest.value(QLatin1String("aotAbi")),
            QStringLiteral("Core AOT worker ABI does not match its manifest"));
}

} // namespace orvanel::packages
