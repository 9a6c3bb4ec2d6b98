#pragma once

#include "mockbehaviour.h"

#include <QList>
#include <QMap>
#include <QString>

#include <stdexcept>

namespace orvanel::mockcore {

// The capabilities the mock core declares, by id with their version. One list serves the
// descriptor ("capabilities") and the hello of every mode alike, so that the two never disagree.
//
// By default: "service.initialization" 1 (2 with info-init-v2, none with info-no-service-init),
// "game.lifecycle" 1, "presentation.surface" 2 and "core.configuration" 1; in input mode also
// "input.configuration", "input.live", "input.aim", "input.aim.test", "input.position",
// "input.native-choice" and "game.identifiers.native", each 1. "ORVANEL_MOCK_CAPABILITIES"
// ("--mock-capabilities=...") edits that list with comma-separated entries applied in order:
// "id:version" adds or replaces, "-id" removes; for example
// "game.diagnostics:1,-game.lifecycle,presentation.surface:1".
using MockCapabilities = QMap<QString, quint32>;

// Throws std::invalid_argument naming the entry that is not "id:version" or "-id".
MockCapabilities mockCapabilities(const MockBehaviour &behaviour);

} // namespace orvanel::mockcore
