/*
 * Derives the title the browser shows and the family grouping key of a library game from the
 * core's descriptor and its browser map; for example, system "snes" with family "Zelda" gives
 * "snes/Zelda".
 */
#include "libraryentry.h"

#include "variantfields.h"

namespace orvanel {

QString displayTitle(const LibraryEntry &entry)
{
    const auto title = entry.game.browser.constFind(QStringLiteral("title"));
    return title == entry.game.browser.cend() ? entry.game.title : fields::text(*title);
}

QString familyOf(const GameDescriptor &game)
{
    const QString family = fields::text(game.browser.value(QStringLiteral("family")));
    return family.isEmpty() ? game.id : game.systemId + u'/' + family;
}

QString familyOf(const LibraryEntry &entry)
{
    return familyOf(entry.game);
}

} // namespace orvanel
