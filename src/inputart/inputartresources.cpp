#include "inputartresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the bundle's registration function where it is used, which must be the
// global namespace.
static void initialiseInputArtResources()
{
    Q_INIT_RESOURCE(orvanel_input_art);
}

namespace orvanel::inputart {

void registerInputArtResources()
{
    // A function-local static is initialised exactly once, also under concurrent first calls.
    static const bool registered = (initialiseInputArtResources(), true);
    Q_UNUSED(registered)
}

} // namespace orvanel::inputart
