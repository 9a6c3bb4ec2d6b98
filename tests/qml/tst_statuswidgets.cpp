/*
 * Tests three status widgets by loading each from a QML snippet into a new KitFixture and reading
 * back its properties and named child items. OperationProgress is checked for how its fraction
 * becomes a percentage label and how that label and the bar share the width. RuntimeStatus is
 * checked for how a session record picks the dot and label colour and text, and for retranslation
 * when the locale changes. UpdateStatus is checked for how an application version, a package
 * catalogue and an installed list combine into its visibility, kind, hint text and core list.
 * After each test, cleanup fails it if the fixture saw an unexpected warning.
 */
#include "kitfixture.h"

#include <QJsonDocument>
#include <QQmlProperty>
#include <QTest>

// OperationProgress, RuntimeStatus and UpdateStatus.
class tst_StatusWidgets : public QObject
{
    Q_OBJECT
public:
    // Runs the kit's shared setup before QTest builds the application object.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void percentage_data();
    void percentage();
    void indeterminateHidesPercentage();
    void runtimeStatus_data();
    void runtimeStatus();
    void runtimeStatusFollowsLanguage();
    void updateStatus_data();
    void updateStatus();

private:
    QObject *create(const QByteArray &qml);
    // Resolves a theme colour by name from the fixture's Theme singleton, so expected colours
    // follow the theme and are not hard-coded.
    QColor token(const QString &name) { return themeColor(m_kit->singleton("Theme"), name.toLatin1()); }
    std::unique_ptr<KitFixture> m_kit;
};

// Fails the test if the fixture logged a warning it did not expect, then drops the fixture. If
// QVERIFY2 fails, the reset is skipped, but the next create replaces m_kit, which destroys the old
// fixture there.
void tst_StatusWidgets::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

// Each call builds a new fixture, so no engine state carries over between rows. The imports are
// prepended so each row needs only the component body.
QObject *tst_StatusWidgets::create(const QByteArray &qml)
{
    m_kit = std::make_unique<KitFixture>();
    return m_kit->create("import QtQuick\nimport Orvanel\n" + qml);
}

// Pins the percentage rounding and clamping. In double arithmetic 0.145 * 100 is just under 14.5,
// and 0.575 * 100 is just under 57.5, so plain rounding of the product would give 14% and 57%;
// these rows require 15% and 58%. Values above one, below zero or NaN all end at 0% or 100%.
void tst_StatusWidgets::percentage_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one eighth rounds half up") << QByteArray("0.125") << QStringLiteral("13%");
    QTest::newRow("just below a half") << QByteArray("0.124") << QStringLiteral("12%");
    QTest::newRow("one half") << QByteArray("0.5") << QStringLiteral("50%");
    QTest::newRow("binary fraction at a half") << QByteArray("0.145") << QStringLiteral("15%");
    QTest::newRow("another binary half") << QByteArray("0.575") << QStringLiteral("58%");
    QTest::newRow("tiny") << QByteArray("0.004999") << QStringLiteral("0%");
    QTest::newRow("above one") << QByteArray("1.7") << QStringLiteral("100%");
    QTest::newRow("below zero") << QByteArray("-0.2") << QStringLiteral("0%");
    QTest::newRow("not a number") << QByteArray("NaN") << QStringLiteral("0%");
    QTest::newRow("complete") << QByteArray("1") << QStringLiteral("100%");
}

