#pragma once

#include "stepscenario.h"
#include "timedcheck.h"

#include <QPointer>

#include <functional>

namespace orvanel::selftest {

// One synthetic pointer action of the smoke test.
struct PointerAction {
    enum Kind { Hover, Press, ReleaseOn, ReleaseOutside };
    Kind kind = Hover;
    QString name; // the item; for a release outside, the item whose window receives it (may be empty)

    friend bool operator==(const PointerAction &, const PointerAction &) = default;
};

// The pointer actions of the smoke test after its step `step`, in order (none for most steps).
QList<PointerAction> smokePointerActions(int step);

// "--smoke-test": 211 steps of the step function, each followed by its pointer actions and the
// title buttons' immediate check ("smokeTitleButtons").
StepScenario smokeScenario(QObject *window, SelfTestExit &exit);

// "--notice-smoke-test" and "--core-catalog-smoke-test".
StepScenario noticeScenario();
StepScenario coreCatalogScenario();

// The settings checks driven by a tri-state step function with a tick limit: window placement,
// display mode and emulation mode.
StepScenario windowPlacementScenario();
StepScenario displayModeScenario();
StepScenario emulationModeScenario();

// "--screenshot-library-check": the row with its captures 150 ms after steps 0, 7 and 9, taken
// with `context` as the single shots' owner.
StepScenario screenshotLibraryScenario(const QStringList &arguments, QObject *window, QObject *context);

// "--test-build-smoke-test", once, 250 ms after the start: in a test build the online update
// operations must refuse, leaving the feed's test-build error, and the test-build notice must be
// shown; 0 on a pass, 7 otherwise. A build that is no test build calls none of the operations and
// ends with 7 at once.
class TestBuildCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDelayMs = 250;
    static constexpr int kCode = 7;

    struct Links {
        bool testBuild = false;
        QObject *updater = nullptr; // check(), download(), apply(); available, busy
        QObject *feed = nullptr;    // refresh(), prepare(package); busy, error
    };

    TestBuildCheck(DriverContext context, Links links, SelfTestExit &exit, QObject *parent = nullptr);

    void start();
    void judge();

private:
    DriverContext m_context;
    Links m_links;
    SelfTestExit &m_exit;
};

// The delays of the file picker check, in milliseconds.
struct FilePickerTimings {
    int clickMs = 800;
    int pickerMs = 6000;
    int persistMs = 200;
};

// "--file-picker-ui-smoke": a real pointer click on the storage page's screenshot folder button;
// 6 s later either the native picker is closed (no "ORVANEL_PICKER_TEST_PATH") or Qt's fallback
// dialog is given that path and accepted, and 200 ms later the capture folder must be that path.
class FilePickerCheck : public QObject
{
    Q_OBJECT

public:
    using Timings = FilePickerTimings;

    // `captureDirectory` reads the settings' capture folder.
    FilePickerCheck(DriverContext context, std::function<QString()> captureDirectory, SelfTestExit &exit,
                    QObject *parent = nullptr, Timings timings = {});

    void start();
    void clickChooser();
    void answerPicker();
    void judge();

private:
    DriverContext m_context;
    std::function<QString()> m_captureDirectory;
    SelfTestExit &m_exit;
    Timings m_timings;
    QString m_path;
};

} // namespace orvanel::selftest
