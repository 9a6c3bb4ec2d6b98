/*
 * Checks the Theme singleton from QML through a KitFixture. Each slot builds its own kit, reads
 * Theme properties through singleton(), and switches schemes with settings().setTheme, where
 * "Graphite" is dark and "Silver fox" is light. Colours are compared against fixed tables in both
 * schemes. An unknown, empty or differently cased scheme name falls back to light, and metrics are
 * ints that do not change between schemes. A live window keeps its objects and edits through a
 * switch. cleanup() fails any slot whose kit logged an unexpected QML warning.
 */
#include "kitfixture.h"

#include <QSignalSpy>
#include <QTest>

// The Theme singleton: both colour schemes, the metrics, statusColor, and a scheme switch that
// recolours an open window in place.
class tst_Theme : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void colours_data();
    void colours();
    void unknownSchemeReadsAsLight_data();
    void unknownSchemeReadsAsLight();
    void metrics_data();
    void metrics();
    void statusColor_data();
    void statusColor();
    void loadsWithoutContextObjects();
    void schemeSwitchRecoloursOpenWindow();
    void keyboardNavigationMirrorsNavigationFocus();

private:
    std::unique_ptr<KitFixture> m_kit;
};

void tst_Theme::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

void tst_Theme::colours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("light");
    QTest::addColumn<QString>("dark");

    // Each row gives a property name, its light value and its dark value. A few roles, such as
    // quitButton and dangerHover, are the same in both schemes.
    const char *table[][3] = {
        {"window", "#F5F6FA", "#141B27"},        {"sidebar", "#E9EDF5", "#192231"},
        {"panel", "#FFFFFF", "#1D293A"},         {"panelRaised", "#EEF2F8", "#253348"},
        {"hover", "#E3ECF4", "#2B3D53"},         {"selection", "#DDF0F8", "#244357"},
        {"border", "#CDD6E3", "#3B4C63"},        {"borderSubtle", "#E0E5EE", "#2E3D51"},
        {"text", "#29364E", "#E8EEF7"},          {"textMuted", "#606C83", "#B0BCD0"},
        {"textFaint", "#6B778D", "#91A1BA"},     {"accent", "#287EAA", "#81C7E8"},
        {"accentHover", "#246E96", "#A4DDF3"},   {"accentMuted", "#1F6386", "#387B9B"},
        {"quitButton", "#29364E", "#29364E"},    {"quitButtonHover", "#3B4C63", "#3B4C63"},
        {"quitButtonText", "#FFFFFF", "#FFFFFF"}, {"primaryText", "#FFFFFF", "#152B3C"},
        {"titleButtonHover", "#DCE7F1", "#26394B"}, {"titleButtonPressed", "#C9DCEB", "#324B62"},
        {"gold", "#97773D", "#D6B87E"},          {"success", "#24734F", "#81D5A7"},
        {"updateCore", "#B86520", "#F2AD69"},    {"warning", "#886326", "#E7C378"},
        {"danger", "#B74D64", "#F09AAA"},        {"dangerBackground", "#FAEAF0", "#442D3A"},
        {"dangerHover", "#DF2A3D", "#DF2A3D"},   {"dangerPressed", "#B81E32", "#B81E32"},
        {"dangerOnFill", "#FFFFFF", "#FFFFFF"},  {"hero", "#DCEAF3", "#253D53"},
        {"heroSecondary", "#E7E7F3", "#333954"},
    };
    for (const auto &row : table)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
                              << QString::fromLatin1(row[2]);
}

void tst_Theme::colours()
{
    QFETCH(QString, name);
    QFETCH(QString, light);
    QFETCH(QString, dark);

    m_kit = std::make_unique<KitFixture>();
    QObject *theme = m_kit->singleton("Theme");
    QVERIFY(theme);
    // QObject::property takes a const char * name, hence the Latin-1 copy.
    const QByteArray property = name.toLatin1();

    // A new kit starts in the light scheme, so the first reading is light before any setTheme
    // call.
    QCOMPARE(theme->property("dark").toBool(), false);
    QCOMPARE(themeColor(theme, property), QColor(light));
    m_kit->settings().setTheme(QStringLiteral("Graphite"));
    QCOMPARE(theme->property("dark").toBool(), true);
    QCOMPARE(themeColor(theme, property), QColor(dark));
    // Switching back proves the light values return, not only that dark was applied once.
    m_kit->settings().setTheme(QStringLiteral("Silver fox"));
    QCOMPARE(themeColor(theme, property), QColor(light));
}

