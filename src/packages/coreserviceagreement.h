#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvanel::packages {

struct Manifest;

// The descriptor a core helper printed: its JSON object (an empty one for a document that is not
// an object), or nothing when the output does not parse as JSON at all.
std::optional<QJsonObject> parseCoreDescriptor(const QByteArray &output);

// What the services of a new core package say about themselves, checked one service at a time
// against the manifest and against each other, then together against the manifest. Each check
// throws Error with its message; the first failed one ends the validation.
class CoreServiceAgreement
{
public:
    explicit CoreServiceAgreement(const Manifest &manifest);

    // The descriptor of the service "runtime" (first) or "input" (second); nothing stands for a
    // descriptor that did not parse. Checks its contract (system, service name, protocol major
    // 1), its frontend requirements and its worker ABI, and merges its capabilities and
    // user-data formats into the others'.
    void addService(const QString &service, const std::optional<QJsonObject> &descriptor);

    // Every manifest capability offered with its version, exactly the manifest's user-data
    // formats, and the runtime's worker ABI equal to the manifest's (absent only for absent).
    void requireManifestMatch() const;

private:
    QJsonObject m_manifest;
    QString m_systemId;
    QJsonObject m_capabilities;
    QJsonObject m_schemas;
    QJsonValue m_abi{QJsonValue::Undefined};
};

} // namespace orvanel::packages
