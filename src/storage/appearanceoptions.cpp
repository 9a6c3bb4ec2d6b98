/*
 * Walks a table pairing each option with a global setting key, in table order, and writes every
 * non-empty value through the settings model.
 */
#include "appearanceoptions.h"

#include "commandline.h"
#include "settingsmodel.h"

namespace orvanel {

void applyAppearanceOptions(SettingsModel &settings, const QStringList &arguments)
{
    static const std::pair<const char *, const char *> kOptions[] = {
        {"--theme", "interface.theme"},
        {"--language", "general.language"},
    };
    for (const auto &[option, key] : kOptions) {
        const QString value = optionValue(arguments, QString::fromLatin1(option));
        // Null and empty values both skip the write.
        if (!value.isEmpty())
            settings.setSettingValue(QString::fromLatin1(key), value);
    }
}

} // namespace orvanel
