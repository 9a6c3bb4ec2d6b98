#pragma once

#include "stepdriver.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace orvanel::selftest {

class SelfTestExit;

// The window size of "--screenshot-size": a width from 1040 to 2560 and a height from 680 to 2160,
// in decimal digits only, joined by one lower-case "x". Nothing for any other text.
std::optional<QSize> parseScreenshotSize(const QString &value);

// The delays of the screenshot mode after start-up, in milliseconds.
struct ScreenshotTimings {
    int closeMs = 500;
    int comboMs = 120;
    int pointerFirstMs = 800;
    int pointerStepMs = 160;
    int gamePageMs = 800; // a game page opens only once the library has loaded: shown again
    int captureMs = 1800;
};

// The screenshot mode: options that put the main window into a chosen state ("--preview-close",
// "--compact", "--screenshot-size", "--page", "--preview-input-device", "--search", "--open-combo",
// "--pointer-path" with "--hold-pointer", "--preview-running") and, with "--screenshot", one image
// of the window at the end. The preparations also serve ordinary runs; only the image ends the
// run (0, or 1 after QML warnings; 1 when it cannot be saved).
class ScreenshotMode : public QObject
{
    Q_OBJECT

public:
    using Timings = ScreenshotTimings;

    // The back-end calls the options make; an absent one is skipped.
    struct Links {
        std::function<void()> requestClose;      // the notification-area controller's close request
        std::function<void()> startPreviewGames; // the two sample sessions of "--preview-running"
    };

    ScreenshotMode(DriverContext context, bool dailyNoticeAtStartup, Links links, SelfTestExit &exit,
                   QObject *parent = nullptr, Timings timings = {});

    // The preparations, in their order. A value ends the run before the event loop: 2 after
    // "Invalid screenshot size".
    std::optional<int> prepare();
    // Last of all drivers: with "--screenshot", the image (and a game page shown again).
    void armCapture();

private:
    QString value(const char *option) const;
    bool present(const char *option) const;
    QVariant callWindow(const char *function, const QVariant &argument, bool *called = nullptr) const;
    void singleShot(int ms, std::function<void()> action);

    DriverContext m_context;
    bool m_dailyNoticeAtStartup;
    Links m_links;
    SelfTestExit &m_exit;
    Timings m_timings;
};

} // namespace orvanel::selftest