void tst_Theme::unknownSchemeReadsAsLight_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << QString();
    // Matching the scheme name is case-sensitive, so "graphite" is expected to read as light.
    QTest::newRow("other letter case") << QStringLiteral("graphite");
    QTest::newRow("unknown name") << QStringLiteral("Midnight");
}

void tst_Theme::unknownSchemeReadsAsLight()
{
    QFETCH(QString, stored);
    m_kit = std::make_unique<KitFixture>();
    // The kit is put in the dark scheme first, so the check shows a move from dark to an unknown
    // name falls back to light.
    m_kit->settings().setTheme(QStringLiteral("Graphite"));
    QObject *theme = m_kit->singleton("Theme");
    m_kit->settings().setTheme(stored);
    QCOMPARE(theme->property("dark").toBool(), false);
    QCOMPARE(themeColor(theme, "window"), QColor("#F5F6FA"));
}

void tst_Theme::metrics_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::newRow("sidebarWidth") << QStringLiteral("sidebarWidth") << 174;
    QTest::newRow("topBarHeight") << QStringLiteral("topBarHeight") << 48;
    QTest::newRow("pageMargin") << QStringLiteral("pageMargin") << 26;
    QTest::newRow("actionColumnWidth") << QStringLiteral("actionColumnWidth") << 46;
    QTest::newRow("actionButtonWidth") << QStringLiteral("actionButtonWidth") << 40;
    QTest::newRow("actionColumnSpacing") << QStringLiteral("actionColumnSpacing") << 6;
    QTest::newRow("actionRightMargin") << QStringLiteral("actionRightMargin") << 3;
    QTest::newRow("radius") << QStringLiteral("radius") << 10;
}

void tst_Theme::metrics()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    m_kit = std::make_unique<KitFixture>();
    QObject *theme = m_kit->singleton("Theme");
    const QVariant read = theme->property(name.toLatin1());
    // The metric must be an int in QML, not a real, so bindings that use it get whole pixels.
    QCOMPARE(read.metaType(), QMetaType::fromType<int>());
    QCOMPARE(read.toInt(), value);
    // Metrics are the same in both schemes.
    m_kit->settings().setTheme(QStringLiteral("Graphite"));
    QCOMPARE(theme->property(name.toLatin1()).toInt(), value);
}

void tst_Theme::statusColor_data()
{
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QString>("colour");
    QTest::newRow("Running") << QVariant(QStringLiteral("Running")) << QStringLiteral("success");
    QTest::newRow("Starting") << QVariant(QStringLiteral("Starting")) << QStringLiteral("warning");
    QTest::newRow("Stopping") << QVariant(QStringLiteral("Stopping")) << QStringLiteral("warning");
    QTest::newRow("Missing") << QVariant(QStringLiteral("Missing")) << QStringLiteral("danger");
    QTest::newRow("Crashed") << QVariant(QStringLiteral("Crashed")) << QStringLiteral("danger");
    QTest::newRow("Stopped") << QVariant(QStringLiteral("Stopped")) << QStringLiteral("textMuted");
    // The status match is case-sensitive: "running" falls through to textMuted like any unknown
    // state. The same holds for an empty string and for an invalid QVariant.
    QTest::newRow("lower-case running") << QVariant(QStringLiteral("running")) << QStringLiteral("textMuted");
    QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("textMuted");
    QTest::newRow("missing state") << QVariant() << QStringLiteral("textMuted");
}

void tst_Theme::statusColor()
{
    QFETCH(QVariant, status);
    QFETCH(QString, colour);
    m_kit = std::make_unique<KitFixture>();
    QObject *theme = m_kit->singleton("Theme");
    // The expected colour is read from Theme after each switch, so the mapping is checked against
    // the current scheme's palette in both schemes.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        m_kit->settings().setTheme(scheme);
        QVariant result;
        QVERIFY(QMetaObject::invokeMethod(theme, "statusColor", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, status)));
        QCOMPARE(result.value<QColor>(), themeColor(theme, colour.toLatin1()));
    }
}

