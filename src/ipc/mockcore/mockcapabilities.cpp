/*
 * Builds the declared capability map: the defaults, then the input capabilities, then
 * service.initialization, and then each edit in turn. Later edits override earlier ones and can
 * remove defaults.
 */
#include "mockcapabilities.h"

namespace orvanel::mockcore {

MockCapabilities mockCapabilities(const MockBehaviour &behaviour)
{
    MockCapabilities capabilities{{QStringLiteral("game.lifecycle"), 1},
                                  {QStringLiteral("presentation.surface"), 2},
                                  {QStringLiteral("core.configuration"), 1}};
    if (behaviour.inputService) {
        for (const char *id : {"input.configuration", "input.live", "input.aim", "input.aim.test", "input.position",
                               "input.native-choice", "game.identifiers.native"})
            capabilities.insert(QLatin1String(id), 1);
    }
    if (!behaviour.has("info-no-service-init"))
        capabilities.insert(QStringLiteral("service.initialization"), behaviour.has("info-init-v2") ? 2 : 1);

    for (const QString &entry : behaviour.capabilityEdits) {
        // A lone "-" is not a removal: it has no colon, so it fails below and throws.
        if (entry.startsWith(QLatin1Char('-')) && entry.size() > 1) {
            capabilities.remove(entry.mid(1));
            continue;
        }
        // The last colon splits the entry, so "a:b:2" gives id "a:b" at version 2. Requiring colon
        // > 0 rejects ":1", which has an empty id.
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        bool number = false;
        const quint32 version = colon > 0 ? entry.mid(colon + 1).toUInt(&number) : 0;
        if (!number)
            throw std::invalid_argument(("invalid capability entry \"" + entry + "\"").toStdString());
        // insert replaces the version of an id that is already present.
        capabilities.insert(entry.left(colon), version);
    }
    return capabilities;
}

} // namespace orvanel::mockcore
