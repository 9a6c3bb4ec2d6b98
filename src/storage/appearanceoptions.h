#pragma once

#include <QStringList>

namespace orvanel {

class SettingsModel;

// Applies the command-line options "--theme <name>" and "--language <word>" to the settings: each
// value is written as the global setting "interface.theme" or "general.language" (theme first) and
// stays for later runs. The values are read with optionValue (commandline.h): the first occurrence
// counts, and a missing or empty value means the option is absent. A value the schema refuses
// leaves the stored setting as it was and sets the model's lastError.
//
// Call it while the model still shows its initial global scope, and before anything that reads the
// language is built, so the run starts with the chosen theme and language.
void applyAppearanceOptions(SettingsModel &settings, const QStringList &arguments);

} // namespace orvanel