void tst_Theme::loadsWithoutContextObjects()
{
    // The program loads its main window before the settings model and the translation
    // manager exist: the kit must work, in the light scheme, without a warning.
    m_kit = std::make_unique<KitFixture>(KitFixture::WithoutContextObjects);
    QObject *root = m_kit->create(R"(
        import QtQuick
        import Orvanel
        Item {
            width: 300; height: 200
            property color windowColour: Theme.window
            property string label: I18n.option("system")
            AppButton { objectName: "button"; text: "OK" }
            AppComboBox { objectName: "combo"; y: 50; model: ["system", "english"] }
        }
    )");
    QVERIFY(root);
    QCOMPARE(root->property("windowColour").value<QColor>(), QColor("#F5F6FA"));
    QCOMPARE(root->property("label").toString(), QStringLiteral("Follow system"));
    QCOMPARE(readPath(findByName(root, QStringLiteral("combo")), QStringLiteral("displayText")).toString(),
             QStringLiteral("Follow system"));
}

void tst_Theme::schemeSwitchRecoloursOpenWindow()
{
    m_kit = std::make_unique<KitFixture>();
    // The "created" counter goes up once per construction of the button. If it is still 1 after
    // the switch, the scheme change recoloured the button instead of rebuilding it.
    QObject *root = m_kit->create(R"(
        import QtQuick
        import Orvanel
        AppWindow {
            id: win
            width: 400; height: 300
            title: "Scheme"
            property int created: 0
            AppButton { objectName: "button"; text: "Keep me"; Component.onCompleted: win.created++ }
            AppTextField { objectName: "field"; y: 50; text: "edit in progress" }
        }
    )");
    QVERIFY(root);
    auto *window = qobject_cast<QQuickWindow *>(root);
    QObject *button = findByName(root, QStringLiteral("button"));
    QObject *field = findByName(root, QStringLiteral("field"));
    QVERIFY(button && field);
    QObject *background = readPath(button, QStringLiteral("background")).value<QObject *>();
    QCOMPARE(colorOf(background, "color"), QColor("#FFFFFF"));
    QCOMPARE(window->color(), QColor("#F5F6FA"));
    // The field is edited before the switch, so the comparison after it shows the edit survives.
    field->setProperty("text", QStringLiteral("edited"));

    m_kit->settings().setTheme(QStringLiteral("Graphite"));

    // Same objects, new colours, edits kept.
    QCOMPARE(findByName(root, QStringLiteral("button")), button);
    QCOMPARE(readPath(button, QStringLiteral("background")).value<QObject *>(), background);
    QCOMPARE(colorOf(background, "color"), QColor("#1D293A"));
    QCOMPARE(colorOf(button, "ink"), QColor("#E8EEF7"));
    QCOMPARE(window->color(), QColor("#141B27"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("edited"));
    // The dark title bar takes the dark sidebar colour, #192231.
    QCOMPARE(colorOf(itemByName(root, QStringLiteral("windowTitleBar")), "color"), QColor("#192231"));
    QCOMPARE(root->property("created").toInt(), 1);
}

void tst_Theme::keyboardNavigationMirrorsNavigationFocus()
{
    m_kit = std::make_unique<KitFixture>();
    QObject *theme = m_kit->singleton("Theme");
    // Exactly two notifications are expected, one for each change of the navigation state.
    QSignalSpy changes(theme, SIGNAL(keyboardNavigationChanged()));
    QCOMPARE(theme->property("keyboardNavigation").toBool(), false);
    m_kit->setKeyboardNavigation(true);
    QCOMPARE(theme->property("keyboardNavigation").toBool(), true);
    m_kit->setKeyboardNavigation(false);
    QCOMPARE(theme->property("keyboardNavigation").toBool(), false);
    QCOMPARE(changes.count(), 2);
}

QTEST_MAIN(tst_Theme)
#include "tst_theme.moc"
