#include "coreresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the bundle's registration function where it is used, which must be the
// global namespace.
static void initialiseCoreResources()
{
    Q_INIT_RESOURCE(orvanel_sample_cores);
    Q_INIT_RESOURCE(orvanel_game_tables);
}

namespace orvanel::cores {

void registerCoreResources()
{
    static const bool registered = (initialiseCoreResources(), true);
    Q_UNUSED(registered)
}

} // namespace orvanel::cores
