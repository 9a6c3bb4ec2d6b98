/*
 * Runs the real InputBindingModel from the regional fixture behind an InputBindingSurface, after
 * arrangeThreeVariants has prepared saved bindings. The test clicks "Apply to all regions",
 * confirms, and sees the page report Working while the model is busy. It then reads exactly one
 * result line per variant. Last, it checks that the page's actions and editing work again once the
 * copy has ended, and that no unexpected warnings were logged.
 */
#include "controllerart.h"
#include "kitfixture.h"
#include "regionalfixture.h"

#include <QQmlContext>
#include <QTest>

using namespace orvanel;
using namespace regionaltest;

// The binding surface's "Apply to all regions…" end to end: the real binding model copies the
// saved bindings of a Viper game to three variants on the mock core's input service, the surface
// reports each variant's result and gives its actions back.
class tst_InputRegionalResult : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void threeVariants();
};

void tst_InputRegionalResult::threeVariants()
{
    RegionalModel fixture(regionaltest::threeVariants());
    InputBindingModel &model = fixture.model;
    // An empty result means the arrangement failed, and the model's coreError is printed as the
    // reason.
    QVERIFY2(!arrangeThreeVariants(fixture).isEmpty(), qPrintable(model.coreError()));

    // The kit is declared after the model's fixture, so it is destroyed first and the QML that
    // uses the model goes before the model itself.
    KitFixture kit;
    kit.engine().rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), &model);
    kit.engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
    auto *surface = qobject_cast<QQuickItem *>(kit.create(R"(
import QtQuick
import Orvanel
InputBindingSurface { anchors.fill: parent; gameId: "konami-viper.gun-game" })",
                                                          QSize(1100, 760)));
    QVERIFY(surface);
    QQuickItem *apply = itemByName(surface, QStringLiteral("applyAllRegions"));
    QVERIFY(apply->isVisible() && apply->isEnabled());
    clickItem(apply);
    QObject *confirm = findByName(surface, QStringLiteral("regionalBindingsConfirm"));
    QTRY_VERIFY(confirm->property("opened").toBool());
    // The confirm button is searched from the scene root rather than from the surface.
    QQuickItem *confirmButton = itemByName(sceneRoot(kit.window()), QStringLiteral("confirmRegionalBindings"));
    clickItem(confirmButton);
    QTRY_VERIFY(!confirm->property("visible").toBool());
    QVERIFY(model.busy());
    QCOMPARE(itemByName(surface, QStringLiteral("inputSessionState"))->property("text").toString(), QStringLiteral("Working"));

    QObject *result = findByName(surface, QStringLiteral("regionalBindingsResult"));
    // The copy runs through the mock core's input service and may take a while, hence the
    // 60-second limit.
    QTRY_VERIFY_WITH_TIMEOUT(result->property("opened").toBool(), 60000);
    QQuickItem *layer = sceneRoot(kit.window());
    const QStringList lines{"us · Saved", "eu · Already matches", "kr · Skipped: different cabinet controls"};
    for (int at = 0; at < lines.size(); ++at)
        QCOMPARE(itemByName(layer, QStringLiteral("regionalResult:%1").arg(at))->property("text").toString(), lines[at]);
    // No fourth line exists: three variants give exactly three results.
    QVERIFY(!itemByName(layer, QStringLiteral("regionalResult:3")));

    // The copy has ended: the page no longer says it works and its actions are back.
    QVERIFY(!model.busy());
    QQuickItem *state = itemByName(surface, QStringLiteral("inputSessionState"));
    QVERIFY2(!state->isVisible(), qPrintable(state->property("text").toString()));
    QVERIFY(itemByName(surface, QStringLiteral("restoreInputDefaults"))->isEnabled());
    // Choosing p1 makes the clear button visible, so its enabled state can be matched against
    // playerHasBindings.
    model.setGroup(QStringLiteral("p1"));
    QQuickItem *clear = itemByName(surface, QStringLiteral("clearPlayerBindings"));
    QVERIFY(clear->isVisible());
    QCOMPARE(clear->isEnabled(), model.playerHasBindings());
    QVERIFY(model.playerHasBindings());
    model.setGroup(QStringLiteral("cabinet"));
    // Setting a physical key on the cabinet group makes the model dirty, which must enable the
    // overlay's save and discard buttons.
    QVERIFY(model.setPhysicalKey(5));
    QVERIFY(model.dirty());
    QVERIFY(itemByName(surface, QStringLiteral("overlaySaveBindings"))->isEnabled());
    QVERIFY(itemByName(surface, QStringLiteral("overlayDiscardBindings"))->isEnabled());
    QVERIFY(model.available());

    const QString warnings = kit.unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_InputRegionalResult)
#include "tst_inputregionalresult.moc"
