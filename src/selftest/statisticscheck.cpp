/*
 * Drives the statistics settings of the frontend settings page through numbered steps, one per
 * timer tick. Every tick after the first looks up the preview and the page, scrolls the page to
 * its bottom, then runs the current step. Actions go in through the controls' signals or straight
 * through the SettingsModel, and the following step checks their effect on the model, the preview
 * and the controls. m_step moves on only when a step's checks and actions all succeed; any failure
 * ends the run through fail, and step 9 ends it with a pass.
 */
#include "statisticscheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include "settingsmodel.h"

#include <QDebug>
#include <QQuickItem>

#include <algorithm>

namespace orvanel::selftest {
namespace {

// Object names of the three appearance controls; allEnabled checks exactly these three.
const QString kCompact = QStringLiteral("statisticsStyle:Compact");
const QString kPanel = QStringLiteral("statisticsStyle:Panel");
const QString kOpacity = QStringLiteral("statisticsPanelOpacity");

} // namespace

StatisticsCheck::StatisticsCheck(DriverContext context, SettingsModel *settings, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_settings(settings)
{
    // The watchdog allows 15000 / 250 = 60 ticks for the whole sequence, including ticks spent
    // waiting for the preview.
    setWatchdog(kWatchdogMs, kFailureCode);
}

void StatisticsCheck::fail(const char *reason)
{
    qCritical().noquote() << "Statistics UI:" << reason;
    finish(kFailureCode);
}

bool StatisticsCheck::emitClicked(const QString &name) const
{
    // False when the item is missing or the invocation fails; the direct connection makes its
    // handlers run before this returns.
    QQuickItem *control = item(name);
    return control && QMetaObject::invokeMethod(control, "clicked", Qt::DirectConnection);
}

bool StatisticsCheck::set(const char *key, const QVariant &value) const
{
    // False when the model is gone or setStatistics refuses the value.
    return m_settings && m_settings->setStatistics(QString::fromLatin1(key), value);
}

QVariant StatisticsCheck::statistic(const char *key) const
{
    // An invalid QVariant when the model is gone or the key is absent.
    return m_settings ? m_settings->statistics().value(QString::fromLatin1(key)) : QVariant();
}

bool StatisticsCheck::allEnabled(bool enabled) const
{
    // Returns false as soon as any control is missing, so a missing control makes both
    // allEnabled(true) and allEnabled(false) fail.
    for (const QString &name : {kCompact, kPanel, kOpacity}) {
        const QQuickItem *control = item(name);
        if (!control || control->isEnabled() != enabled)
            return false;
    }
    return true;
}

void StatisticsCheck::step()
{
    // Step 0 only opens the page and sets the height, with no checks, and moves to step 1
    // unconditionally.
    if (m_step == 0) {
        callOnWindow(window(), "showPage", QStringLiteral("settings:frontend"));
        if (window())
            window()->setProperty("height", 1000);
        m_step = 1;
        return;
    }
    QQuickItem *preview = item(QStringLiteral("statisticsPreview"));
    QQuickItem *page = item(QStringLiteral("frontendSettings"));
    // Until both items exist, the tick returns without counting and the same step is retried on
    // the next one.
    if (!preview || !page)
        return;
    // Scrolls to the bottom: a contentHeight of 1800 and a height of 1000 give contentY 800;
    // content shorter than the page gives 0.
    page->setProperty("contentY", std::max(0.0, propertyNumber(page, "contentHeight") - page->height()));

    switch (m_step) {
    case 1:
        // The chain stops at the first action that fails, with the earlier ones already applied.
        if (!emitClicked(kPanel) || !emitClicked(QStringLiteral("statisticsCorner:Bottom right"))
            || !set("mode", QStringLiteral("In game")) || !set("size", 15))
            return fail("style/corner controls");
        break;
    case 2: {
        if (statistic("corner").toString() != u"Bottom right" || preview->implicitWidth() <= 0)
            return fail("preview geometry");
        set("cpu", true);
        set("frameTime", true);
        QQuickItem *opacity = item(kOpacity);
        if (!opacity || !opacity->isEnabled())
            return fail("opacity control");
        opacity->setProperty("value", 45);
        // The value is set first and "moved" then invoked directly, so the control's handler runs
        // with 45; step 3 expects 45 in the model and in the preview's preferences.
        QMetaObject::invokeMethod(opacity, "moved", Qt::DirectConnection);
        break;
    }
    case 3:
        if (statistic("panelOpacity").toInt() != 45
            || preview->property("preferences").toMap().value(QStringLiteral("panelOpacity")).toInt() != 45)
            return fail("opacity did not update");
        if (!propertyText(preview, "caption").contains(QLatin1String("CPU")))
            return fail("metrics did not update");
        set("hideUnavailable", false);
        break;
    case 4:
        // hideUnavailable was set false in step 3, so the checkbox must now read unchecked.
        if (propertyFlag(item(QStringLiteral("statisticsHideUnavailable")), "checked"))
            return fail("unavailable preference");
        if (!emitClicked(QStringLiteral("statisticsMode:Off")))
            return fail("off control");
        break;
    case 5:
        if (preview->isVisible())
            return fail("off preview remains visible");
        if (!emitClicked(QStringLiteral("statisticsMode:Window title")))
            return fail("title control");
        break;
    case 6:
        if (!allEnabled(false))
            return fail("title mode appearance controls enabled");
        // In window title mode the preview must be hidden yet still carry a caption.
        if (preview->isVisible() || propertyText(preview, "caption").isEmpty())
            return fail("title preview");
        set("mode", QStringLiteral("In game"));
        set("hideUnavailable", true);
        set("corner", QStringLiteral("Top left"));
        break;
    case 7:
        if (!allEnabled(true))
            return fail("in-game appearance controls disabled");
        // Taken before the Compact click, so this image shows the panel style and step 8's the
        // compact one.
        captureTo(u"--statistics-screenshot");
        if (!emitClicked(kCompact))
            return fail("compact control");
        break;
    case 8:
        // In compact style the opacity control must be absent or hidden.
        if (const QQuickItem *opacity = item(kOpacity); opacity && opacity->isVisible())
            return fail("opacity control visible for compact text");
        captureTo(u"--statistics-compact-screenshot");
        // Narrows the window so that step 9 can check the preview still fits inside its parent.
        if (window())
            window()->setProperty("width", 800);
        break;
    case 9: {
        const QQuickItem *parent = preview->parentItem();
        if (!parent || preview->width() > parent->width())
            return fail("narrow preview clipped");
        // kFailureCode is given as the code used when QML warnings were seen, so such a pass also
        // ends with 9.
        pass(QStringLiteral("Statistics UI PASS: panel opacity, title-mode disabled styles, compact columns, metrics and "
                            "responsive preview"),
             kFailureCode);
        return;
    }
    default:
        return;
    }
    // Reached only through a break, so every step that returns leaves m_step unchanged.
    ++m_step;
}

} // namespace orvanel::selftest
