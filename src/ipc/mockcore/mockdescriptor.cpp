#include "mockdescriptor.h"

#include "compatibility.h"
#include "hostcontract.h"

namespace orvanel::mockcore {

QJsonObject mockHostRequirements(const QString &systemId)
{
    try {
        return compat::hostContract(systemId);
    } catch (const std::exception &) {
        return QJsonObject{{QStringLiteral("minVersion"), compat::frontendVersion()},
                           {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("service.initialization"), 1}}}};
    }
}

QJsonObject declaredHostRequirements(const MockBehaviour &behaviour)
{
    if (behaviour.hostRequirements.isObject())
        return behaviour.hostRequirements.toObject();
    return mockHostRequirements(behaviour.systemId);
}

QJsonObject mockCapabilitySet(const MockBehaviour &behaviour)
{
    QJsonObject capabilities;
    if (!behaviour.has("info-no-service-init"))
        capabilities.insert(QStringLiteral("service.initialization"), behaviour.has("info-init-v2") ? 2 : 1);
    for (const QString &edit : behaviour.capabilityEdits) {
        if (edit.startsWith(QLatin1Char('-'))) {
            capabilities.remove(edit.mid(1));
            continue;
        }
        const qsizetype colon = edit.lastIndexOf(QLatin1Char(':'));
        bool number = false;
        const uint version = colon > 0 ? edit.mid(colon + 1).toUInt(&number) : 0;
        if (number)
            capabilities.insert(edit.left(colon), double(version));
    }
    return capabilities;
}

QJsonObject mockDescriptor(const MockBehaviour &behaviour)
{
    QJsonObject descriptor{
        {QStringLiteral("formatVersion"), behaviour.has("info-format-2") ? 2 : 1},
        {QStringLiteral("systemId"), behaviour.systemId},
        {QStringLiteral("name"), QStringLiteral("Orvanel mock core")},
        {QStringLiteral("version"), QStringLiteral("0.1.0-mock")},
        {QStringLiteral("service"), behaviour.inputService ? QStringLiteral("input") : QStringLiteral("runtime")},
        {QStringLiteral("protocolMajor"), 1},
        {QStringLiteral("capabilities"), mockCapabilitySet(behaviour)},
    };
    if (!behaviour.has("info-no-requirements"))
        descriptor.insert(QStringLiteral("hostRequirements"), declaredHostRequirements(behaviour));
    if (!behaviour.dataSchemas.isUndefined())
        descriptor.insert(QStringLiteral("dataSchemas"), behaviour.dataSchemas);
    if (!behaviour.aotAbi.isUndefined())
        descriptor.insert(QStringLiteral("aotAbi"), behaviour.aotAbi);
    return descriptor;
}

} // namespace orvanel::mockcore
