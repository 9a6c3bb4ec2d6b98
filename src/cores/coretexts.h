#pragma once

#include <QString>
#include <QtGlobal>

// The texts the core manager writes into core and game records. They are data to the back end:
// the pages translate them when they show them, through I18n.t in the context "Orvanel", where the
// catalogue has them.
namespace orvanel::coretexts {

inline constexpr char kCoreNotInstalled[] = QT_TRANSLATE_NOOP("Orvanel", "Core not installed");
inline constexpr char kCoreFilesMissing[] = QT_TRANSLATE_NOOP("Orvanel", "Core files missing");
inline constexpr char kInstalled[] = QT_TRANSLATE_NOOP("Orvanel", "Installed");
inline constexpr char kChecking[] = QT_TRANSLATE_NOOP("Orvanel", "Checking");
inline constexpr char kUnavailable[] = QT_TRANSLATE_NOOP("Orvanel", "Unavailable");
inline constexpr char kExternal[] = QT_TRANSLATE_NOOP("Orvanel", "External");
inline constexpr char kCheckingWithCore[] = QT_TRANSLATE_NOOP("Orvanel", "Checking with installed core");
inline constexpr char kGameFilesMissing[] = QT_TRANSLATE_NOOP("Orvanel", "Game package files missing");
inline constexpr char kExternalUnavailable[] =
    QT_TRANSLATE_NOOP("Orvanel", "External content is unavailable; locate it again");
inline constexpr char kUnrecognized[] =
    QT_TRANSLATE_NOOP("Orvanel", "The installed core did not recognize this content; verify or update the package");

// One of the texts above as a QString.
inline QString text(const char *source)
{
    return QString::fromLatin1(source);
}

} // namespace orvanel::coretexts
