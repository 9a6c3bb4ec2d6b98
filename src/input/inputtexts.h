#pragma once

#include <QCoreApplication>
#include <QString>

// The texts the input area writes for the user: refusals, failures and the session's states. The
// pages show an input error as it comes, because a core's own refusal reaches them the same way
// and no catalogue holds it; so the program's own texts are put in the user's language here, where
// they are made, in the catalogue context the pages use.
//
// A text handed to these functions is written as QT_TRANSLATE_NOOP("Orvanel", "...") where it is
// written (at the call, in a constant, or in what is thrown): lupdate, and with it the catalogue
// check, sees only marked texts, never a literal passed on to a function of ours.
namespace orvanel::inputtexts {

// `source` is a marked text.
inline QString translated(const char *source)
{
    return QCoreApplication::translate("Orvanel", source);
}

// A text another area made in English and marked for the catalogue (a compatibility reason), in
// the user's language; a text the catalogue does not hold stays as it is.
inline QString translated(const QString &source)
{
    return QCoreApplication::translate("Orvanel", source.toUtf8().constData());
}

// `error` becomes the marked text `message` in the user's language; false, for a refusal to return.
inline bool fail(QString &error, const char *message)
{
    error = translated(message);
    return false;
}

} // namespace orvanel::inputtexts
