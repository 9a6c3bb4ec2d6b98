/*
 * Checks the I18n singleton's run-time functions t, option, value and gpuError against fixed
 * English and Simplified Chinese results. It also checks that the Chinese catalogue loads from
 * resources, and that list delegates and combo rows relabel in place when the locale switches.
 * Each data-driven row compiles a small QtObject whose result property binds to one expression,
 * flips the fixture's translations between en and zh_CN, and rereads the property after each
 * switch. The in-place tests keep the delegate object and a creation counter from before the
 * switch and require the same object afterwards. cleanup fails a test on any warning the fixture
 * reports, then drops the fixture so each test builds its own.
 */
#include "kitfixture.h"

#include <QTest>

// The I18n singleton and the translation catalogue: the run-time translation functions in both
// languages, and bindings that follow a language switch in place.
class tst_I18n : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls a static initMain before it builds the application object, so
    // initKitTestMain runs ahead of it.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void bindingsFollowLanguage_data();
    void bindingsFollowLanguage();
    void catalogueIsEmbedded();
    void delegateRetranslatedInPlace();
    void comboRowsRetranslatedInPlace();

private:
    // Built by the tests that need QML and reset in cleanup; catalogueIsEmbedded never makes one,
    // so for it the warning check is skipped.
    std::unique_ptr<KitFixture> m_kit;
};

