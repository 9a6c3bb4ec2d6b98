/*
 * Polls the library browser's selectedGameId on each tick and compares it with the id it should
 * show. That id is the expected id at first and the click id once a click has been made. Start-up
 * is judged after tick 29, once the cores object no longer reports a pending catalogue. One row
 * click then follows, and the next settled tick must show that row and find it saved as the
 * library's lastSelectedGameId.
 */
#include "libraryselectioncheck.h"

#include "selftestexit.h"

#include <QDebug>
#include <QQuickItem>

namespace orvanel::selftest {

LibrarySelectionCheck::LibrarySelectionCheck(DriverContext context, QString expectedId, QString clickId, QObject *cores,
                                             QObject *library, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_expected(std::move(expectedId))
    , m_click(std::move(clickId))
    , m_cores(cores)
    , m_library(library)
{
}

void LibrarySelectionCheck::step()
{
    QQuickItem *browser = item(QStringLiteral("libraryBrowser"));
    // 600 ticks of 16 ms bound the run to about 9.6 s, and a missing browser fails at once.
    if (!browser || ++m_ticks > 600) {
        qCritical() << "Selection check timeout";
        finish(1);
        return;
    }
    const QString visible = browser->property("selectedGameId").toString();
    const QString wanted = m_clicked && !m_click.isEmpty() ? m_click : m_expected;
    // An empty selection is tolerated while loading, but a different non-empty one fails on any
    // tick, including the tick right after the click.
    if (!visible.isEmpty() && visible != wanted) {
        qCritical() << "Unexpected visible selection" << visible << wanted;
        finish(1);
        return;
    }
    if (m_ticks <= 29 || propertyFlag(m_cores, "catalogPending"))
        return;
    if (visible != wanted) {
        qCritical() << "Selection was not restored" << visible << wanted;
        finish(1);
        return;
    }
    if (m_clicked) {
        if (!m_click.isEmpty() && (!m_library || m_library->property("lastSelectedGameId").toString() != m_click)) {
            qCritical() << "Selection was not saved" << (m_library ? m_library->property("lastSelectedGameId") : QVariant()).toString()
                        << m_click;
            finish(1);
            return;
        }
        m_timer.stop();
        qInfo() << "Library selection check PASS" << wanted;
        m_exit.exit(warningsSeen() ? 1 : 0);
        return;
    }
    // Without a click id m_clicked is still set, so the next settled tick passes on the expected
    // id alone.
    if (!m_click.isEmpty() && !click(QStringLiteral("gameItem:") + m_click)) {
        finish(1);
        return;
    }
    m_clicked = true;
}

} // namespace orvanel::selftest
