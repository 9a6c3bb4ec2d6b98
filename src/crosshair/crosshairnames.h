#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

// Names of custom crosshair profiles: the form check, the key that decides when two names are the
// same name, the names already taken (built-in labels included) and the numbered variants offered
// for new profiles and copies. Lengths count UTF-16 code units.
namespace orvanel::crosshair {

inline constexpr int kMaxNameLength = 80;

// Not empty once trimmed, at most 80 code units as given, no NUL character.
bool crosshairNameValid(const QString &name);

// Trimmed with inner white space collapsed, in form NFKC, case-folded.
QString crosshairNameKey(const QString &name);

// The keys of the built-in labels (English and translated) and of every stored profile's name but
// the one with id exceptId.
QSet<QString> crosshairTakenNames(const QJsonObject &library, const QString &exceptId);

// Empty when the name may be stored, else the message to show.
QString crosshairNameError(const QString &name, const QJsonObject &library, const QString &exceptId);

// The text cut to at most limit code units, never ending in half a surrogate pair.
QString crosshairNameStem(const QString &text, int limit);

// The first free name built from base: base itself when neither it nor a numbered variant is
// taken, else base with one more than the highest number in use. Empty when there is none.
QString crosshairSuggestedName(const QString &base, const QSet<QString> &taken);

// The name of a copy of a profile called name (before numbering): an existing copy suffix is taken
// off and the translated "%1 copy" pattern applied to what is left.
QString crosshairCopyBase(const QString &name);

} // namespace orvanel::crosshair
