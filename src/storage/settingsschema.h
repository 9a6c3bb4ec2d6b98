#pragma once

#include "settingdefinition.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reading settings schema files: the frontend's "frontend.schema.json" and each core's
// "settings.schema.json" share one format, { "formatVersion": 1, "settings": [ entry, ... ] }.
namespace orvanel::settingsschema {

inline constexpr char16_t kFrontendResource[] = u":/qt/qml/Orvanel/resources/settings/frontend.schema.json";
inline constexpr char16_t kFrontendCategory[] = u"General";  // category of a frontend entry without one
inline constexpr char16_t kCoreCategory[] = u"Emulation";    // category of a core entry without one

// The entries of a schema document, in file order. Entries without a key (missing, empty or not a
// text) and elements that are not objects yield nothing; duplicate keys are kept as they stand.
// Never throws: a document that does not parse, is not an object or has no "settings" array
// yields no records, and *error (when given) says why, naming `origin`; it is cleared otherwise.
QList<SettingDefinition> parse(const QByteArray &json, const QString &defaultCategory,
                               const QString &origin = QString(), QString *error = nullptr);

// The same for a file or resource path; a file that cannot be opened yields no records.
QList<SettingDefinition> readFile(const QString &path, const QString &defaultCategory,
                                  QString *error = nullptr);

} // namespace orvanel::settingsschema
