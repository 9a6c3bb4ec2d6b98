#pragma once

#include <QVariantList>

namespace orvanel::startup {

// The synthetic bindings that "--input-glyph-preview" shows over the main window: one row per
// device family ({"label", "bindings"}), each binding completed with its glyph fields, so every
// badge and glyph can be looked at without a device or a core.
QVariantList glyphPreviewRows();

} // namespace orvanel::startup