void tst_I18n::cleanup()
{
    // Warnings are read before the reset because they are held by the fixture itself.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

// Each row pairs a QML expression with the text it must give under en and under zh_CN; equal
// columns mean the result must not change with the language.
void tst_I18n::bindingsFollowLanguage_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    // Builds one named row, turning the UTF-8 expression into the QString that the test splices
    // into QML source.
    const auto row = [](const char *name, const char *expression, const QString &english, const QString &chinese) {
        QTest::newRow(name) << QString::fromUtf8(expression) << english << chinese;
    };
    // t
    row("t of undefined", "I18n.t(undefined)", QString(), QString());
    // Null, like undefined, gives an empty string in both languages, while the number 0 on the
    // next row must still give "0".
    row("t of null", "I18n.t(null)", QString(), QString());
    row("t of the number 0", "I18n.t(0)", QStringLiteral("0"), QStringLiteral("0"));
    row("t of a session state", "I18n.t(\"Running\")", QStringLiteral("Running"), QStringLiteral("运行中"));
    // Text missing from the catalogue comes back unchanged in Chinese too.
    row("t without translation", "I18n.t(\"Not in the catalogue\")", QStringLiteral("Not in the catalogue"),
        QStringLiteral("Not in the catalogue"));
    // option: fixed labels first, never translated
    row("option Graphite", "I18n.option(\"Graphite\")", QStringLiteral("orvanel - dark"), QStringLiteral("orvanel - dark"));
    row("option Silver fox", "I18n.option(\"Silver fox\")", QStringLiteral("orvanel - light"),
        QStringLiteral("orvanel - light"));
    // Language names keep their own script whichever language is current.
    row("option english", "I18n.option(\"english\")", QStringLiteral("English"), QStringLiteral("English"));
    row("option chinese-simplified", "I18n.option(\"chinese-simplified\")", QStringLiteral("简体中文"),
        QStringLiteral("简体中文"));
    // Unlike the rows above it, system's label changes with the language.
    row("option system", "I18n.option(\"system\")", QStringLiteral("Follow system"), QStringLiteral("跟随系统"));
    // option: the label table, labels translated
    row("option auto", "I18n.option(\"auto\")", QStringLiteral("Automatic"), QStringLiteral("自动"));
    // auto and automatic both map to the same label.
    row("option automatic", "I18n.option(\"automatic\")", QStringLiteral("Automatic"), QStringLiteral("自动"));
    row("option ask", "I18n.option(\"ask\")", QStringLiteral("Ask every time"), QStringLiteral("每次询问"));
    row("option quit", "I18n.option(\"quit\")", QStringLiteral("Quit Orvanel"), QStringLiteral("退出 Orvanel"));
    row("option integer-when-possible", "I18n.option(\"integer-when-possible\")",
        QStringLiteral("Integer scaling when possible"), QStringLiteral("尽可能使用整数倍缩放"));
    row("option safe", "I18n.option(\"safe\")", QStringLiteral("Stable"), QStringLiteral("稳定优先"));
    row("option gun", "I18n.option(\"gun\")", QStringLiteral("Light gun"), QStringLiteral("光枪"));
    // Graphics API names read the same in both languages.
    row("option vulkan", "I18n.option(\"vulkan\")", QStringLiteral("Vulkan"), QStringLiteral("Vulkan"));
    row("option direct3d11", "I18n.option(\"direct3d11\")", QStringLiteral("Direct3D 11"), QStringLiteral("Direct3D 11"));
    // option: anything else goes through t unchanged, letter case included
    row("option capitalised Vulkan", "I18n.option(\"Vulkan\")", QStringLiteral("Vulkan"), QStringLiteral("Vulkan"));
    // Off is not an option key, but t still finds it in the catalogue and translates it.
    row("option of an English label", "I18n.option(\"Off\")", QStringLiteral("Off"), QStringLiteral("关"));
    // Auto differs from the key auto only in letter case, so it is not mapped and stays Auto in
    // both languages.
    row("option capitalised Auto", "I18n.option(\"Auto\")", QStringLiteral("Auto"), QStringLiteral("Auto"));
    row("option of undefined", "I18n.option(undefined)", QString(), QString());
    // value
    row("value true", "I18n.value(true)", QStringLiteral("On"), QStringLiteral("开"));
    row("value false", "I18n.value(false)", QStringLiteral("Off"), QStringLiteral("关"));
    row("value of the text true", "I18n.value(\"true\")", QStringLiteral("true"), QStringLiteral("true"));
    // A string that is an option key gets that option's label.
    row("value of an option", "I18n.value(\"system\")", QStringLiteral("Follow system"), QStringLiteral("跟随系统"));
    row("value of a number", "I18n.value(5)", QStringLiteral("5"), QStringLiteral("5"));
    // gpuError
    row("gpuError no-devices", "I18n.gpuError(\"no-devices\")",
        QStringLiteral("The graphics driver did not expose any Vulkan devices."),
        QStringLiteral("显卡驱动未提供任何 Vulkan 设备。"));
    row("gpuError name-ambiguous", "I18n.gpuError(\"name-ambiguous\")",
        QStringLiteral("The requested graphics device name matches multiple GPUs."),
        QStringLiteral("指定名称匹配多张显卡，请使用更准确的名称。"));
    row("gpuError api-error", "I18n.gpuError(\"api-error\")",
        QStringLiteral("The Vulkan graphics driver failed to initialize. Check the driver installation."),
        QStringLiteral("Vulkan 显卡驱动初始化失败，请检查驱动安装。"));
    row("gpuError empty code", "I18n.gpuError(\"\")", QStringLiteral("GPU initialization failed."),
        QStringLiteral("显卡初始化失败。"));
    // toString exists on every JavaScript object's prototype; this row requires it to count as an
    // unknown code all the same.
    row("gpuError unknown code", "I18n.gpuError(\"toString\")", QStringLiteral("GPU initialization failed."),
        QStringLiteral("显卡初始化失败。"));
    row("gpuError without code", "I18n.gpuError()", QStringLiteral("GPU initialization failed."),
        QStringLiteral("显卡初始化失败。"));
}

// The result is read through a live binding, so after each setLocale the property must already
// hold the new language's text.
void tst_I18n::bindingsFollowLanguage()
{
    QFETCH(QString, expression);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    m_kit = std::make_unique<KitFixture>();
    // The expression is spliced straight into the QML source as the initial binding of result.
    QObject *root = m_kit->create("import QtQml\nimport Orvanel\nQtObject { property string result: "
                                  + expression.toUtf8() + " }");
    QVERIFY(root);
    // Without the engine's re-translation: run-time texts must follow the revision alone.
    QObject::disconnect(&m_kit->translations(), nullptr, &m_kit->engine(), nullptr);
    QCOMPARE(root->property("result").toString(), english);
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    QCOMPARE(root->property("result").toString(), chinese);
    // Switching back to en shows the binding follows every change, not only the first.
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("en")));
    QCOMPARE(root->property("result").toString(), english);
}

