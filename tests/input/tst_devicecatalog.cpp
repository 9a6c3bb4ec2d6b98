/*
 * Checks how parseDeviceCatalog turns loose QVariant maps into CatalogDevice values, how
 * catalogControlMap builds the display map for one control, and how previewCatalogDevices reads
 * preview JSON. The anonymous helpers build device and control maps for the parser, and ids
 * flattens its result so a single comparison checks both membership and order. Each data-driven
 * slot pairs a _data table with a body that fetches its columns, so the body runs once per row.
 * The built-in test chains builtInPreviewDevices, previewCatalogDevices and parseDeviceCatalog.
 */
#include "devicecatalog.h"

#include <QtTest>

using orvanel::CatalogControl;
using orvanel::CatalogDevice;

namespace {

// Builds a device map. id, name and controls are inserted last, so they overwrite any such keys
// passed in extra. The name is derived from the id: id "a" gives "Pad a".
QVariantMap device(const QString &id, QVariantList controls = {}, QVariantMap extra = {})
{
    extra.insert("id", id);
    extra.insert("name", QStringLiteral("Pad ") + id);
    extra.insert("controls", controls);
    return extra;
}

// Builds a control map the same way. id and kind always replace any entries that extra carries,
// and kind defaults to button.
QVariantMap control(const QString &id, const QString &kind = QStringLiteral("button"), QVariantMap extra = {})
{
    extra.insert("id", id);
    extra.insert("kind", kind);
    return extra;
}

// Keeps only the ids, in the parser's output order.
QStringList ids(const QList<CatalogDevice> &devices)
{
    QStringList result;
    for (const CatalogDevice &entry : devices)
        result << entry.id;
    return result;
}

} // namespace

class TestDeviceCatalog : public QObject
{
    Q_OBJECT

private slots:
    // Feeds duplicates, empty ids, an id containing a slash and non-map entries at both levels.
    // The expected result shows that the first device with a given id is the one kept, along with
    // its controls. Duplicate and empty control ids are dropped too. Devices and controls are
    // filtered independently: device b survives even though its only control is dropped.
    void invalidDevicesAndControlsAreDropped()
    {
        const QVariantList controls = {control("x"), control(""), control("x"), QStringLiteral("not a map")};
        const auto devices = orvanel::parseDeviceCatalog(
            {device("a", controls), device("a/b"), device("a"), device(""), 42, device("b", {control("")})});
        QCOMPARE(ids(devices), QStringList({"a", "b"}));
        QCOMPARE(devices[0].controls.size(), 1);
        QCOMPARE(devices[0].controls[0].id, QStringLiteral("x"));
        QVERIFY(devices[1].controls.isEmpty());
    }

