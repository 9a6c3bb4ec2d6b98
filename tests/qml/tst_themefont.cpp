#include "shellfixture.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

// Every text of the shell and the control kit comes out in the theme's family, whatever the
// system's default font is. CTest runs this with a font configuration whose default family is
// DejaVu Sans (data/fontconfig/fonts.conf), so a text item that does not ask for the theme's
// family by name shows up here. Each scene is rendered with its dialogs, popups and tool tips
// open, and every text item of the window is checked, popup layer included.
class tst_ThemeFont : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void mainWindow_data();
    void mainWindow();
    void gallery();

private:
    // Texts whose resolved family is not the one expected of them, one line each.
    static QStringList strayTexts(QQuickWindow *window);
};

namespace {

const QString kThemeFamily = QStringLiteral("Noto Sans");

// The title bar's two texts use the embedded title face when the build has it.
QString titleFamily()
{
    return QFontDatabase::families().contains(QStringLiteral("IBM Plex Sans")) ? QStringLiteral("IBM Plex Sans")
                                                                               : kThemeFamily;
}

bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool insideNamed(const QQuickItem *item, const QString &name)
{
    for (const QQuickItem *node = item; node; node = node->parentItem()) {
        if (node->objectName() == name)
            return true;
    }
    return false;
}

QString describe(const QQuickItem *item)
{
    QStringList path;
    for (const QQuickItem *node = item; node; node = node->parentItem()) {
        if (!node->objectName().isEmpty())
            path.prepend(node->objectName());
    }
    return QStringLiteral("%1 \"%2\" in %3")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->property("text").toString().left(40),
             path.join(QLatin1Char('/')));
}

void collectTexts(QQuickItem *item, QList<QQuickItem *> &texts)
{
    if (isTextItem(item))
        texts.append(item);
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

} // namespace

QStringList tst_ThemeFont::strayTexts(QQuickWindow *window)
{
    // From the window's root item: the content with the title bar, and the popup layer.
    QList<QQuickItem *> texts;
    collectTexts(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem(), texts);
    QStringList stray;
    for (QQuickItem *text : std::as_const(texts)) {
        const QString expected = insideNamed(text, QStringLiteral("windowTitleGroup")) ? titleFamily() : kThemeFamily;
        const QString family = QFontInfo(text->property("font").value<QFont>()).family();
        if (family != expected)
            stray.append(describe(text) + QStringLiteral(": ") + family);
    }
    if (texts.isEmpty())
        stray.append(QStringLiteral("no text items found"));
    // In full: a failure message is cut short.
    for (const QString &line : std::as_const(stray))
        qInfo().noquote() << line;
    return stray;
}

void tst_ThemeFont::initTestCase()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.4"));
    // Without a default that differs, a text without the theme's family would pass unseen.
    const QString fallback = QFontInfo(QFont()).family();
    QVERIFY2(fallback != kThemeFamily, qPrintable(QStringLiteral("the default family is %1: run through CTest, "
                                                                 "which sets FONTCONFIG_FILE").arg(fallback)));
    QVERIFY2(QFontInfo(QFont(kThemeFamily)).family() == kThemeFamily, "Noto Sans is not installed");
}

void tst_ThemeFont::mainWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("scene");
    for (const char *language : {"en", "zh_CN"}) {
        for (const char *scene : {"window", "about", "close", "hint", "link", "update hint", "tool tip", "card size"})
            QTest::addRow("%s, %s", scene, language) << QString::fromLatin1(language) << QString::fromLatin1(scene);
    }
}

