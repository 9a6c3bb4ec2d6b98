/*
 * Turns command-line options into window state for the screenshot mode and ends the run with an
 * image. prepare() applies the options either at once or through single shots bound to this
 * object, and armCapture() schedules the final capture. Every delayed action checks the shared
 * SelfTestExit first, so none runs after another driver has ended the run. Calls into the window
 * go through invokeMethod on QML functions that take and return one QVariant.
 */
#include "screenshotmode.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QDebug>
#include <QTimer>

namespace orvanel::selftest {
namespace {

// The compact size equals the smallest capture size, so a compact window is still a size that
// "--screenshot-size" would accept.
constexpr int kCompactWidth = 1040;
constexpr int kCompactHeight = 680;
constexpr QSize kSmallestCapture(1040, 680);
constexpr QSize kLargestCapture(2560, 2160);
// Returned by prepare() before the event loop when "--screenshot-size" is rejected.
constexpr int kInvalidSizeCode = 2;
constexpr int kFailureCode = 1;

// Decimal digits only: no sign, no spaces, no other scripts' digits; too large reads as 0.
int dimension(const QString &part)
{
    // An empty part, e.g. the width of "x680", reads as 0 and so falls below the smallest size.
    if (part.isEmpty())
        return 0;
    for (const QChar character : part) {
        if (character < u'0' || character > u'9')
            return 0;
    }
    // Digits alone can still overflow an int, e.g. "99999999999"; toInt reports that through ok,
    // and the part reads as 0.
    bool ok = false;
    const int value = part.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

std::optional<QSize> parseScreenshotSize(const QString &value)
{
    // Only the lower-case "x" splits the text. "1920X1080" is one part and "1920x1080x" is three,
    // so both are rejected. "1920x1080" gives 1920 and 1080, which lie inside both ranges.
    const QStringList parts = value.split(QLatin1Char('x'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const QSize size(dimension(parts.at(0)), dimension(parts.at(1)));
    // Parts that read as 0 fail the lower bounds here, so one range check covers both bad text and
    // bad numbers. For example, "800x600" is rejected because the width 800 is below 1040.
    if (size.width() < kSmallestCapture.width() || size.width() > kLargestCapture.width()
        || size.height() < kSmallestCapture.height() || size.height() > kLargestCapture.height())
        return std::nullopt;
    return size;
}

ScreenshotMode::ScreenshotMode(DriverContext context, bool dailyNoticeAtStartup, Links links, SelfTestExit &exit,
                               QObject *parent, Timings timings)
    : QObject(parent)
    , m_context(std::move(context))
    , m_dailyNoticeAtStartup(dailyNoticeAtStartup)
    , m_links(std::move(links))
    , m_exit(exit)
    , m_timings(timings)
{
}

QString ScreenshotMode::value(const char *option) const
{
    return optionValue(m_context.arguments, QString::fromLatin1(option));
}

bool ScreenshotMode::present(const char *option) const
{
    return hasOption(m_context.arguments, QString::fromLatin1(option));
}

QVariant ScreenshotMode::callWindow(const char *function, const QVariant &argument, bool *called) const
{
    QVariant result;
    // invokeMethod needs a window function that takes one QVariant and returns one. Without a
    // window or such a function nothing is called and the result stays an invalid QVariant;
    // `called` tells that case apart from a false return.
    const bool invoked = m_context.window
        && QMetaObject::invokeMethod(m_context.window, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result),
                                     Q_ARG(QVariant, argument));
    if (called)
        *called = invoked;
    return result;
}

void ScreenshotMode::singleShot(int ms, std::function<void()> action)
{
    // Bound to this object, which the run's self-test owner destroys before the back end: nothing
    // here fires once the event loop has returned, nor after another driver ended the run.
    QTimer::singleShot(ms, this, [this, action = std::move(action)] {
        // finished() is checked when the timer fires, not when it is armed.
        if (!m_exit.finished())
            action();
    });
}

std::optional<int> ScreenshotMode::prepare()
{
    QObject *window = m_context.window;
    if (present("--preview-close") && m_links.requestClose)
        singleShot(m_timings.closeMs, m_links.requestClose);

    // Applied before "--screenshot-size", which then overrides this size.
    if (present("--compact") && window) {
        window->setProperty("width", kCompactWidth);
        window->setProperty("height", kCompactHeight);
    }

    // Read only for an image: without one the size is not looked at, valid or not.
    const QString sizeValue = value("--screenshot-size");
    if (!value("--screenshot").isEmpty() && !sizeValue.isEmpty()) {
        const std::optional<QSize> size = parseScreenshotSize(sizeValue);
        if (!size) {
            qCritical() << "Invalid screenshot size";
            return kInvalidSizeCode;
        }
        if (window) {
            window->setProperty("width", size->width());
            window->setProperty("height", size->height());
        }
    }

    // The daily notice, when shown at this start, keeps its page.
    const QString page = value("--page");
    if (!page.isEmpty() && !m_dailyNoticeAtStartup)
        callWindow("showPage", page);

    if (const QString device = value("--preview-input-device"); !device.isEmpty())
        callWindow("selectPreviewDevice", device);

    if (const QString search = value("--search"); !search.isEmpty())
        callWindow("setSearch", search);

    if (const QString combo = value("--open-combo"); !combo.isEmpty()) {
        // The combo opens after a short delay. A missing openCombo function and a false result
        // both end the run with 1.
        singleShot(m_timings.comboMs, [this, combo] {
            bool called = false;
            const QVariant opened = callWindow("openCombo", combo, &called);
            if (!called || !opened.toBool())
                m_exit.exit(kFailureCode);
        });
    }

    // Item names are separated by commas, and empty names are skipped. With the default timings,
    // "a,b,c" plus "--hold-pointer" hovers a at 800 ms and b at 960 ms, then presses c at 1120 ms.
    const QStringList path = value("--pointer-path").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const bool hold = present("--hold-pointer");
    for (qsizetype i = 0; i < path.size(); ++i) {
        const PointerMode mode = hold && i == path.size() - 1 ? PointerMode::Press : PointerMode::Hover;
        singleShot(m_timings.pointerFirstMs + m_timings.pointerStepMs * int(i), [this, name = path.at(i), mode] {
            // The mode is passed as its integer value. Any item that cannot be reached ends the
            // run with 1.
            if (!scrollAndClickItem(m_context.window, name, int(mode)))
                m_exit.exit(kFailureCode);
        });
    }

    // The results of the two starts are not looked at.
    if (present("--preview-running") && m_links.startPreviewGames)
        m_links.startPreviewGames();
    // Nothing ends the run here, though the delayed actions may still end it with 1.
    return std::nullopt;
}

void ScreenshotMode::armCapture()
{
    const QString path = value("--screenshot");
    // Without "--screenshot" no capture is armed, and the run goes on until something else ends
    // it.
    if (path.isEmpty())
        return;
    const QString page = value("--page");
    // A "game:" page may not open until the library has loaded, so it is shown again before the
    // capture. Under a startup daily notice it is left alone, as in prepare().
    if (!m_dailyNoticeAtStartup && page.startsWith(QLatin1String("game:")))
        singleShot(m_timings.gamePageMs, [this, page] { callWindow("showPage", page); });
    // With the default timings the capture fires at 1800 ms, after the game page at 800 ms and
    // after the first pointer steps, which start at 800 ms.
    singleShot(m_timings.captureMs, [this, path] {
        if (!captureWindow(m_context.window, path)) {
            m_exit.exit(kFailureCode);
            return;
        }
        // A missing warnings callback counts as no warnings, so the run then ends with 0.
        const bool warnings = m_context.qmlWarningsSeen && m_context.qmlWarningsSeen();
        m_exit.exit(warnings ? 1 : 0);
    });
}

} // namespace orvanel::selftest