    // When the flag is absent, button and trigger are bindable. An explicit false turns bindable
    // off, an axis stays unbindable even with the flag true, and an empty kind is not bindable.
    void bindable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<bool>("bindable");
        QTest::newRow("button, absent") << "button" << QVariant() << true;
        QTest::newRow("trigger, absent") << "trigger" << QVariant() << true;
        QTest::newRow("button, false") << "button" << QVariant(false) << false;
        QTest::newRow("axis, true") << "axis" << QVariant(true) << false;
        QTest::newRow("no kind") << "" << QVariant(true) << false;
    }

    // Only a valid flag is inserted, so the absent rows test the parser's default rather than an
    // explicit value.
    void bindable()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, flag);
        QFETCH(bool, bindable);
        QVariantMap extra;
        if (flag.isValid())
            extra.insert("bindable", flag);
        const auto devices = orvanel::parseDeviceCatalog({device("a", {control("c", kind, extra)})});
        // value(0) returns a default-constructed entry when the device or control is missing,
        // instead of indexing out of range.
        QCOMPARE(devices.value(0).controls.value(0).bindable, bindable);
    }

    // The family follows reportedType only when standardMapping is true; with the flag false or
    // absent it is none. Matching is case-sensitive, so "PS5" gives none. joyconpair maps to
    // switch while joyconleft gives none, and both unknown and xinput give xbox.
    void family_data()
    {
        QTest::addColumn<QVariant>("standardMapping");
        QTest::addColumn<QString>("reportedType");
        QTest::addColumn<QString>("family");
        QTest::newRow("ps5 unmapped") << QVariant(false) << "ps5" << "none";
        QTest::newRow("ps5 absent flag") << QVariant() << "ps5" << "none";
        QTest::newRow("ps5") << QVariant(true) << "ps5" << "playstation";
        QTest::newRow("ps3") << QVariant(true) << "ps3" << "playstation";
        QTest::newRow("joyconpair") << QVariant(true) << "joyconpair" << "switch";
        QTest::newRow("joyconleft") << QVariant(true) << "joyconleft" << "none";
        QTest::newRow("unknown") << QVariant(true) << "unknown" << "xbox";
        QTest::newRow("xinput") << QVariant(true) << "xinput" << "xbox";
        QTest::newRow("case differs") << QVariant(true) << "PS5" << "none";
    }

    void family()
    {
        QFETCH(QVariant, standardMapping);
        QFETCH(QString, reportedType);
        QFETCH(QString, family);
        QVariantMap extra{{"reportedType", reportedType}};
        if (standardMapping.isValid())
            extra.insert("standardMapping", standardMapping);
        QCOMPARE(orvanel::parseDeviceCatalog({device("a", {}, extra)}).value(0).family, family);
    }

    // Each row gives a family and a control's id, semantic and own label, then the label the map
    // should show and whether the control has a diagram. A non-empty own label wins over the
    // family's name, and an empty semantic leaves the label empty. The same semantic can have a
    // diagram on one family and not on another: touchpad has one for playstation but not for xbox.
    void controlMap_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("semantic");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("diagram");
        QTest::newRow("south playstation") << "playstation" << "south" << "south" << "" << "\u00D7" << true;
        QTest::newRow("south switch") << "switch" << "south" << "south" << "" << "B" << true;
        QTest::newRow("south xbox") << "xbox" << "south" << "south" << "" << "A" << true;
        QTest::newRow("south none") << "none" << "south" << "south" << "" << "south" << false;
        QTest::newRow("back switch") << "switch" << "back" << "back" << "" << "\u2212" << true;
        QTest::newRow("start playstation") << "playstation" << "start" << "start" << "" << "Options" << true;
        QTest::newRow("guide xbox") << "xbox" << "g" << "guide" << "" << "Guide" << false;
        QTest::newRow("dpleft") << "xbox" << "dpleft" << "dpleft" << "" << "\u2190" << true;
        QTest::newRow("lefty") << "xbox" << "ly" << "lefty" << "" << "Left stick \u00B7 vertical" << true;
        QTest::newRow("empty semantic") << "xbox" << "raw" << "" << "" << "" << false;
        QTest::newRow("own label wins") << "none" << "b1" << "south" << "Button 1" << "Button 1" << false;
        QTest::newRow("touchpad playstation") << "playstation" << "t" << "touchpad" << "" << "Touchpad click" << true;
        QTest::newRow("touchpad xbox") << "xbox" << "t" << "touchpad" << "" << "Touchpad click" << false;
        QTest::newRow("paddle") << "xbox" << "p" << "paddle3" << "" << "Paddle 3" << false;
    }

    void controlMap()
    {
        QFETCH(QString, family);
        QFETCH(QString, id);
        QFETCH(QString, semantic);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(bool, diagram);
        // The device name stays fixed while the family comes from the row, so the expected labels
        // show that the family field alone decides the label.
        const CatalogDevice pad{"pad", "Xbox Wireless Controller", family, {}};
        // The control is built with kind button and bindable false. The map must echo that false
        // and always report available as true.
        const QVariantMap map = orvanel::catalogControlMap(pad, CatalogControl{id, semantic, label, "button", false});
        QCOMPARE(map.value("label").toString(), shown);
        QCOMPARE(map.value("diagram").toBool(), diagram);
        // Exactly eleven keys are expected and elementKind must be absent, so adding any key to
        // the map breaks this test.
        QCOMPARE(map.size(), 11);
        QCOMPARE(map.value("deviceId").toString(), QStringLiteral("pad"));
        QCOMPARE(map.value("family").toString(), family);
        QCOMPARE(map.value("bindable").toBool(), false);
        QCOMPARE(map.value("available").toBool(), true);
        QVERIFY(!map.contains("elementKind"));
    }

    void builtInCatalogue()
    {
        const QByteArray json = orvanel::builtInPreviewDevices();
        QVERIFY(!json.isEmpty());
        const auto all = orvanel::parseDeviceCatalog(orvanel::previewCatalogDevices(json));
        QCOMPARE(ids(all), QStringList({"sample-xbox", "sample-ps", "sample-switch", "sample-raw"}));
        QStringList families;
        for (const CatalogDevice &entry : all)
            families << entry.family;
        QCOMPARE(families, QStringList({"xbox", "playstation", "switch", "none"}));
        // Sixteen common controls in front of the device's own.
        QCOMPARE(all[0].controls.size(), 20);
        // Index 0 is south and index 6 is a trigger from the common set. Index 16 is the first of
        // the xbox sample's own four controls and index 19 the last.
        QCOMPARE(all[0].controls[0].id, QStringLiteral("south"));
        QCOMPARE(all[0].controls[6].kind, QStringLiteral("trigger"));
        QCOMPARE(all[0].controls[16].id, QStringLiteral("guide"));
        QCOMPARE(all[0].controls[19].id, QStringLiteral("raw/21"));
        QCOMPARE(all[3].controls.size(), 5);
        // The first control of the playstation sample must resolve to the same label as the "south
        // playstation" row of controlMap.
        QCOMPARE(orvanel::catalogControlMap(all[1], all[1].controls[0]).value("label").toString(),
                 QStringLiteral("\u00D7"));

        // The filter lists ids out of order and includes one that does not exist. The result
        // follows the file's order, not the filter's, and the unknown id is skipped.
        const auto filtered =
            orvanel::parseDeviceCatalog(orvanel::previewCatalogDevices(json, {"sample-raw", "missing", "sample-ps"}));
        QCOMPARE(ids(filtered), QStringList({"sample-ps", "sample-raw"}));
    }

    // A top-level array and unreadable text both give an empty list. A device that sets
    // useCommonControls is still returned from text that defines no common controls, and its
    // controls list is then empty.
    void malformedPreviewFile()
    {
        QVERIFY(orvanel::previewCatalogDevices("[1,2]").isEmpty());
        QVERIFY(orvanel::previewCatalogDevices("not json").isEmpty());
        const auto devices = orvanel::previewCatalogDevices(R"({"devices":[{"id":"a","useCommonControls":true}]})");
        QCOMPARE(devices.size(), 1);
        QVERIFY(devices[0].toMap().value("controls").toList().isEmpty());
    }
};

// Creates a QCoreApplication rather than a GUI application for these tests.
QTEST_GUILESS_MAIN(TestDeviceCatalog)
#include "tst_devicecatalog.moc"