// Beyond the text, each row also fixes the label's colour and font and a width of at least 40.
void tst_StatusWidgets::percentage()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QObject *root = create("OperationProgress { width: 300; value: " + value + " }");
    QVERIFY(root);
    QQuickItem *label = itemByName(root, QStringLiteral("operationProgressPercentage"));
    QVERIFY(label);
    QCOMPARE(label->property("text").toString(), text);
    QCOMPARE(colorOf(label, "color"), token("textMuted"));
    QCOMPARE(readPath(label, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    QCOMPARE(readPath(label, QStringLiteral("font.pixelSize")).toInt(), 12);
    QVERIFY(label->width() >= 40);
}

// While indeterminate, the label is hidden and the bar takes the full 300. Clearing the flag shows
// the label with the value kept from before.
void tst_StatusWidgets::indeterminateHidesPercentage()
{
    QObject *root = create("OperationProgress { width: 300; value: 0.25; indeterminate: true }");
    QVERIFY(root);
    QQuickItem *label = itemByName(root, QStringLiteral("operationProgressPercentage"));
    QQuickItem *bar = childOfClass(qobject_cast<QQuickItem *>(root), "QQuickProgressBar");
    QVERIFY(bar);
    QVERIFY(!label->isVisible());
    QCOMPARE(bar->property("indeterminate").toBool(), true);
    QCOMPARE(bar->width(), 300.0);
    root->setProperty("indeterminate", false);
    QVERIFY(label->isVisible());
    QCOMPARE(label->property("text").toString(), QStringLiteral("25%"));
    QCOMPARE(bar->property("value").toDouble(), 0.25);
    // Polled rather than checked at once, so a width that settles on a later layout pass still
    // passes. The bar gives up the label's width plus 12 more.
    QTRY_COMPARE(bar->width(), 300.0 - 12 - label->width());
}

// An empty session leaves the property unset, giving the default record and "Stopped". A record
// with no state, and a null record, both give an empty label but still the muted colour.
void tst_StatusWidgets::runtimeStatus_data()
{
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("colour");
    QTest::newRow("default record") << QByteArray() << QStringLiteral("Stopped") << QStringLiteral("textMuted");
    QTest::newRow("running") << QByteArray("session: ({ state: \"Running\" })") << QStringLiteral("Running")
                             << QStringLiteral("success");
    QTest::newRow("crashed") << QByteArray("session: ({ state: \"Crashed\" })") << QStringLiteral("Crashed")
                             << QStringLiteral("danger");
    QTest::newRow("starting") << QByteArray("session: ({ state: \"Starting\" })") << QStringLiteral("Starting")
                              << QStringLiteral("warning");
    QTest::newRow("record without state") << QByteArray("session: ({ gameId: \"igspc.a\" })") << QString()
                                          << QStringLiteral("textMuted");
    QTest::newRow("no record") << QByteArray("session: null") << QString() << QStringLiteral("textMuted");
}

// The dot is taken as the row's first child item, so it must stay first in RuntimeStatus. The dot
// and the label must always share the same colour token.
void tst_StatusWidgets::runtimeStatus()
{
    QFETCH(QByteArray, session);
    QFETCH(QString, label);
    QFETCH(QString, colour);
    QObject *root = create("RuntimeStatus { " + session + " }");
    QVERIFY(root);
    auto *row = qobject_cast<QQuickItem *>(root);
    QQuickItem *dot = row->childItems().value(0);
    QQuickItem *text = itemByName(root, QStringLiteral("runtimeStatusLabel"));
    QCOMPARE(dot->size(), QSizeF(6, 6));
    QCOMPARE(colorOf(dot, "color"), token(colour));
    QCOMPARE(text->property("text").toString(), label);
    QCOMPARE(colorOf(text, "color"), token(colour));
    // A new record recolours at once.
    QQmlProperty(root, QStringLiteral("session")).write(QVariantMap{{QStringLiteral("state"), QStringLiteral("Running")}});
    QCOMPARE(colorOf(dot, "color"), token("success"));
    QCOMPARE(text->property("text").toString(), QStringLiteral("Running"));
}

// After the locale switch, the label is read again with no new component, so it must retranslate
// in place to the Chinese form of the default "Stopped".
void tst_StatusWidgets::runtimeStatusFollowsLanguage()
{
    QObject *root = create("RuntimeStatus {}");
    QVERIFY(root);
    QQuickItem *text = itemByName(root, QStringLiteral("runtimeStatusLabel"));
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    QCOMPARE(text->property("text").toString(), QStringLiteral("已停止"));
}

// In twoCores, core.nu is listed with kind "game", so its available 3.1.0 is not offered as a core
// update. The catalogue's "current" entry for core.igspc is skipped. Only the later "available"
// 1.1.0 entry counts.
void tst_StatusWidgets::updateStatus_data()
{
    QTest::addColumn<QString>("appVersion");
    QTest::addColumn<QByteArray>("catalog");
    QTest::addColumn<QByteArray>("installed");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("hint");

    const QByteArray twoCores = R"([{"kind":"core","id":"core.igspc"},{"kind":"core","id":"core.viper"},{"kind":"game","id":"core.nu"}])";
    const QByteArray catalog = R"([{"status":"available","packageId":"core.viper","name":"Viper","packageVersion":"2.0.0"},
                                   {"status":"current","packageId":"core.igspc","name":"IGS PC","packageVersion":"1.0.0"},
                                   {"status":"available","packageId":"core.nu","name":"Nu","packageVersion":"3.1.0"},
                                   {"status":"available","packageId":"core.igspc","name":"IGS PC","packageVersion":"1.1.0"}])";
    // Hint lines follow catalogue order, not installed order: Viper comes before IGS PC. The
    // application line comes first.
    QTest::newRow("application and two cores") << QStringLiteral("0.2.0") << catalog << twoCores << true << QStringLiteral("app")
        << QStringList{QStringLiteral("Orvanel update available: 0.2.0"), QStringLiteral("Core update available: Viper 2.0.0"),
                       QStringLiteral("Core update available: IGS PC 1.1.0")};
    QTest::newRow("one core") << QString() << catalog << QByteArray(R"([{"kind":"core","id":"core.viper"}])") << true
                              << QStringLiteral("core") << QStringList{QStringLiteral("Core update available: Viper 2.0.0")};
    QTest::newRow("available but not installed") << QString() << catalog << QByteArray(R"([{"kind":"game","id":"core.viper"}])")
                                                 << false << QStringLiteral("core") << QStringList();
    // With nothing to show, kind still reads "core". It becomes "app" only when appVersion is set.
    QTest::newRow("nothing on offer") << QString() << QByteArray("[]") << QByteArray("[]") << false << QStringLiteral("core")
                                      << QStringList();
    QTest::newRow("application only") << QStringLiteral("0.1.5") << QByteArray("[]") << twoCores << true << QStringLiteral("app")
                                      << QStringList{QStringLiteral("Orvanel update available: 0.1.5")};
    // The package name is inserted verbatim, so a "%2" in it is not replaced by the version.
    QTest::newRow("placeholder in a name stays as written")
        << QString() << QByteArray(R"([{"status":"available","packageId":"c","name":"Odd %2 name","packageVersion":"1.0"}])")
        << QByteArray(R"([{"kind":"core","id":"c"}])") << true << QStringLiteral("core")
        << QStringList{QStringLiteral("Core update available: Odd %2 name 1.0")};
}

