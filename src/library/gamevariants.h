#pragma once

#include "corerecords.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The playable choices of a game family. Each member's browser map lists "choices" (a region and
// a configuration, with optional "name" and "launchOptions"); a variant is one such choice with
// the member that runs it. Two choices with the same identity (media key, region, configuration)
// are one variant: the member whose own region it is wins, otherwise the first one met.
namespace orvanel::variants {

// The variants of a family whose members are given in library order, each with the family's
// artwork ({"id", "source", "focalY"}) as "backgroundId", "background" and "backgroundFocalY".
QVariantList familyVariants(const QList<const GameDescriptor *> &members, const QVariantMap &artwork);

// The variant in force: the one stored under storedKey; else, for the family member played last
// (pick), the first variant of the first test that any variant passes: the pick's own game in the
// configuration it runs now, the pick's game without an error, any variant without an error, the
// pick's game, the first variant. Empty when there are no variants.
QVariantMap chooseVariant(const QVariantList &variants, const QString &storedKey, const GameDescriptor &pick);

} // namespace orvanel::variants
