#pragma once

namespace orvanel::library {

// Registers the compiled-in title backgrounds and their table with the resource system, once.
// They live in a static library, so nothing registers them before the first reader asks.
void registerLibraryResources();

} // namespace orvanel::library
