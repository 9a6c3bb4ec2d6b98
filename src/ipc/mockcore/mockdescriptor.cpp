/*
 * Builds the JSON descriptor that the mock core prints about itself, from the behaviour read out
 * of its set-up. Host requirements come from the set-up file when it gives an object, otherwise
 * from the built-in host contract, with a minimal fallback.
 */
#include "mockdescriptor.h"

#include "compatibility.h"
#include "hostcontract.h"
#include "mockcapabilities.h"

namespace orvanel::mockcore {

QJsonObject mockHostRequirements(const QString &systemId)
{
    // If the host contract throws for a system it does not know, the fallback asks for this front
    // end's version and version 1 of service initialisation.
    try {
        return compat::hostContract(systemId);
    } catch (const std::exception &) {
        return QJsonObject{{QStringLiteral("minVersion"), compat::frontendVersion()},
                           {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("service.initialization"), 1}}}};
    }
}

QJsonObject declaredHostRequirements(const MockBehaviour &behaviour)
{
    // The set-up value is used only when it is a JSON object; any other value falls through to the
    // default.
    if (behaviour.hostRequirements.isObject())
        return behaviour.hostRequirements.toObject();
    return mockHostRequirements(behaviour.systemId);
}

QJsonObject mockDescriptor(const MockBehaviour &behaviour)
{
    // The format version is 2 only with "info-format-2". The service is "input" or "runtime"
    // according to the behaviour.
    QJsonObject descriptor{
        {QStringLiteral("formatVersion"), behaviour.has("info-format-2") ? 2 : 1},
        {QStringLiteral("systemId"), behaviour.systemId},
        {QStringLiteral("name"), QStringLiteral("Orvanel mock core")},
        {QStringLiteral("version"), QStringLiteral("0.1.0-mock")},
        {QStringLiteral("service"), behaviour.inputService ? QStringLiteral("input") : QStringLiteral("runtime")},
        {QStringLiteral("protocolMajor"), 1},
    };
    QJsonObject capabilities;
    const MockCapabilities declared = mockCapabilities(behaviour);
    // Capability levels are stored as doubles because JSON numbers are doubles.
    for (auto it = declared.begin(); it != declared.end(); ++it)
        capabilities.insert(it.key(), double(it.value()));
    descriptor.insert(QStringLiteral("capabilities"), capabilities);
    // With "info-no-requirements" the descriptor omits "hostRequirements" entirely. Schemas and
    // the AOT ABI appear only when the set-up defines them.
    if (!behaviour.has("info-no-requirements"))
        descriptor.insert(QStringLiteral("hostRequirements"), declaredHostRequirements(behaviour));
    if (!behaviour.dataSchemas.isUndefined())
        descriptor.insert(QStringLiteral("dataSchemas"), behaviour.dataSchemas);
    if (!behaviour.aotAbi.isUndefined())
        descriptor.insert(QStringLiteral("aotAbi"), behaviour.aotAbi);
    return descriptor;
}

} // namespace orvanel::mockcore
