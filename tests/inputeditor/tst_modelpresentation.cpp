// What the binding model tells the editor's drawings: the cabinet panel's zones and the
// controller to draw, in preview mode and on a real core (draft and live details set directly).

#include "inputbindingmodel.h"
#include "inputprobes.h"

#include <QtTest>

using namespace orvanel;

namespace {

// Game controller on sdl3 without key or name; vendor, product and reported type are what the
// model draws from.
protocol::InputDevice gamepad(quint64 id, quint32 vendor, quint32 product, const char *reported)
{
    protocol::InputDevice device;
    device.set_id(id);
    device.set_backend("sdl3");
    device.set_kind(2);
    device.set_vendor_id(vendor);
    device.set_product_id(product);
    device.set_reported_type(reported);
    return device;
}

} // namespace

class tst_ModelPresentation : public QObject
{
    Q_OBJECT

private slots:
    void previewCabinet();
    void previewController_data();
    void previewController();
    void coreCabinetIsTheCatalogues();
    void coreController();
};

void tst_ModelPresentation::previewCabinet()
{
    InputBindingModel model;
    QVERIFY(model.openPreview(QStringLiteral("igspc.pm2008-m203cn")));
    // Preview game pm2008: layout pm2008, no driving and no keypads; zones hold p1 and p2 action
    // lists.
    const QVariantMap presentation = model.cabinetPresentation();
    QCOMPARE(presentation.value("version").toInt(), 1);
    QCOMPARE(presentation.value("layout").toString(), QStringLiteral("pm2008"));
    QCOMPARE(presentation.value("driving").toBool(), false);
    QCOMPARE(presentation.value("keypads").toMap(), QVariantMap());
    const QVariantMap zones = presentation.value("zones").toMap();
    QCOMPARE(zones.keys(), QStringList({"p1", "p2"}));
    QCOMPARE(zones.value("p2").toStringList(),
             QStringList({"p2.side.left", "p2.side.right", "p2.rim.left", "p2.face.left", "p2.face.right",
                          "p2.rim.right"}));
    // Every zone names an action the preview game has.
    QStringList rowIds;
    // rows only hold the current group's actions, so ids are gathered from the group open first
    // and again after switching to p2.
    for (const QVariant &row : model.rows())
        rowIds << row.toMap().value("id").toString();
    model.setGroup("p2");
    for (const QVariant &row : model.rows())
        rowIds << row.toMap().value("id").toString();
    for (const QString &group : {QStringLiteral("p1"), QStringLiteral("p2")}) {
        for (const QString &action : zones.value(group).toStringList())
            QVERIFY2(rowIds.contains(action), qPrintable(action));
    }
}

void tst_ModelPresentation::previewController_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("family");
    // With no explicit selection, the first listed preview device is drawn. An unknown name gives
    // family "none", and in preview the layout always equals the family.
    QTest::newRow("default sample") << QStringList{"sample-xbox"} << QString() << "xbox";
    QTest::newRow("another sample") << QStringList{"sample-xbox", "sample-ps"} << "sample-ps" << "playstation";
    QTest::newRow("no device") << QStringList{"missing"} << QString() << "none";
}

void tst_ModelPresentation::previewController()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, select);
    QFETCH(QString, family);
    InputBindingModel model;
    model.setPreviewDevices(devices);
    // The open result is ignored; only the controller drawing is checked.
    model.openPreview(QStringLiteral("igspc.pm2008-m203cn"));
    if (!select.isEmpty())
        model.selectDevice(select);
    const QVariantMap expected{{"id", "preview"}, {"layout", family}, {"family", family}};
    QCOMPARE(model.controllerPresentation(), expected);
}

void tst_ModelPresentation::coreCabinetIsTheCatalogues()
{
    InputBindingModel model;
    model.configureCore(QStringLiteral("/nowhere"), QString(), QString(), false, QStringLiteral("igspc"), QString());
    // Before the document has a presentation, the cabinet map is empty. Afterwards it is passed
    // through verbatim, the unknown "extra" key included.
    QCOMPARE(model.cabinetPresentation(), QVariantMap());
    const QJsonObject presentation{
        {"version", 1},
        {"layout", "rf"},
        {"driving", true},
        {"zones", QJsonObject{{"p1", QJsonArray{"steer", "gas"}}}},
        {"keypads", QJsonObject{{"cabinet", QJsonArray{"k1", "k2"}}}},
        {"extra", "kept"},
    };
    CoreInputSessionProbe{model.inputSession()}.document().presentation = presentation;
    QCOMPARE(model.cabinetPresentation(), presentation.toVariantMap());
}

void tst_ModelPresentation::coreController()
{
    InputBindingModel model;
    model.configureCore(QStringLiteral("/nowhere"), QString(), QString(), false, QStringLiteral("igspc"), QString());
    // With no device selected, the controller is drawn as unmapped with an empty alias.
    const QVariantMap unmapped{{"id", "unmapped"}, {"alias", ""}, {"layout", "none"}, {"family", "none"}};
    QCOMPARE(model.controllerPresentation(), unmapped);

    LiveInputProbe live{model.inputSession().live()};
    // Vendor 0x054C and product 0x0CE6 with reported type ps5 map to the dualsense drawing; the
    // checks below expect id, family and two further entries.
    live.deviceDetails().insert(7, gamepad(7, 0x054C, 0x0CE6, "ps5"));
    live.selectedDevice() = 7;
    const QVariantMap presentation = model.controllerPresentation();
    QCOMPARE(presentation.value("id").toString(), QStringLiteral("dualsense"));
    QCOMPARE(presentation.value("family").toString(), QStringLiteral("playstation"));
    QCOMPARE(presentation.size(), 4);

    // A selected device whose details have not arrived is drawn as unmapped.
    live.selectedDevice() = 8;
    QCOMPARE(model.controllerPresentation(), unmapped);
}

QTEST_MAIN(tst_ModelPresentation)
#include "tst_modelpresentation.moc"
