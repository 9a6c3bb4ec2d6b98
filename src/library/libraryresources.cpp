#include "libraryresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the bundle's registration function where it is used, which must be the
// global namespace.
static void initialiseLibraryResources()
{
    Q_INIT_RESOURCE(orvanel_game_background_images);
    Q_INIT_RESOURCE(orvanel_title_artwork);
}

namespace orvanel::library {

void registerLibraryResources()
{
    static const bool registered = (initialiseLibraryResources(), true);
    Q_UNUSED(registered)
}

} // namespace orvanel::library