void tst_ThemeFont::mainWindow()
{
    QFETCH(QString, language);
    QFETCH(QString, scene);

    ShellFixture fixture;
    QVERIFY(fixture.kit().translations().setLocale(language));
    fixture.publish(QStringLiteral("trayController"), standins::tray);
    fixture.publish(QStringLiteral("updatePreferences"), "import QtQml\nQtObject { property bool testBuild: true }");
    fixture.publish(QStringLiteral("appUpdater"), "import QtQml\nQtObject { property string version: \"0.2.0\" }");
    fixture.publish(QStringLiteral("startupNavigation"), standins::startup);
    QObject *links = fixture.publish(QStringLiteral("externalLinks"), standins::links);
    QObject *library = fixture.publish(QStringLiteral("gameLibraryModel"), standins::library);
    library->setProperty("viewMode", QStringLiteral("grid"));
    fixture.setFlag(QStringLiteral("firstUseHintsEnabled"), true);
    fixture.setFlag(QStringLiteral("dailyNoticeAtStartup"), scene == QLatin1String("hint"));
    QQuickWindow *window = fixture.load();
    QVERIFY(window);

    const auto hoverUntilOpen = [&](const QString &control, const QString &tip) {
        QQuickItem *item = fixture.item(control);
        QVERIFY(item);
        hover(item);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.object(tip) && fixture.object(tip)->property("opened").toBool(), 5000);
    };
    if (scene == QLatin1String("about")) {
        QMetaObject::invokeMethod(fixture.item(QStringLiteral("navigation:about")), "clicked");
        QTRY_VERIFY(fixture.object(QStringLiteral("aboutDialog")) && fixture.object(QStringLiteral("aboutDialog"))->property("opened").toBool());
    } else if (scene == QLatin1String("close")) {
        window->close();
        QTRY_VERIFY(fixture.object(QStringLiteral("closeWindowDialog"))
                    && fixture.object(QStringLiteral("closeWindowDialog"))->property("opened").toBool());
    } else if (scene == QLatin1String("hint")) {
        QMetaObject::invokeMethod(fixture.item(QStringLiteral("navigation:library")), "clicked");
        QTRY_VERIFY(fixture.object(QStringLiteral("installationHint"))
                    && fixture.object(QStringLiteral("installationHint"))->property("opened").toBool());
    } else if (scene == QLatin1String("link")) {
        QMetaObject::invokeMethod(links, "failed", Q_ARG(QUrl, QUrl(QStringLiteral("https://example.org/notes"))));
        QTRY_VERIFY(fixture.object(QStringLiteral("linkFailureDialog"))
                    && fixture.object(QStringLiteral("linkFailureDialog"))->property("opened").toBool());
    } else if (scene == QLatin1String("update hint")) {
        hoverUntilOpen(QStringLiteral("titleUpdateButton"), QStringLiteral("titleUpdateHint"));
    } else if (scene == QLatin1String("tool tip")) {
        // The attached tool tip every kit control shares.
        QQuickItem *button = fixture.item(QStringLiteral("testBuildNoticeClose"));
        QVERIFY(button);
        hover(button);
        QTRY_VERIFY_WITH_TIMEOUT(readPath(button, QStringLiteral("ToolTip.toolTip.opened")).toBool(), 5000);
    } else if (scene == QLatin1String("card size")) {
        // A library page in the grid view: the top bar's card size label, slider and its tip.
        QVERIFY(fixture.push(fixture.component("import QtQuick\nItem { property string sectionId: \"library\"\n"
                                               "property bool supportsViewSwitch: true }")));
        QQuickItem *zoom = fixture.item(QStringLiteral("libraryZoom"));
        QTRY_VERIFY(zoom && zoom->isVisible());
        // Hovered once the top bar has laid out the new page's controls.
        QTRY_VERIFY((hover(zoom), zoom->property("hovered").toBool()));
        QTRY_VERIFY_WITH_TIMEOUT(readPath(zoom, QStringLiteral("ToolTip.toolTip.opened")).toBool(), 5000);
    }
    QTest::qWait(50);

    const QStringList stray = strayTexts(window);
    QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QLatin1Char('\n'))));
    const QString warnings = fixture.kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_ThemeFont::gallery()
{
    // Every control of the kit, with a combo box's list, a dialog and a tool tip open.
    QFile source(QStringLiteral(ORVANEL_TEST_DATA_DIR "/Gallery.qml"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    KitFixture kit;
    auto *window = qobject_cast<QQuickWindow *>(kit.create(source.readAll()));
    QVERIFY(window);
    QObject *popup = window->property("combo").value<QObject *>()->property("popup").value<QObject *>();
    QMetaObject::invokeMethod(popup, "open");
    QObject *dialog = window->property("dialog").value<QObject *>();
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(popup->property("opened").toBool() && dialog->property("opened").toBool());

    const QStringList stray = strayTexts(window);
    QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QLatin1Char('\n'))));
    const QString warnings = kit.unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_ThemeFont)
#include "tst_themefont.moc"
