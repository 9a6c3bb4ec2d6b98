#pragma once

#include "corerecords.h"

#include <QDateTime>
#include <QString>

namespace orvanel {

// One game of the library: the core manager's record of it and what the user did with it.
struct LibraryEntry
{
    GameDescriptor game;
    bool favorite = false;
    QDateTime lastPlayed; // UTC; invalid while the game was never played

    friend bool operator==(const LibraryEntry &, const LibraryEntry &) = default;
};

// The title the browser shows: the browser map's "title" when the map has that key (even when it
// is empty), else the game's own title.
QString displayTitle(const LibraryEntry &entry);

// The key that groups regional and edition variants into one family: the system id, "/" and the
// browser map's "family" when that is a non-empty text, else the game's id. The system id keeps
// equal family names of two systems apart.
QString familyOf(const LibraryEntry &entry);
QString familyOf(const GameDescriptor &game);

} // namespace orvanel
