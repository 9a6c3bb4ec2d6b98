#include "libraryscenarios.h"

#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDebug>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace orvanel::selftest {
namespace {

double number(const QObject *object, const char *name)
{
    return object ? object->property(name).toDouble() : 0;
}

bool flag(const QObject *object, const char *name)
{
    return object && object->property(name).toBool();
}

// The rows of a model, or the "count" of another object.
int rowsOf(QObject *object)
{
    if (auto *model = qobject_cast<QAbstractItemModel *>(object))
        return model->rowCount();
    return object ? object->property("count").toInt() : 0;
}

void callOnWindow(QObject *window, const char *function, const QVariant &argument)
{
    if (window)
        QMetaObject::invokeMethod(window, function, Qt::DirectConnection, Q_ARG(QVariant, argument));
}

} // namespace

LibraryReflowCheck::LibraryReflowCheck(DriverContext context, QObject *library, SelfTestExit &exit, QObject *parent)
    : TimedCheck(std::move(context), exit, kIntervalMs, parent)
    , m_library(library)
{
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
        if (m_ticks > 24 && !flag(grid, "reflowActive") && grid->property("columns").toInt() == 3) {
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
    if (flag(m_card, "reflowAnimating"))
        m_animated = true;
    if (grid->property("columns").toInt() != 4 || flag(grid, "reflowActive"))
        return;
    if (!m_animated) {
        fail("card transition did not animate");
        return;
    }
    if (std::abs(m_card->width() - (number(grid, "cellWidth") - 16)) > 0.5) {
        fail("card did not settle");
        return;
    }
    const QString capture = value(u"--library-reflow-screenshot");
    if (!capture.isEmpty())
        captureWindow(window(), capture);
    grid->setProperty("contentY", number(grid, "originY") + number(grid, "cellHeight") + 17);
    m_anchor = grid->property("columns").toInt();
    m_widthMemo = number(grid, "cellWidth");
    m_step = 6;
}

void LibraryReflowCheck::zoomBurst(QQuickItem *grid)
{
    if (flag(m_card, "reflowAnimating")) {
        fail("normal scrolling animated card positions");
        return;
    }
    if (std::abs(number(grid, "cellWidth") - m_widthMemo) > 0.1) {
        fail("zoom burst was not coalesced");
        return;
    }
    switch (m_burst) {
    case 0:
        if (m_library)
            m_library->setProperty("gridZoomStep", 0);
        ++m_burst;
        return;
    case 1:
        grid->setProperty("contentY", number(grid, "contentY") + number(grid, "cellHeight"));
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
    if (flag(grid, "reflowActive"))
        m_animated = true;
    if (grid->property("layoutZoom").toInt() != 4 || flag(grid, "reflowActive"))
        return;
    const int columns = grid->property("columns").toInt();
    const double cellHeight = number(grid, "cellHeight");
    const int topRow = cellHeight > 0 ? int(std::floor((number(grid, "contentY") - number(grid, "originY")) / cellHeight)) : -1;
    if (!m_animated || columns != 2 || m_anchor != topRow * columns) {
        fail("zoom lost viewport anchor");
        return;
    }
    pass(QStringLiteral("Library reflow PASS: resize burst coalescing, real card animation, retained cover/delegate, "
                        "ordinary scrolling and zoom anchor"),
         kCode);
}

char backdropCropRole(int step)
{
    switch (step) {
    case 1:
        return 'A';
    case 4:
        return 'B';
    case 9:
    case 14:
    case 25:
        return 'a';
    case 7:
    case 12:
        return 'b';
    case 16:
    case 19:
    case 21:
    case 23:
        return ' ';
    default:
        return 0;
    }
}

QImage heroCrop(const QImage &window, const QRectF &sceneRectangle)
{
    const qreal ratio = window.devicePixelRatio();
    const QRect pixels(int(std::lround(sceneRectangle.x() * ratio)), int(std::lround(sceneRectangle.y() * ratio)),
                       int(std::lround(sceneRectangle.width() * ratio)), int(std::lround(sceneRectangle.height() * ratio)));
    if (pixels.isEmpty())
        return QImage();
    return window.copy(pixels);
}

StepScenario backdropScenario(const QStringList &arguments, QObject *window, SelfTestExit &exit)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--backdrop-view-check");
    scenario.stepFunction = "backdropViewStep";
    const QString title = optionValue(arguments, u"--backdrop-title");
    scenario.secondArgument = title.isEmpty() ? QStringLiteral("Percussion Master Plus") : title;
    scenario.kind = ResultKind::TriState;
    scenario.otherValue = OtherValue::Advance;
    scenario.intervalMs = 400;
    scenario.tickLimit = 120;
    scenario.lastStep = 25;
    scenario.failureCode = 5;
    scenario.passCodeOnWarnings = 6;
    scenario.passMessage = QStringLiteral("Backdrop pixels, same-title list/grid transitions and viewport resizing passed");
    scenario.failureMessage = QStringLiteral("Backdrop view regression failed at");
    scenario.timeoutMessage = scenario.failureMessage;
    const QString prefix = optionValue(arguments, u"--backdrop-capture");
    // The references live as long as the row's callbacks.
    auto references = std::make_shared<QImage[]>(2);
    QPointer<QObject> target(window);
    scenario.afterAdvance = [prefix, references, target, &exit](int step) {
        const char role = backdropCropRole(step);
        if (!role)
            return true;
        auto *quickWindow = qobject_cast<QQuickWindow *>(target);
        QQuickItem *hero = quickWindow && quickWindow->contentItem()
                               ? findNamedItem(quickWindow->contentItem(), QStringLiteral("gameHero"))
                               : nullptr;
        QImage crop;
        if (hero) {
            const QRectF scene = hero->mapRectToScene(QRectF(0, 0, hero->width(), hero->height()));
            crop = heroCrop(quickWindow->grabWindow(), scene);
        }
        if (!prefix.isEmpty() && !crop.isNull())
            crop.save(prefix + QString::number(step) + QStringLiteral(".png"));
        bool same = !crop.isNull();
        if (same && (role == 'A' || role == 'B'))
            references[role == 'A' ? 0 : 1] = crop;
        else if (same && (role == 'a' || role == 'b'))
            same = crop == references[role == 'a' ? 0 : 1];
        if (!same) {
            qCritical().noquote() << "Backdrop pixels changed for the same title and viewport at" << step;
            exit.exit(5);
        }
        return true;
    };
    return scenario;
}

std::optional<GridWheel> gridWheel(int step)
{
    switch (step) {
    case 12:
        return GridWheel{QStringLiteral("gameGridScrollBar"), false};
    case 13:
        return GridWheel{QStringLiteral("gameGridScrollBar"), true};
    case 14:
        return GridWheel{QStringLiteral("gameGrid"), true};
    case 16:
        return GridWheel{QStringLiteral("gameListScrollBar"), false};
    default:
        return std::nullopt;
    }
}

bool wheelOnItem(QObject *window, const QString &name, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    QQuickItem *target =
        quickWindow && quickWindow->contentItem() ? findNamedItem(quickWindow->contentItem(), name) : nullptr;
    if (!target || !target->isVisible())
        return false;
    const QPointF scene = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    const QPointF global = quickWindow->mapToGlobal(scene);
    QWheelEvent event(scene, global, QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false,
                      Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(quickWindow, &event);
    return true;
}

StepScenario gridViewScenario(QObject *window, QObject *library, SelfTestExit &exit)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--grid-view-smoke-test");
    scenario.stepFunction = "gridViewSmokeStep";
    scenario.kind = ResultKind::Boolean;
    scenario.intervalMs = 200;
    scenario.lastStep = 22;
    scenario.failureCode = 5;
    scenario.passCodeOnWarnings = 6;
    scenario.passMessage = QStringLiteral("Grid navigation, scrollbar wheel and zoom controls passed");
    scenario.failureMessage = QStringLiteral("Grid view regression failed at");
    QPointer<QObject> target(window);
    QPointer<QObject> model(library);
    scenario.failureDetails = [target, model](QDebug &line) {
        QVariant slider;
        if (auto *quickWindow = qobject_cast<QQuickWindow *>(target); quickWindow && quickWindow->contentItem()) {
            if (QQuickItem *zoom = findNamedItem(quickWindow->contentItem(), QStringLiteral("libraryZoom")))
                slider = zoom->property("value");
        }
        line.noquote() << "zoom" << (model ? model->property("gridZoom").toInt() : 0) << "slider" << slider.toDouble();
    };
    scenario.beforeCall = [target, &exit](int step) {
        const std::optional<GridWheel> wheel = gridWheel(step);
        if (!wheel)
            return true;
        const bool sent = wheelOnItem(target, wheel->target, QPoint(0, wheel->zoom ? 120 : -120),
                                      wheel->zoom ? Qt::ControlModifier : Qt::NoModifier);
        if (!sent) {
            qCritical().noquote() << "Missing wheel target" << wheel->target;
            exit.exit(5);
        }
        return true;
    };
    return scenario;
}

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
    if (!browser || ++m_ticks > 600) {
        qCritical() << "Selection check timeout";
        finish(1);
        return;
    }
    const QString visible = browser->property("selectedGameId").toString();
    const QString wanted = m_clicked && !m_click.isEmpty() ? m_click : m_expected;
    if (!visible.isEmpty() && visible != wanted) {
        qCritical() << "Unexpected visible selection" << visible << wanted;
        finish(1);
        return;
    }
    if (m_ticks <= 29 || flag(m_cores, "catalogPending"))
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
    if (!m_click.isEmpty() && !click(QStringLiteral("gameItem:") + m_click)) {
        finish(1);
        return;
    }
    m_clicked = true;
}

