#pragma once

namespace orvanel::cores {

// Registers the compiled-in sample cores and game tables with the resource system, once. They
// live in a static library, so nothing registers them before the first reader asks.
void registerCoreResources();

} // namespace orvanel::cores