// Uses a plain QTranslator and no fixture, loading the compiled catalogue from a Qt resource path,
// so it must be built into the binary.
void tst_I18n::catalogueIsEmbedded()
{
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    QCOMPARE(catalogue.language(), QStringLiteral("zh_CN"));
    QCOMPARE(catalogue.translate("Orvanel", "Orvanel Emulator"), QStringLiteral("Orvanel 模拟器"));
    // The %1 and %2 placeholders must survive translation so arg() can still fill them.
    QCOMPARE(catalogue.translate("Orvanel", "Core update available: %1 %2"), QStringLiteral("核心有可用更新：%1 %2"));
}

// Each of the two delegates adds one to created in Component.onCompleted, so an unchanged count
// after the switch shows that no delegate was rebuilt.
void tst_I18n::delegateRetranslatedInPlace()
{
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create(R"(
        import QtQuick
        import Orvanel
        ListView {
            id: list
            width: 200; height: 200
            property int created: 0
            model: ["Running", "Stopped"]
            delegate: Text {
                required property string modelData
                required property int index
                objectName: "row" + index
                text: I18n.t(modelData)
                Component.onCompleted: list.created++
            }
        }
    )");
    QVERIFY(root);
    QObject *first = findByName(root, QStringLiteral("row0"));
    QVERIFY(first);
    QCOMPARE(first->property("text").toString(), QStringLiteral("Running"));
    const int created = root->property("created").toInt();

    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));

    // The same pointer for row0 shows that the text changed on the existing delegate object.
    QCOMPARE(findByName(root, QStringLiteral("row0")), first);
    QCOMPARE(first->property("text").toString(), QStringLiteral("运行中"));
    QCOMPARE(findByName(root, QStringLiteral("row1"))->property("text").toString(), QStringLiteral("已停止"));
    QCOMPARE(root->property("created").toInt(), created);
}

// Opens the combo's popup and finds its first option row, then requires that row and the closed
// display text to relabel on the switch while the popup stays open.
void tst_I18n::comboRowsRetranslatedInPlace()
{
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create(R"(
        import QtQuick
        import Orvanel
        Item {
            width: 300; height: 300
            AppComboBox { objectName: "language"; model: ["system", "english", "chinese-simplified"] }
        }
    )");
    QVERIFY(root);
    QObject *combo = findByName(root, QStringLiteral("language"));
    QObject *popup = readPath(combo, QStringLiteral("popup")).value<QObject *>();
    QMetaObject::invokeMethod(popup, "open");
    QTRY_VERIFY(popup->property("opened").toBool());
    // Popup rows may be parented outside the root item, so the search tries the root's parent
    // first and then the window's whole content item.
    QObject *row = findByName(root->property("parent").value<QObject *>(), QStringLiteral("language:option:0"));
    if (!row)
        row = findByName(m_kit->window()->contentItem(), QStringLiteral("language:option:0"));
    QVERIFY(row);
    QCOMPARE(row->property("text").toString(), QStringLiteral("Follow system"));
    QCOMPARE(combo->property("displayText").toString(), QStringLiteral("Follow system"));

    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));

    QCOMPARE(findByName(m_kit->window()->contentItem(), QStringLiteral("language:option:0")), row);
    QCOMPARE(row->property("text").toString(), QStringLiteral("跟随系统"));
    QCOMPARE(combo->property("displayText").toString(), QStringLiteral("跟随系统"));
    QCOMPARE(findByName(m_kit->window()->contentItem(), QStringLiteral("language:option:2"))->property("text").toString(),
             QStringLiteral("简体中文"));
    QVERIFY(popup->property("visible").toBool());
}

QTEST_MAIN(tst_I18n)
#include "tst_i18n.moc"
