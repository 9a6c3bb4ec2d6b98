#pragma once

#include <QString>

#include <cstdint>

// How a key event of the editor's windows becomes a key the editor can bind: the keyboard-page
// usage that cores and the live input runtime understand, and the short key name of the preview.
namespace orvanel::keys {

// The keyboard-page usage of a key, from the platform's native scan code (PC set 1 on "windows",
// X11 key codes on "xcb" and "wayland*") or, on the headless platforms, from the Qt key when the
// scan code is 0. 0 means the key has no usage on this platform and can be neither bound nor fed
// to the live runtime.
std::uint32_t keyUsage(const QString &platformName, std::uint32_t nativeScanCode, int qtKey);

// The key name that preview mode binds ("Space", "Enter", "Left", "Up", "Right", "Down", a digit or
// a capital letter); empty for every other key.
QString previewKeyName(int qtKey);

} // namespace orvanel::keys
