#pragma once

namespace orvanel::inputart {

// Registers the compiled-in cabinet and controller drawings with the resource system, once, even
// when the first callers arrive on several threads together. They live in a static library, so
// nothing registers them before the first reader asks.
void registerInputArtResources();

} // namespace orvanel::inputart
