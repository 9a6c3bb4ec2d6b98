#pragma once

#include <QStringList>

namespace orvanel {

// Registers every font embedded under ":/fonts" with the application's font database and
// returns the families that were added (empty when the build embedded none). Call it once
// after the application object exists and before the QML engine loads the interface.
QStringList registerEmbeddedFonts();

} // namespace orvanel
