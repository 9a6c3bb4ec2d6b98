/*
 * Checks the about dialog in a fresh AppWindow for each test. load() builds the window at a given
 * size through a KitFixture and reaches the dialog through an alias. open() calls the dialog's
 * open method and waits for it to report opened. cleanup() fails the test if the fixture collected
 * any warning. The version checked later is set in initTestCase, which runs before any test. Every
 * test calls load() first, so m_kit is set whenever cleanup() runs.
 */
#include "kitfixture.h"

#include <QTest>
#include <QtQuickTest/quicktest.h>

// The about dialog: its size in small windows, scrolling back to the top on every opening,
// the version line, the artwork's tool tip and plain-text credits, and its credits through a
// language switch and a resize in the same turn.
class tst_AboutDialog : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application, so the kit's setup runs while no
    // application exists yet.
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void cleanup();
    void size_data();
    void size();
    void reopensAtTheTop();
    void versionAndCredits();
    void artworkToolTip();
    void languageSwitchThenResize_data();
    void languageSwitchThenResize();

private:
    QObject *load(QSize windowSize);
    bool open();
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_dialog = nullptr;
};

void tst_AboutDialog::initTestCase()
{
    // versionAndCredits expects exactly this version in the dialog's version line.
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.4"));
}

void tst_AboutDialog::cleanup()
{
    // The warnings are read before the reset and checked after it, because a failing QVERIFY2
    // returns at once and the fixture must be torn down either way.
    const QString warnings = m_kit->unexpectedWarnings();
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QObject *tst_AboutDialog::load(QSize windowSize)
{
    m_kit = std::make_unique<KitFixture>();
    // The window's size comes from the argument, so QSize(600, 1200) gives "width: 600; height:
    // 1200". The alias exposes the dialog to the test.
    QObject *window = m_kit->create("import QtQuick\nimport Orvanel\nAppWindow {\n"
                                    "    width: " + QByteArray::number(windowSize.width())
                                    + "; height: " + QByteArray::number(windowSize.height()) + "\n"
                                    "    property alias about: about\n"
                                    "    AboutDialog { id: about }\n}");
    // If creation fails, m_dialog stays null, and QVERIFY(load(...)) fails the test before
    // anything uses a null dialog.
    m_dialog = window ? window->property("about").value<QObject *>() : nullptr;
    return m_dialog;
}

bool tst_AboutDialog::open()
{
    QMetaObject::invokeMethod(m_dialog, "open");
    // Returns false if opened, which becomes true after the opening transition, is not true within
    // qWaitFor's default timeout.
    return QTest::qWaitFor([this] { return m_dialog->property("opened").toBool(); });
}

void tst_AboutDialog::size_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("scrolls");
    // The expected width is 640 when the window has room. The 600-wide window gives 560, which
    // keeps the same 40 margin that the short row's height keeps.
    QTest::newRow("wide and tall") << QSize(1360, 1200) << 640 << false;
    QTest::newRow("narrow") << QSize(600, 1200) << 560 << false;
    QTest::newRow("short") << QSize(1360, 420) << 640 << true;
}

void tst_AboutDialog::size()
{
    QFETCH(QSize, window);
    QFETCH(int, width);
    QFETCH(bool, scrolls);
    QVERIFY(load(window));
    QVERIFY(open());
    QCOMPARE(m_dialog->property("width").toInt(), width);
    auto *scroll = m_dialog->property("contentItem").value<QQuickItem *>();
    const qreal content = scroll->property("contentHeight").toReal();
    // The natural height is the scroll content's height plus a fixed 96 (52 + 22 + 22) around it.
    const qreal natural = content + 52 + 22 + 22;
    const qreal height = m_dialog->property("height").toReal();
    // When the content scrolls, the height is capped at the window's height less 40: 420 − 40 =
    // 380 for the short row. Otherwise the dialog takes its natural height.
    QCOMPARE(height, scrolls ? window.height() - 40.0 : natural);
    // Clear of the window's edges by 20 at the top and the bottom when it scrolls.
    if (scrolls)
        QCOMPARE(m_dialog->property("y").toReal(), 20.0);
    // The bar (policy "as needed") shows a handle only while the content is taller than the view.
    QObject *bar = findByName(m_dialog->property("contentItem").value<QObject *>(), QStringLiteral("aboutScrollBar"));
    QCOMPARE(bar->property("policy").toInt(), 0); // ScrollBar.AsNeeded
    // Retried because the bar's size follows the layout. size is the visible fraction of the
    // content, so it drops below 1 only when part of the content is hidden.
    QTRY_COMPARE(bar->property("size").toReal() < 1.0, scrolls);
    // The content is exactly as wide as the view, so nothing scrolls sideways.
    QCOMPARE(scroll->property("contentWidth").toReal(), scroll->width());
}

void tst_AboutDialog::reopensAtTheTop()
{
    // The short window makes the content taller than the view, so contentY 120 is a real scroll.
    QVERIFY(load(QSize(1360, 420)));
    QVERIFY(open());
    auto *scroll = m_dialog->property("contentItem").value<QQuickItem *>();
    scroll->setProperty("contentY", 120);
    QMetaObject::invokeMethod(m_dialog, "close");
    // Waits for visible to drop, which comes after the closing transition, before opening again.
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    QVERIFY(open());
    // Opening resets the scroll position; without that reset the view would still be at 120.
    QCOMPARE(scroll->property("contentY").toReal(), 0.0);
}

