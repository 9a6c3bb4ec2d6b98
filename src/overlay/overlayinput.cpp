/*
 * Translates the words of one ring event into Qt terms. A table built at compile time maps
 * keyboard usages 0 to 115 to Qt keys, with the eight modifier usages looked up separately, and
 * translateKey and learnedKeyName both build on qtKey. The other functions are stateless decoders
 * of flags, button codes and positions, and routeKey decides what becomes of a key press while the
 * binding editor listens.
 */
#include "overlayinput.h"

#include <array>

namespace orvanel::overlayinput {
namespace {

// Usages 0 to 115 of the keyboard page; the modifiers 224 to 231 follow separately.
constexpr std::array<int, 116> kKeys = [] {
    std::array<int, 116> keys{};
    // Filled with Key_unknown first, so the usages never set (0 to 3, 50, 100, 102, 103) stay
    // unknown.
    keys.fill(Qt::Key_unknown);
    // Usage 4 is Key_A and 29 is Key_Z; 30 to 38 are the digits 1 to 9 and 39 is 0.
    for (int usage = 4; usage <= 29; ++usage)
        keys[usage] = Qt::Key_A + (usage - 4);
    for (int usage = 30; usage <= 38; ++usage)
        keys[usage] = Qt::Key_1 + (usage - 30);
    keys[39] = Qt::Key_0;
    keys[40] = Qt::Key_Return;
    keys[41] = Qt::Key_Escape;
    keys[42] = Qt::Key_Backspace;
    keys[43] = Qt::Key_Tab;
    keys[44] = Qt::Key_Space;
    keys[45] = Qt::Key_Minus;
    keys[46] = Qt::Key_Equal;
    keys[47] = Qt::Key_BracketLeft;
    keys[48] = Qt::Key_BracketRight;
    keys[49] = Qt::Key_Backslash;
    keys[51] = Qt::Key_Semicolon;
    keys[52] = Qt::Key_Apostrophe;
    keys[53] = Qt::Key_QuoteLeft;
    keys[54] = Qt::Key_Comma;
    keys[55] = Qt::Key_Period;
    keys[56] = Qt::Key_Slash;
    keys[57] = Qt::Key_CapsLock;
    for (int usage = 58; usage <= 69; ++usage)
        keys[usage] = Qt::Key_F1 + (usage - 58);
    keys[70] = Qt::Key_Print;
    keys[71] = Qt::Key_ScrollLock;
    keys[72] = Qt::Key_Pause;
    keys[73] = Qt::Key_Insert;
    keys[74] = Qt::Key_Home;
    keys[75] = Qt::Key_PageUp;
    keys[76] = Qt::Key_Delete;
    keys[77] = Qt::Key_End;
    keys[78] = Qt::Key_PageDown;
    keys[79] = Qt::Key_Right;
    keys[80] = Qt::Key_Left;
    keys[81] = Qt::Key_Down;
    keys[82] = Qt::Key_Up;
    keys[83] = Qt::Key_NumLock;
    keys[84] = Qt::Key_Slash;
    keys[85] = Qt::Key_Asterisk;
    keys[86] = Qt::Key_Minus;
    keys[87] = Qt::Key_Plus;
    keys[88] = Qt::Key_Enter;
    for (int usage = 89; usage <= 97; ++usage)
        keys[usage] = Qt::Key_1 + (usage - 89);
    keys[98] = Qt::Key_0;
    keys[99] = Qt::Key_Period;
    keys[101] = Qt::Key_Menu;
    for (int usage = 104; usage <= 115; ++usage)
        keys[usage] = Qt::Key_F13 + (usage - 104);
    return keys;
}();

// Usages 224 to 227 are the left Control, Shift, Alt and Meta, and 228 to 231 the right ones in
// the same order; both sides give the same Qt key.
constexpr std::array<int, 8> kModifierKeys{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta,
                                           Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta};

} // namespace

int qtKey(std::uint32_t usage)
{
    if (usage < kKeys.size())
        return kKeys[usage];
    if (usage >= 224 && usage <= 231)
        return kModifierKeys[usage - 224];
    return Qt::Key_unknown;
}

KeyTranslation translateKey(std::uint32_t usage, std::uint32_t flags)
{
    KeyTranslation result;
    result.key = qtKey(usage);
    // Covers the keypad from its slash at 84 to its period at 99, including Enter and Num Lock.
    result.keypad = usage >= 84 && usage <= 99;
    // Qt's codes for printable keys equal their ASCII character: usage 4 gives Key_A, 65, and text
    // "a" without Shift. Keys such as Return have larger codes and get no text.
    if (result.key >= 32 && result.key <= 126) {
        char character = char(result.key);
        // Qt names letter keys by their capital; the text follows Shift. Only letters change.
        if (!(flags & kShift) && character >= 'A' && character <= 'Z')
            character = char(character - 'A' + 'a');
        result.text = QString(QLatin1Char(character));
    }
    return result;
}

Qt::KeyboardModifiers modifiers(std::uint32_t flags)
{
    Qt::KeyboardModifiers result;
    if (flags & kShift)
        result |= Qt::ShiftModifier;
    if (flags & kControl)
        result |= Qt::ControlModifier;
    if (flags & kAlt)
        result |= Qt::AltModifier;
    if (flags & kMeta)
        result |= Qt::MetaModifier;
    return result;
}

Qt::MouseButton button(std::uint32_t code)
{
    switch (code) {
    case 0:
        return Qt::LeftButton;
    case 1:
        return Qt::RightButton;
    case 2:
        return Qt::MiddleButton;
    default:
        return Qt::NoButton;
    }
}

QPointF scenePosition(std::int32_t x, std::int32_t y, QSize viewport, QSize panel)
{
    // The offset in integers first, as the core computes the panel's place; 64 bits, so that no
    // value of the words can overflow.
    const double offsetX = double(qint64(viewport.width()) - qint64(panel.width())) * 0.5;
    const double offsetY = double(qint64(viewport.height()) - qint64(panel.height())) * 0.5;
    return QPointF(double(x) - offsetX, double(y) - offsetY);
}

KeyRoute routeKey(std::uint32_t usage, std::uint32_t flags, bool listening)
{
    const bool pressed = flags & kPressed;
    // Releases are delivered even when their press was captured.
    if (!pressed || !listening)
        return KeyRoute::Deliver;
    if (flags & kAutoRepeat)
        return KeyRoute::Drop;
    // Escape, and shortcuts with Control, Alt or Meta, still reach the scene while learning.
    if (usage == kEscapeUsage || (flags & (kControl | kAlt | kMeta)))
        return KeyRoute::Deliver;
    return KeyRoute::Capture;
}

QString learnedKeyName(std::uint32_t usage)
{
    // Usage 4 gives "A" and 29 gives "Z".
    if (usage >= 4 && usage <= 29)
        return QString(QLatin1Char(char('A' + (usage - 4))));
    if ((usage >= 30 && usage <= 39) || (usage >= 89 && usage <= 98)) {
        const int key = qtKey(usage);
        // A digit key's Qt code is its ASCII digit, so usage 30 and keypad usage 89 both give "1".
        return QString(QLatin1Char(char(key)));
    }
    return QString();
}

} // namespace orvanel::overlayinput

