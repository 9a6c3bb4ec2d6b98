/*
 * Each test builds a fresh fixture holding an 800 by 500 window with a focused opener button and
 * an AppDialog, then opens the dialog and checks its look, its focus and its header layout.
 * createDialog must run first: it sets m_root and m_dialog, which openDialog, token and every
 * check use. Extra QML text is spliced into the dialog's declaration so that data rows can vary
 * it. After each row, cleanup fails the test on any unexpected warning and then destroys the
 * fixture, which also ends the scene that the raw pointers point into.
 */
#include "kitfixture.h"

#include <QTest>

// AppDialog: the frame, the header, and the focus hand-in on opening and hand-back on closing.
class tst_Dialog : public QObject
{
    Q_OBJECT
public:
    // QTest calls initMain before it constructs the application object, so this setup covers the
    // whole run.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void frame();
    void focusHandIn_data();
    void focusHandIn();
    void closingReturnsFocus_data();
    void closingReturnsFocus();
    void headerTitleStopsBeforeCloseButton_data();
    void headerTitleStopsBeforeCloseButton();

private:
    // Replaces any earlier fixture and returns the dialog, or null when the QML fails to build, so
    // callers wrap it in QVERIFY.
    QObject *createDialog(const QByteArray &dialogProperties);
    bool openDialog();
    // Reads a colour from the current fixture's Theme singleton, so it needs createDialog to have
    // run first.
    QColor token(const QString &name) { return themeColor(m_kit->singleton("Theme"), name.toLatin1()); }
    std::unique_ptr<KitFixture> m_kit;
    // These two pointers do not own anything; they dangle once cleanup resets m_kit, until the
    // next createDialog sets them again.
    QObject *m_root = nullptr;
    QObject *m_dialog = nullptr;
};

// The warnings are read before the reset because the fixture is what holds them; m_kit is null
// when no test built one.
void tst_Dialog::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

QObject *tst_Dialog::createDialog(const QByteArray &dialogProperties)
{
    m_kit = std::make_unique<KitFixture>();
    // Given "showCloseButton: true", that text lands on its own line inside AppDialog, ahead of
    // the Keep button, which is the dialog's first content child.
    m_root = m_kit->create("import QtQuick\nimport Orvanel\nAppWindow {\n    width: 800; height: 500; title: \"Dialogs\"\n"
                           "    property alias dialog: dialog\n"
                           "    AppButton { objectName: \"opener\"; text: \"Open\"; focus: true }\n"
                           "    AppDialog {\n        id: dialog\n        width: 360\n        title: \"Remove the package\"\n"
                           "        " + dialogProperties + "\n"
                           "        AppButton { objectName: \"keep\"; text: \"Keep\" }\n    }\n}");
    // The root exposes the dialog through the alias; a failed create leaves both pointers null.
    m_dialog = m_root ? m_root->property("dialog").value<QObject *>() : nullptr;
    return m_dialog;
}

bool tst_Dialog::openDialog()
{
    // The result of invokeMethod is ignored, so a failed call only shows up when the wait below
    // times out and returns false.
    QMetaObject::invokeMethod(m_dialog, "open");
    return QTest::qWaitFor([this] { return m_dialog->property("opened").toBool(); });
}

void tst_Dialog::frame()
{
    QVERIFY(createDialog({}));
    QVERIFY(openDialog());
    QCOMPARE(m_dialog->property("modal").toBool(), true);
    QCOMPARE(m_dialog->property("padding").toReal(), 22.0);
    QCOMPARE(m_dialog->property("closePolicy").toInt(), 0x10 | 0x1); // CloseOnEscape | CloseOnPressOutside
    QObject *background = m_dialog->property("background").value<QObject *>();
    QCOMPARE(colorOf(background, "color"), token("panel"));
    QCOMPARE(colorOf(background, "border.color"), token("border"));
    QCOMPARE(readPath(background, QStringLiteral("radius")).toReal(), 10.0);
    QCOMPARE(readPath(m_dialog, QStringLiteral("header.height")).toReal(), 52.0);
    QCOMPARE(readPath(m_dialog, QStringLiteral("footer.height")).toReal(), 0.0);
    // Centred in the window's overlay, title bar included.
    auto *window = qobject_cast<QQuickWindow *>(m_root);
    // Centring 360 wide in 800 gives (800 - 360) / 2 = 220.
    QCOMPARE(m_dialog->property("x").toReal(), (800 - 360) / 2.0);
    // The dialog's parent is the window overlay, which spans the whole window.
    QCOMPARE(m_dialog->property("parent").value<QQuickItem *>()->size(), QSizeF(window->size()));
    QQuickItem *dimmer = childOfClass(window->contentItem(), "QQuickOverlay");
    QVERIFY(dimmer);
    bool foundBackdrop = false;
    // The results are ORed together, so one overlay child that is 800 by 500 and black with alpha
    // 0x88 is enough to pass.
    for (QQuickItem *child : dimmer->childItems())
        foundBackdrop |= child->size() == QSizeF(800, 500) && colorOf(child, "color") == QColor(0, 0, 0, 0x88);
    QVERIFY(foundBackdrop);
    // A scheme change recolours the open dialog in place.
    m_kit->settings().setTheme(QStringLiteral("Graphite"));
    QCOMPARE(colorOf(background, "color"), QColor("#1D293A"));
    QVERIFY(m_dialog->property("visible").toBool());
}

