#include "appearanceoptions.h"

#include "settingsmodel.h"

namespace orvanel {
namespace {

// The argument after the first exact occurrence of the option; null when absent or last.
QString firstValueOf(const QStringList &arguments, const QString &option)
{
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

void applyAppearanceOptions(SettingsModel &settings, const QStringList &arguments)
{
    static const std::pair<const char *, const char *> kOptions[] = {
        {"--theme", "interface.theme"},
        {"--language", "general.language"},
    };
    for (const auto &[option, key] : kOptions) {
        const QString value = firstValueOf(arguments, QString::fromLatin1(option));
        if (!value.isEmpty())
            settings.setSettingValue(QString::fromLatin1(key), value);
    }
}

} // namespace orvanel
