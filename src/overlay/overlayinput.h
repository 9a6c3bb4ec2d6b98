#pragma once

#include <QPointF>
#include <QSize>
#include <QString>
#include <Qt>

#include <cstdint>

// How one event of the overlay file's ring becomes what a window would have received: the key of
// a USB HID keyboard usage, the modifiers of the flags word, the pointer in scene coordinates, and
// whether a key press is learned by the binding editor instead of reaching the scene. Plain
// functions of the event's words; the overlay controller sends the resulting Qt events.
namespace orvanel::overlayinput {

// Event kinds and flag bits of the ring.
inline constexpr std::uint32_t kPointerMove = 1;
inline constexpr std::uint32_t kPointerButton = 2;
inline constexpr std::uint32_t kWheel = 3;
inline constexpr std::uint32_t kKey = 4;
inline constexpr std::uint32_t kPressed = 1u << 0;
inline constexpr std::uint32_t kDoubleClick = 1u << 1;
inline constexpr std::uint32_t kAutoRepeat = 1u << 2;
inline constexpr std::uint32_t kShift = 1u << 8;
inline constexpr std::uint32_t kControl = 1u << 9;
inline constexpr std::uint32_t kAlt = 1u << 10;
inline constexpr std::uint32_t kMeta = 1u << 11;
inline constexpr std::uint32_t kEscapeUsage = 41;

struct KeyTranslation {
    int key = Qt::Key_unknown;
    QString text;        // the character of a printable key, lower case unless Shift is held
    bool keypad = false; // the usage is on the keypad (84 to 99)
    friend bool operator==(const KeyTranslation &, const KeyTranslation &) = default;
};

// The Qt key of a keyboard usage; Qt::Key_unknown for a usage without one.
int qtKey(std::uint32_t usage);
KeyTranslation translateKey(std::uint32_t usage, std::uint32_t flags);

Qt::KeyboardModifiers modifiers(std::uint32_t flags);

// The button of a button code (0 left, 1 right, 2 middle); Qt::NoButton for any other.
Qt::MouseButton button(std::uint32_t code);

// A position on the game surface in the scene, whose panel the core centres on the surface.
QPointF scenePosition(std::int32_t x, std::int32_t y, QSize viewport, QSize panel);

// What becomes of a key event while the binding editor may be learning.
enum class KeyRoute {
    Deliver, // to the scene
    Drop,    // an auto-repeated press while learning
    Capture, // learned by the binding editor
};
KeyRoute routeKey(std::uint32_t usage, std::uint32_t flags, bool listening);

// The key name a binding model without a real core learns: a capital letter or a digit (the main
// row or the keypad); empty for every other key, which is consumed without effect.
QString learnedKeyName(std::uint32_t usage);

} // namespace orvanel::overlayinput
