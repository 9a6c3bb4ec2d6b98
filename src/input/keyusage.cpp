/*
 * Turns a key event's native code into a keyboard-page usage, and a Qt key into a preview key
 * name. keyUsage chooses a path by platform name: set 1 scan codes go through windowsUsage, X11
 * key codes through x11Usage, and the headless platforms use the Qt key through qtKeyUsage. Both
 * native paths share kBaseUsages and fall back to sparse tables searched by lookup, and a code no
 * path knows gives 0.
 */
#include "keyusage.h"

#include <QtCore/qnamespace.h>

#include <array>

namespace orvanel::keys {

namespace {

// PC scan code set 1 (the index) to keyboard-page usage.
constexpr std::array<std::uint8_t, 0x59> kBaseUsages = {
    0x00, 0x29, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E, 0x2A, 0x2B, // 0x00
    0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13, 0x2F, 0x30, 0x28, 0xE0, 0x04, 0x16, // 0x10
    0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33, 0x34, 0x35, 0xE1, 0x31, 0x1D, 0x1B, 0x06, 0x19, // 0x20
    0x05, 0x11, 0x10, 0x36, 0x37, 0x38, 0xE5, 0x55, 0xE2, 0x2C, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, // 0x30
    0x3F, 0x40, 0x41, 0x42, 0x43, 0x53, 0x47, 0x5F, 0x60, 0x61, 0x56, 0x5C, 0x5D, 0x5E, 0x57, 0x59, // 0x40
    0x5A, 0x5B, 0x62, 0x63, 0x00, 0x00, 0x64, 0x44, 0x45,                                           // 0x50
};

struct CodeUsage {
    std::uint32_t code;
    std::uint32_t usage;
};

// Scan codes behind the 0xE0 prefix, by their low byte.
constexpr CodeUsage kExtendedUsages[] = {
    {0x1C, 0x58}, {0x1D, 0xE4}, {0x35, 0x54}, {0x37, 0x46}, {0x38, 0xE6}, {0x47, 0x4A},
    {0x48, 0x52}, {0x49, 0x4B}, {0x4B, 0x50}, {0x4D, 0x4F}, {0x4F, 0x4D}, {0x50, 0x51},
    {0x51, 0x4E}, {0x52, 0x49}, {0x53, 0x4C}, {0x5B, 0xE3}, {0x5C, 0xE7}, {0x5D, 0x65},
};

// X11 key codes past the range that maps straight onto set 1 (evdev code + 8).
constexpr CodeUsage kX11Usages[] = {
    {104, 0x58}, {105, 0xE4}, {106, 0x54}, {107, 0x46}, {108, 0xE6}, {110, 0x4A}, {111, 0x52},
    {112, 0x4B}, {113, 0x50}, {114, 0x4F}, {115, 0x4D}, {116, 0x51}, {117, 0x4E}, {118, 0x49},
    {119, 0x4C}, {127, 0x48}, {133, 0xE3}, {134, 0xE7}, {135, 0x65},
};

// Linear search; it returns 0 when the code is absent, which is the same value callers use for "no
// usage".
template <std::size_t N>
std::uint32_t lookup(const CodeUsage (&table)[N], std::uint32_t code)
{
    for (const CodeUsage &entry : table) {
        if (entry.code == code)
            return entry.usage;
    }
    return 0;
}

// A code whose second byte is 0xE0 is looked up by its low byte, so 0xE01C looks up 0x1C in
// kExtendedUsages. Other codes index kBaseUsages directly, and any code of 0x59 or above gives 0.
std::uint32_t windowsUsage(std::uint32_t scanCode)
{
    if ((scanCode & 0xFF00) == 0xE000)
        return lookup(kExtendedUsages, scanCode & 0xFF);
    return scanCode < kBaseUsages.size() ? kBaseUsages[scanCode] : 0;
}

std::uint32_t x11Usage(std::uint32_t keyCode)
{
    // Key codes 8 to 96 are set 1 codes plus 8: key code 9 reads kBaseUsages[1], and 96 reads
    // index 88, the last of its 89 entries.
    if (keyCode >= 8 && keyCode <= 96)
        return kBaseUsages[keyCode - 8];
    return lookup(kX11Usages, keyCode);
}

// Headless platforms carry no scan codes; digits and letters are enough to drive tests.
std::uint32_t qtKeyUsage(int key)
{
    // Key_0 does not follow from the Key_1 offset, so it is handled on its own: Key_1 gives 0x1E,
    // Key_9 gives 0x26, and Key_0 gives 0x27.
    if (key == Qt::Key_0)
        return 0x27;
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return 0x1E + static_cast<std::uint32_t>(key - Qt::Key_1);
    // Key_C, for example, gives 0x04 + 2 = 0x06.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 0x04 + static_cast<std::uint32_t>(key - Qt::Key_A);
    return 0;
}

} // namespace

std::uint32_t keyUsage(const QString &platformName, std::uint32_t nativeScanCode, int qtKey)
{
    if (platformName == QLatin1String("windows"))
        return windowsUsage(nativeScanCode);
    // Any platform name starting with wayland uses the X11 key code path.
    if (platformName == QLatin1String("xcb") || platformName.startsWith(QLatin1String("wayland")))
        return x11Usage(nativeScanCode);
    // On headless platforms a nonzero scan code gives 0, so only events without a scan code fall
    // back to the Qt key.
    if (platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal"))
        return nativeScanCode == 0 ? qtKeyUsage(qtKey) : 0;
    return 0;
}

QString previewKeyName(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    default:
        break;
    }
    // Qt's key values for digits and A to Z equal their character codes, so the key becomes its
    // own one-character name.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return QString(QChar(qtKey));
    return {};
}

} // namespace orvanel::keys