FreshLibraryCheck::FreshLibraryCheck(DriverContext context, Links links, SelfTestExit &exit, QObject *parent,
                                     Timings timings)
    : QObject(parent)
    , m_context(std::move(context))
    , m_links(std::move(links))
    , m_exit(exit)
    , m_timings(timings)
{
    m_watchdog.setSingleShot(true);
    m_watchdog.setTimerType(Qt::CoarseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { m_exit.exit(kCode); });
    m_exit.track(&m_watchdog);
}

void FreshLibraryCheck::start()
{
    QTimer::singleShot(m_timings.pageMs, this, [this] {
        if (!m_exit.finished())
            callOnWindow(m_context.window, "showPage", QStringLiteral("systems"));
    });
    QTimer::singleShot(m_timings.judgeMs, this, [this] {
        if (!m_exit.finished())
            judgeSystems();
    });
    m_watchdog.start(m_timings.watchdogMs);
}

void FreshLibraryCheck::judgeSystems()
{
    auto *quickWindow = qobject_cast<QQuickWindow *>(m_context.window);
    QQuickItem *root = quickWindow ? quickWindow->contentItem() : nullptr;
    const bool fresh = m_links.registry && m_links.registry->property("installed").toList().isEmpty() && m_links.library
                       && rowsOf(m_links.library) == 0 && m_links.coresFresh
                       && m_links.coresFresh();
    QQuickItem *card = root ? findNamedItem(root, QStringLiteral("systemInstallCard")) : nullptr;
    bool passed = fresh && card && card->isVisible();
    for (const QString &system : std::as_const(m_links.systemIds)) {
        QQuickItem *systemCard = root ? findNamedItem(root, QStringLiteral("systemCard:") + system) : nullptr;
        if (!systemCard || systemCard->isVisible())
            passed = false;
    }
    if (!passed) {
        qCritical() << "Fresh library exposed uninstalled content or hid its installation entry";
        m_exit.exit(kCode);
        return;
    }
    if (m_links.storageOverview) {
        connect(m_links.storageOverview, SIGNAL(changed()), this, SLOT(judgeStorage()));
    }
    callOnWindow(m_context.window, "showPage", QStringLiteral("storage"));
    if (m_links.storageOverview)
        QMetaObject::invokeMethod(m_links.storageOverview, "refresh", Qt::DirectConnection);
}

void FreshLibraryCheck::judgeStorage()
{
    if (m_exit.finished())
        return;
    QObject *overview = m_links.storageOverview;
    if (overview->property("busy").toBool())
        return;
    const QVariantList locations = overview->property("locations").toList();
    const QVariantMap first = locations.isEmpty() ? QVariantMap() : locations.first().toMap();
    const bool passed = overview->property("error").toString().isEmpty() && !locations.isEmpty()
                        && first.value(QStringLiteral("name")).toString() == QLatin1String("Application");
    const int rows = rowsOf(m_links.library);
    const qsizetype packages = m_links.registry ? m_links.registry->property("installed").toList().size() : 0;
    const QString root = m_links.registry ? m_links.registry->property("root").toString() : QString();
    qInfo().nospace() << "Fresh library " << rows << " games; installed packages " << packages << "; application "
                      << first.value(QStringLiteral("path")).toString() << "; library " << root;
    m_exit.exit(passed && !(m_context.qmlWarningsSeen && m_context.qmlWarningsSeen()) ? 0 : kCode);
}

} // namespace orvanel::selftest
