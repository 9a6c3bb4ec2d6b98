#pragma once

#include "stepfailurereporter.h"
#include "timedcheck.h"

#include <QVariantMap>

#include <memory>

namespace orvanel {
class CrosshairProfiles;
}

namespace orvanel::selftest {

// The interface actions of the crosshair, aim and overlay dialog scenarios: a state machine whose
// ticks run the step named by `step`, with the searches, triggers, clicks and library reads its
// steps share. A step advances, waits (returns without changing anything) or fails; a failure
// logs the scenario's prefix, the step, the text and (when the scenario names it) the library's
// error, then ends the run with the failure code.
class CrosshairScenario : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 200;

    // The failure reporter (prefix, position items, code) and whether its line ends with the
    // library's error text.
    struct Reporting {
        StepReporter reporter;
        bool withLibraryError = false;
    };

    CrosshairScenario(DriverContext context, Reporting reporting, SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void advance() { ++m_step; }
    // The failure report and the end of the run; always false, so a step can return it.
    bool fail(const QString &text);
    // The values the report shows after the text; by default the library's error when the
    // scenario names it.
    virtual QVariantList failureDetails() const;
    // The second position item of the report (the axis phase) for the reporters that show one.
    void setReportedPhase(int phase) { m_reportedPhase = phase; }

    // The application's crosshair library (root-context property "crosshairProfiles"), or null.
    CrosshairProfiles *library() const;
    qsizetype profileCount() const;
    // A second library on the same stored document, to prove what was persisted.
    static std::unique_ptr<CrosshairProfiles> freshLibrary();

    // The named item under the main window's content item, else under `within` (a dialog whose
    // popup lives elsewhere), or null.
    QQuickItem *namedItem(const QString &name, QObject *within = nullptr) const;
    // A descendant object of the main window (dialogs are objects, not always items): the first
    // visible one of that name, else the first one, or null.
    QObject *namedObject(const QString &name) const;
    // Invokes the item's `clicked` signal when the item exists and is enabled.
    bool trigger(const QString &name, QObject *within = nullptr) const;
    // Selects the library entry with the id in the template choice and reports the choice.
    bool chooseTemplate(const QString &id, QObject *within = nullptr) const;
    void showPage(const QString &page) const;
    // Whether the game library lists the game.
    static bool gameListed(QObject *gameLibraryModel, const QString &id);

    // The aim-aware click. `adjustPlayerAim` is done without a click while the aim dialog shows;
    // `openGameCrosshairs` first opens the aim dialog and waits until it shows the entry (the
    // dialog fills in its source first); any other name is clicked.
    // A control that is not shown yet in any shown window is waited for, and so is any click while
    // the page stack is in a transition.
    enum class Opened { Done, Waiting, Failed };
    Opened open(const QString &name) const;
    // Whether a shown window shows the named item.
    static bool shownAnywhere(const QString &name);

    // A map property of a QML object as plain data, and one key of it changed and written back.
    static QVariantMap mapProperty(const QObject *object, const char *name);
    static void setMapKey(QObject *object, const char *name, const QString &key, const QVariant &value);

    int m_step = 0;

private:
    Reporting m_reporting;
    int m_reportedPhase = 0;
};

} // namespace orvanel::selftest