void tst_AboutDialog::versionAndCredits()
{
    QVERIFY(load(QSize(1360, 900)));
    QVERIFY(open());
    QCOMPARE(m_dialog->property("title").toString(), QStringLiteral("About Orvanel"));
    QObject *content = m_dialog->property("contentItem").value<QObject *>();
    QVERIFY(itemByName(content, QStringLiteral("aboutVersion"))->property("text").toString()
                .startsWith(QStringLiteral("Version 0.1.4 · Author: ")));
    // Everything that names people is plain text: markup in a translation shows as typed.
    int credits = 0;
    int entries = 0;
    // std::function lets the lambda call itself for each child, so it walks the whole item tree
    // under the content item.
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (item->objectName() == QLatin1String("aboutCredit"))
            ++credits;
        if (item->objectName() == QLatin1String("aboutThanksEntry"))
            ++entries;
        // Only items named about* that have a textFormat property are checked; layouts and other
        // items without it are passed over.
        if (item->objectName().startsWith(QLatin1String("about")) && item->property("textFormat").isValid())
            QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(qobject_cast<QQuickItem *>(content));
    // The dialog has two credit lines and five thanks entries.
    QCOMPARE(credits, 2);
    QCOMPARE(entries, 5);
    QVERIFY(itemByName(content, QStringLiteral("aboutThanks:IGS Core")));
    QVERIFY(itemByName(content, QStringLiteral("aboutThanks:Viper Core")));
}

void tst_AboutDialog::artworkToolTip()
{
    QVERIFY(load(QSize(1360, 900)));
    QVERIFY(open());
    QQuickItem *artwork = itemByName(m_dialog->property("contentItem").value<QObject *>(), QStringLiteral("aboutArtwork"));
    QTRY_COMPARE(artwork->property("status").toInt(), 1); // Ready
    // The artwork is shown at 128×128 but decoded at 256×256, twice its displayed size.
    QCOMPARE(artwork->size(), QSizeF(128, 128));
    QCOMPARE(artwork->property("sourceSize").toSize(), QSize(256, 256));
    const QString hint = readPath(artwork, QStringLiteral("ToolTip.text")).toString();
    // The hint has exactly two lines, and the second names the artist. The accessible name below
    // repeats the whole hint.
    QCOMPARE(hint.count(QLatin1Char('\n')), 1);
    QVERIFY(hint.section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("Artwork by ")));
    QCOMPARE(readPath(artwork, QStringLiteral("Accessible.name")).toString(), hint);
    QCOMPARE(readPath(artwork, QStringLiteral("ToolTip.delay")).toInt(), 600);

    auto *toolTip = readPath(artwork, QStringLiteral("ToolTip.toolTip")).value<QObject *>();
    QVERIFY(toolTip);
    hover(artwork);
    // 300 ms is half of the 600 ms delay, so the tip must still be hidden at this point.
    QTest::qWait(300);
    QVERIFY(!toolTip->property("visible").toBool()); // not before the delay
    QTRY_VERIFY(toolTip->property("visible").toBool());
    moveAway(artwork->window());
    QTRY_VERIFY(!toolTip->property("visible").toBool());
    // Only while the dialog is open.
    hover(artwork);
    QMetaObject::invokeMethod(m_dialog, "close");
    QTRY_VERIFY(!m_dialog->property("visible").toBool());
    // 700 ms is longer than the 600 ms delay, so a tip that showed despite the closed dialog would
    // already be visible.
    QTest::qWait(700);
    QVERIFY(!toolTip->property("visible").toBool());
}

void tst_AboutDialog::languageSwitchThenResize_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("open") << true;
    // Both rows switch the language and resize the window. The second row does this while the
    // dialog is closed and opens it afterwards.
    QTest::newRow("closed, opened afterwards") << false;
}

// A language switch rebuilds the credits while the window may be resized in the same turn,
// before the dialog's columns are arranged again: they arrange only the credits that live.
void tst_AboutDialog::languageSwitchThenResize()
{
    QFETCH(bool, shown);
    QVERIFY(load(QSize(1360, 900)));
    QVERIFY(open());
    // The first layout finishes before the switch, so the later arrangement is the one under test.
    QVERIFY(QQuickTest::qWaitForPolish(m_kit->window()));
    if (!shown) {
        QMetaObject::invokeMethod(m_dialog, "close");
        QTRY_VERIFY(!m_dialog->property("visible").toBool());
    }
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    // Whatever the switch took away goes, then the window is resized before the next frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_kit->window()->resize(600, 900);
    // Pending events, including the resize, are handled now, before the layout is polished again
    // below.
    QCoreApplication::processEvents();
    if (!shown)
        QVERIFY(open());
    QVERIFY(QQuickTest::qWaitForPolish(m_kit->window()));
    // 560 in a 600-wide window, the same width as size()'s narrow row.
    QCOMPARE(m_dialog->property("width").toInt(), 560);
    auto *content = m_dialog->property("contentItem").value<QQuickItem *>();
    const QList<QQuickItem *> credits = itemsByName(content, QStringLiteral("aboutCredit"));
    // There are still two credits and five entries: deleted items are not counted and none appear
    // twice.
    QCOMPARE(credits.size(), 2);
    QCOMPARE(credits.first()->property("text").toString(), QStringLiteral("感谢 MAME 项目在街机硬件研究与模拟方面的工作。"));
    QCOMPARE(itemsByName(content, QStringLiteral("aboutThanksEntry")).size(), 5);
}

QTEST_MAIN(tst_AboutDialog)
#include "tst_aboutdialog.moc"
