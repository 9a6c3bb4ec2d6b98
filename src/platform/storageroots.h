#pragma once

#include <QString>

// Where the front end keeps its files. Every call reads the environment (and, when needed, the
// portable markers) again; nothing is cached and no folder is created here.
namespace orvanel::platform {

QString configRoot();          // ORVANEL_CONFIG_ROOT, portable "data/config", else <config>/Orvanel
QString stateRoot();           // ORVANEL_STATE_ROOT, portable "data/state", else <data>/Orvanel/state
QString cacheRoot();           // ORVANEL_CACHE_ROOT, portable "cache", else the application cache folder
QString libraryRoot();         // ORVANEL_LIBRARY_ROOT, portable "library", else <data>/Orvanel/library
QString coreDataRoot();        // ORVANEL_CORE_DATA_ROOT, portable <library root>/cores, else <data>/Orvanel/cores
QString capturesRoot();        // portable "data/captures", else <pictures>/orvanel_emu/screen_shot
QString frontendDatabasePath();// "orvanel.db" in the configuration root (portable: "data/orvanel.db")

// The absolute root of a portable installation, or an empty string when the program is not portable.
QString portableRoot();

} // namespace orvanel::platform