void tst_Dialog::focusHandIn_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<bool>("navigation");
    // The navigation column picks keyboard or mouse mode, and frameShown is the expected
    // keyboardFocusVisible of the item that gets focus.
    QTest::addColumn<QString>("target"); // "" = the close button
    QTest::addColumn<bool>("frameShown");
    QTest::newRow("keyboard, initial item") << QByteArray("initialFocusItem: keepButton") << true << QStringLiteral("keep") << true;
    QTest::newRow("mouse, initial item") << QByteArray("initialFocusItem: keepButton") << false << QStringLiteral("keep") << false;
    QTest::newRow("keyboard, close button") << QByteArray() << true << QString() << true;
    QTest::newRow("mouse, close button") << QByteArray() << false << QString() << false;
}

void tst_Dialog::focusHandIn()
{
    QFETCH(QByteArray, properties);
    QFETCH(bool, navigation);
    QFETCH(QString, target);
    QFETCH(bool, frameShown);
    // keepButton is bound to the first content child once the dialog is complete; rows with
    // properties then point initialFocusItem at it.
    QVERIFY(createDialog("property Item keepButton: null; Component.onCompleted: keepButton = contentItem.children[0]; "
                         + properties));
    // The initial item is also set from C++ by object name, so it is the Keep button whatever the
    // binding gives.
    if (!properties.isEmpty())
        m_dialog->setProperty("initialFocusItem", QVariant::fromValue(itemByName(m_dialog, QStringLiteral("keep"))));
    // Set before openDialog so that the mode is already in effect when focus is handed in.
    m_kit->setKeyboardNavigation(navigation);
    QVERIFY(openDialog());
    // With no target, the dialog's own default initialFocusItem is expected, and the next check
    // proves that it is the close button.
    QQuickItem *expected = target.isEmpty() ? m_dialog->property("initialFocusItem").value<QQuickItem *>()
                                            : itemByName(m_dialog, target);
    if (target.isEmpty())
        QCOMPARE(expected->property("iconName").toString(), QStringLiteral("close"));
    // QTRY is used because active focus can arrive after opened turns true.
    QTRY_VERIFY(expected->hasActiveFocus());
    QCOMPARE(expected->property("keyboardFocusVisible").toBool(), frameShown);
}

void tst_Dialog::closingReturnsFocus_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("disableOpener");
    QTest::addColumn<bool>("returns");
    QTest::newRow("escape") << QStringLiteral("escape") << false << true;
    QTest::newRow("press outside") << QStringLiteral("outside") << false << true;
    QTest::newRow("close button") << QStringLiteral("button") << false << true;
    QTest::newRow("opener disabled meanwhile") << QStringLiteral("escape") << true << false;
}

void tst_Dialog::closingReturnsFocus()
{
    QFETCH(QString, how);
    QFETCH(bool, disableOpener);
    QFETCH(bool, returns);
    QVERIFY(createDialog({}));
    auto *window = qobject_cast<QQuickWindow *>(m_root);
    QQuickItem *opener = itemByName(window->contentItem(), QStringLiteral("opener"));
    m_kit->setKeyboardNavigation(true);
    // Tab focus in keyboard mode gives the opener the focus that the dialog records as
    // returnFocusItem.
    opener->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(openDialog());
    QCOMPARE(m_dialog->property("returnFocusItem").value<QQuickItem *>(), opener);
    QTRY_VERIFY(!opener->hasActiveFocus());
    // Without initialFocusItem in the properties, this is the close button, which lets Space close
    // the dialog below.
    QTRY_VERIFY(m_dialog->property("initialFocusItem").value<QQuickItem *>()->hasActiveFocus());
    if (disableOpener)
        opener->setEnabled(false);
    if (how == QLatin1String("escape")) {
        QTest::keyClick(window, Qt::Key_Escape);
    } else if (how == QLatin1String("outside")) {
        // The point (20, 480) lies left of the dialog, which spans x 220 to 580.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 480));
        m_kit->setKeyboardNavigation(true);
    } else {
        QTest::keyClick(window, Qt::Key_Space); // the focused close button
    }
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // The opener gets focus back only while it is still enabled.
    QCOMPARE(opener->hasActiveFocus(), returns);
    // The focus frame is not checked for the outside row, whose close came from a mouse click.
    if (returns && how != QLatin1String("outside"))
        QCOMPARE(opener->property("keyboardFocusVisible").toBool(), true);
}

void tst_Dialog::headerTitleStopsBeforeCloseButton_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("with close button") << true;
    QTest::newRow("without close button") << false;
}

void tst_Dialog::headerTitleStopsBeforeCloseButton()
{
    QFETCH(bool, closeButton);
    QVERIFY(createDialog(QByteArray("showCloseButton: ") + (closeButton ? "true" : "false")));
    // The long title forces the header text to be cut short, which is checked below.
    m_dialog->setProperty("title", QStringLiteral("A title far too long to fit into the header of this small dialog"));
    QVERIFY(openDialog());
    auto *header = m_dialog->property("header").value<QQuickItem *>();
    QQuickItem *title = childOfClass(header, "QQuickText");
    QQuickItem *close = childOfClass(header, "QQuickToolButton");
    QVERIFY(title && close);
    QCOMPARE(close->isVisible(), closeButton);
    // The close button ends 12 from the header's right edge, and the title starts at 22, which
    // equals the dialog's padding.
    QCOMPARE(close->x() + close->width(), header->width() - 12);
    QCOMPARE(title->x(), 22.0);
    // This holds in both rows, so the title stops before the close button's slot even when the
    // button is hidden.
    QCOMPARE(title->x() + title->width(), close->x() - 12);
    QVERIFY(title->property("truncated").toBool());
    QCOMPARE(readPath(title, QStringLiteral("font.pixelSize")).toInt(), 18);
    QCOMPARE(close->property("tooltip").toString(), QStringLiteral("Close"));
}

// QTEST_MAIN creates the application and runs the slots, calling initMain first.
QTEST_MAIN(tst_Dialog)
#include "tst_dialog.moc"
