/*
 * A timed state machine: TimedCheck calls step every 20 ms, and m_step moves from setting up the
 * library page, through waiting for three columns and a loaded cover, into four phases that each
 * span many ticks. During the burst phases one width or zoom value changes per tick, and each tick
 * checks that the grid has not yet reacted. settle and zoomAnchor then wait for the reflow to end
 * and judge the result. The tracked card, its cover and game id, the remembered width, the anchor
 * index and the animation flag carry state from one phase to the next.
 */
#include "libraryreflowcheck.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include <QDebug>
#include <QQuickItem>
#include <QUrl>

#include <cmath>

namespace orvanel::selftest {

LibraryReflowCheck::LibraryReflowCheck(DriverContext context, QObject *library, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_library(library)
{
    // The burst phases rely on consecutive changes arriving only 20 ms apart, so the timer is kept
    // precise.
    m_timer.setTimerType(Qt::PreciseTimer);
}

void LibraryReflowCheck::fail(const char *reason)
{
    qCritical().noquote() << "Library reflow" << m_step << reason;
    finish(kCode);
}

void LibraryReflowCheck::step()
{
    QQuickItem *grid = item(QStringLiteral("gameGrid"));
    // The tick limit is counted before any phase, so 450 ticks, about 9 s, bound the whole run.
    if (++m_ticks > kTickLimit) {
        fail("timeout");
        return;
    }
    if (m_step == 0) {
        callOnWindow(window(), "showPage", QStringLiteral("library"));
        if (m_library) {
            m_library->setProperty("viewMode", QStringLiteral("grid"));
            m_library->setProperty("gridZoom", 100);
        }
        if (QObject *w = window()) {
            w->setProperty("width", 1040);
            w->setProperty("height", 800);
        }
        m_step = 1;
        return;
    }
    if (!grid)
        return;
    switch (m_step) {
    case 1:
        // Waits for more than 24 ticks (about half a second) and a grid at rest with 3 columns at
        // width 1040.
        if (m_ticks > 24 && !propertyFlag(grid, "reflowActive") && grid->property("columns").toInt() == 3) {
            grid->setProperty("currentIndex", 3);
            m_step = 2;
        }
        return;
    case 2: {
        auto *card = qvariant_cast<QQuickItem *>(grid->property("currentItem"));
        if (!card)
            return;
        m_card = card;
        m_gameId = card->property("gameId").toString();
        m_cover = findDescendant(card, QStringLiteral("gameCardCover"));
        if (!m_cover) {
            fail("cover missing");
            return;
        }
        // A bundled image lets the cover reach status 1 (Image.Ready). settle later requires that
        // status to still hold, which a recreated cover would lose.
        m_cover->setProperty("source", QUrl(QStringLiteral("qrc:/branding/orvanel.svg")));
        m_widthMemo = grid->width();
        m_step = 3;
        return;
    }
    case 3:
        if (m_cover && m_cover->property("status").toInt() == 1)
            m_step = 4;
        return;
    case 4:
        resizeBurst(grid);
        return;
    case 5:
        settle(grid);
        return;
    case 6:
        zoomBurst(grid);
        return;
    default:
        zoomAnchor(grid);
        return;
    }
}

void LibraryReflowCheck::resizeBurst(QQuickItem *grid)
{
    // Each tick checks that the previous width has not resized the grid yet. Widths 1080 to 1280
    // in steps of 40 are set over six ticks, then step 5 waits for the single reflow.
    if (std::abs(grid->width() - m_widthMemo) > 0.1) {
        fail("continuous resize was not coalesced");
        return;
    }
    if (QObject *w = window())
        w->setProperty("width", 1080 + 40 * m_burst);
    if (m_burst == 5) {
        m_burst = 0;
        m_step = 5;
    } else {
        ++m_burst;
    }
}

void LibraryReflowCheck::settle(QQuickItem *grid)
{
    if (!m_card || !m_cover || m_card->property("gameId").toString() != m_gameId
        || m_cover->property("status").toInt() != 1) {
        fail("visible card or cover recreated");
        return;
    }
    if (propertyFlag(m_card, "reflowAnimating"))
        m_animated = true;
    if (grid->property("columns").toInt() != 4 || propertyFlag(grid, "reflowActive"))
        return;
    if (!m_animated) {
        fail("card transition did not animate");
        return;
    }
    // The card must fill its cell minus 16 to within half a pixel; cellWidth 250 expects a card
    // 234 wide.
    if (std::abs(m_card->width() - (propertyNumber(grid, "cellWidth") - 16)) > 0.5) {
        fail("card did not settle");
        return;
    }
    const QString capture = value(u"--library-reflow-screenshot");
    if (!capture.isEmpty())
        captureWindow(window(), capture);
    // Scrolling one row plus 17 pixels puts row 1 on top, so m_anchor, the column count, is the
    // index of that row's first card: 4 with 4 columns.
    grid->setProperty("contentY", propertyNumber(grid, "originY") + propertyNumber(grid, "cellHeight") + 17);
    m_anchor = grid->property("columns").toInt();
    m_widthMemo = propertyNumber(grid, "cellWidth");
    m_step = 6;
}

void LibraryReflowCheck::zoomBurst(QQuickItem *grid)
{
    if (propertyFlag(m_card, "reflowAnimating")) {
        fail("normal scrolling animated card positions");
        return;
    }
    if (std::abs(propertyNumber(grid, "cellWidth") - m_widthMemo) > 0.1) {
        fail("zoom burst was not coalesced");
        return;
    }
    // Tick 0 sets zoom step 0. Tick 1 scrolls a further row (the anchor grows from 4 to 8 with 4
    // columns) and sets step 1. The last tick sets step 4. Every tick first checks that cellWidth
    // is unchanged, so none of these zooms has applied yet.
    switch (m_burst) {
    case 0:
        if (m_library)
            m_library->setProperty("gridZoomStep", 0);
        ++m_burst;
        return;
    case 1:
        grid->setProperty("contentY", propertyNumber(grid, "contentY") + propertyNumber(grid, "cellHeight"));
        m_anchor += grid->property("columns").toInt();
        if (m_library)
            m_library->setProperty("gridZoomStep", 1);
        ++m_burst;
        return;
    default:
        if (m_library)
            m_library->setProperty("gridZoomStep", 4);
        m_burst = 0;
        m_animated = false;
        m_step = 7;
        return;
    }
}

void LibraryReflowCheck::zoomAnchor(QQuickItem *grid)
{
    if (propertyFlag(grid, "reflowActive"))
        m_animated = true;
    if (grid->property("layoutZoom").toInt() != 4 || propertyFlag(grid, "reflowActive"))
        return;
    const int columns = grid->property("columns").toInt();
    const double cellHeight = propertyNumber(grid, "cellHeight");
    // With cellHeight 200, originY 0 and contentY 820, the top row is 4; at 2 columns, 4 * 2 must
    // equal the anchor 8. A zero cellHeight gives -1 and fails.
    const int topRow = cellHeight > 0 ? int(std::floor((propertyNumber(grid, "contentY") - propertyNumber(grid, "originY")) / cellHeight)) : -1;
    if (!m_animated || columns != 2 || m_anchor != topRow * columns) {
        fail("zoom lost viewport anchor");
        return;
    }
    pass(QStringLiteral("Library reflow PASS: resize burst coalescing, real card animation, retained cover/delegate, "
                        "ordinary scrolling and zoom anchor"),
         kCode);
}

} // namespace orvanel::selftest