// The properties are set one at a time after creation, so the derived properties must update as
// each one arrives. The JSON text is turned into variant lists of maps, as QML would pass them.
void tst_StatusWidgets::updateStatus()
{
    QFETCH(QString, appVersion);
    QFETCH(QByteArray, catalog);
    QFETCH(QByteArray, installed);
    QFETCH(bool, visible);
    QFETCH(QString, kind);
    QFETCH(QStringList, hint);
    QObject *status = create("UpdateStatus {}");
    QVERIFY(status);
    status->setProperty("appVersion", appVersion);
    status->setProperty("catalog", QJsonDocument::fromJson(catalog).toVariant());
    status->setProperty("installed", QJsonDocument::fromJson(installed).toVariant());
    QCOMPARE(status->property("visible").toBool(), visible);
    QCOMPARE(status->property("appUpdate").toBool(), !appVersion.isEmpty());
    QCOMPARE(status->property("kind").toString(), kind);
    QCOMPARE(status->property("hint").toString(), hint.join(QLatin1Char('\n')));
    // The core count is the number of hint lines, less one for the application line. For the first
    // row, 3 lines minus 1 gives 2.
    const int cores = hint.size() - (appVersion.isEmpty() ? 0 : 1);
    QCOMPARE(status->property("coreUpdates").toList().size(), cores);
}

QTEST_MAIN(tst_StatusWidgets)
#include "tst_statuswidgets.moc"
