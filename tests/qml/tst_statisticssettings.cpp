// The statistics settings over the real settings model on a fresh configuration root, the real
// translation manager and the real preview element, in the frame the frontend settings page
// gives it. Every store is counted through the model's notification, which follows each write.
#include "kitfixture.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "translationmanager.h"

#include <QDir>
#include <QGuiApplication>
#include <QStyleHints>
#include <QImage>
#include <QJSValue>
#include <QQmlContext>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QTest>

using namespace orvanel;

namespace {

// The settings page's frame: a panel 14 px around the settings, as high as they need.
QByteArray frame(int width)
{
    // The width is the whole frame. The settings are inset by 14 on each side, so load(900) gives
    // settings 872 wide, and load(w + 28) gives settings exactly w wide. The height is the
    // settings' implicit height plus 28.
    return "import QtQuick\nimport Orvanel\nRectangle {\n"
           "    width: " + QByteArray::number(width) + "; implicitHeight: settings.implicitHeight + 28\n"
           "    height: implicitHeight\n"
           "    color: Theme.panel; border.color: Theme.borderSubtle; radius: Theme.radius\n"
           "    StatisticsSettings { id: settings; anchors.left: parent.left; anchors.right: parent.right;"
           " anchors.top: parent.top; anchors.margins: 14 }\n}";
}

} // namespace

class tst_StatisticsSettings : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void offWithNothingStored();
    void inGameDefaults();
    void oneStorePerAction();
    void sliderRounding_data();
    void sliderRounding();
    void refusedStore_data();
    void refusedStore();
    void titleMode();
    void compactStyleHidesOpacity();
    void noMetrics();
    void cpuNote_data();
    void cpuNote();
    void columns_data();
    void columns();
    void corners_data();
    void corners();
    void languageRedraw();
    void keyboardWalk_data();
    void keyboardWalk();
    void keysStoreOnce();
    void screenshot_data();
    void screenshot();

private:
    // The window is as wide as the frame and 900 high. m_root is kept for named lookups.
    QQuickItem *load(int width = 900);
    QQuickItem *named(const QString &name) const { return itemByName(m_root, name); }
    void click(const QString &name);
    // Writes one statistics key through the settings model and returns its success flag, so
    // QVERIFY(store(...)) fails if the write is refused.
    bool store(const char *key, const QVariant &value) { return m_settings->setStatistics(QLatin1String(key), value); }

    std::unique_ptr<FreshConfigRoot> m_config;
    std::unique_ptr<SettingsModel> m_settings;
    std::unique_ptr<TranslationManager> m_translations;
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_root = nullptr;
};

void tst_StatisticsSettings::init()
{
    // The fresh configuration root is made before the settings model, so the model that follows
    // reads and writes under it.
    m_config = std::make_unique<FreshConfigRoot>();
    m_settings = std::make_unique<SettingsModel>();
    m_settings->configureFrontend();
    // Chinese comes from the compiled zh_CN catalogue in the resources. The callable source
    // returns en-US.
    m_translations = std::make_unique<TranslationManager>(m_settings.get(), nullptr,
        TranslationManager::Sources{QStringLiteral(":/i18n/orvanel_zh_CN.qm"), QString(), [] { return QStringList{"en-US"}; }});
    m_kit = std::make_unique<KitFixture>();
    // Both context properties are set before any component is created by load, so the QML sees
    // them on its first evaluation.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("settingsModel"), m_settings.get());
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("translationManager"), m_translations.get());
    // A language change makes the engine retranslate, so qsTr texts re-evaluate without reloading.
    // languageRedraw and the Chinese screenshots depend on this.
    QObject::connect(m_translations.get(), &TranslationManager::languageChanged, &m_kit->engine(), &QQmlEngine::retranslate);
}

void tst_StatisticsSettings::cleanup()
{
    // The root item belongs to the fixture's window, so the pointer is cleared before the reset
    // that destroys it. The objects go in reverse order of creation: QML first, configuration root
    // last.
    m_root = nullptr;
    m_kit.reset();
    m_translations.reset();
    m_settings.reset();
    m_config.reset();
}

QQuickItem *tst_StatisticsSettings::load(int width)
{
    m_root = qobject_cast<QQuickItem *>(m_kit->create(frame(width), QSize(width, 900)));
    return m_root;
}

void tst_StatisticsSettings::click(const QString &name)
{
    QQuickItem *item = named(name);
    // A hidden or disabled target fails here with its name, instead of silently clicking empty
    // space.
    QVERIFY2(item && item->isVisible() && item->isEnabled(), qPrintable(name));
    // Rows that just appeared are laid out on the next polish; apart enough that no two clicks
    // make a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    // Clicks the item's centre, mapped to scene coordinates.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

void tst_StatisticsSettings::offWithNothingStored()
{
    // A fresh configuration has mode Off. Only the Off button is primary, and every control that
    // depends on a mode is hidden.
    QVERIFY(load());
    for (const char *mode : {"Off", "In game", "Window title"}) {
        QQuickItem *button = named(QStringLiteral("statisticsMode:") + QLatin1String(mode));
        QVERIFY(button->isVisible() && button->isEnabled());
        QCOMPARE(button->property("primary").toBool(), QLatin1String(mode) == QLatin1String("Off"));
    }
    for (const char *hidden : {"statisticsStyle:Panel", "statisticsPanelOpacity", "statisticsCorner:Top left", "statisticsSize",
                               "statisticsMetric:fps", "statisticsHideUnavailable", "statisticsPreview", "statisticsTitleNote",
                               "statisticsCpuNote"})
        QVERIFY2(!named(QLatin1String(hidden))->isVisible(), hidden);
    QCOMPARE(named("statisticsPlaceholder")->property("text").toString(), QStringLiteral("Statistics are off"));
    QVERIFY(named("statisticsPlaceholder")->isVisible());
    QCOMPARE(named("statisticsCaption")->property("text").toString(), QStringLiteral("Orvanel"));
    // This file's cleanup does not check warnings, so the tests that care check them themselves.
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

// Clicking In game stores the mode, and the remaining controls must then show their defaults.
// Example values: Panel style, 85% opacity, Top left, 15 px, fps, speed and memory on, cpu and
// frameTime off. The preview sits at the 12 px top-left margin.
void tst_StatisticsSettings::inGameDefaults()
{
    QVERIFY(load());
    click("statisticsMode:In game");
    QCOMPARE(m_settings->statistics().value("mode").toString(), QStringLiteral("In game"));
    QVERIFY(named("statisticsMode:In game")->property("primary").toBool());
    QVERIFY(named("statisticsStyle:Panel")->property("primary").toBool());
    QVERIFY(!named("statisticsStyle:Compact")->property("primary").toBool());
    QCOMPARE(named("statisticsPanelOpacity")->property("value").toInt(), 85);
    QVERIFY(named("statisticsCorner:Top left")->property("primary").toBool());
    QCOMPARE(named("statisticsSize")->property("value").toInt(), 15);
    const QList<QPair<const char *, bool>> metrics = {{"fps", true}, {"speed", true}, {"memory", true}, {"cpu", false},
                                                      {"frameTime", false}};
    for (const auto &[key, checked] : metrics)
        QCOMPARE(named(QStringLiteral("statisticsMetric:") + QLatin1String(key))->property("checked").toBool(), checked);
    QVERIFY(named("statisticsHideUnavailable")->property("checked").toBool());
    QQuickItem *hud = named("statisticsPreview");
    QVERIFY(hud->isVisible() && hud->width() > 0);
    QCOMPARE(QPointF(hud->x(), hud->y()), QPointF(12, 12));
    QCOMPARE(named("statisticsCaption")->property("text").toString(), QStringLiteral("Orvanel"));
    QVERIFY(!named("statisticsPlaceholder")->isVisible());
    // The value texts beside the sliders.
    QStringList texts;
    // Every visible text item found under the root is collected, to look for the value labels
    // beside the sliders.
    for (QQuickItem *item : itemsByName(m_root, QString())) {
        if (item->isVisible() && item->inherits("QQuickText"))
            texts << item->property("text").toString();
    }
    // The opacity label reads as a percentage and the size label in px.
    QVERIFY2(texts.contains(QStringLiteral("85%")) && texts.contains(QStringLiteral("15 px")), qPrintable(texts.join('|')));
}

// One click must mean one store. Counts are expected to run 1 for the mode, 2 for the style, 3 for
// the corner, 4 for cpu and 5 for hide unavailable.
void tst_StatisticsSettings::oneStorePerAction()
{
    QVERIFY(load());
    QSignalSpy stored(m_settings.get(), &SettingsModel::statisticsChanged);
    click("statisticsMode:In game");
    QCOMPARE(stored.count(), 1);
    // The highlighted button again, and programmatic slider changes: nothing.
    click("statisticsMode:In game");
    // Setting value from code is not a user action, so neither slider stores anything. The count
    // stays at 1.
    named("statisticsPanelOpacity")->setProperty("value", 40);
    named("statisticsSize")->setProperty("value", 20);
    QCOMPARE(stored.count(), 1);
    click("statisticsStyle:Compact");
    QCOMPARE(stored.count(), 2);
    QCOMPARE(m_settings->statistics().value("style").toString(), QStringLiteral("Compact"));
    click("statisticsCorner:Bottom right");
    QCOMPARE(m_settings->statistics().value("corner").toString(), QStringLiteral("Bottom right"));
    click("statisticsMetric:cpu");
    QCOMPARE(m_settings->statistics().value("cpu").toBool(), true);
    click("statisticsHideUnavailable");
    // hideUnavailable starts true, so the click turns it off.
    QCOMPARE(m_settings->statistics().value("hideUnavailable").toBool(), false);
    QCOMPARE(stored.count(), 5);
    // A key press on a slider stores once, one step on from where it stands (moved to 20 above).
    QQuickItem *size = named("statisticsSize");
    size->forceActiveFocus();
    QTest::keyClick(m_kit->window(), Qt::Key_Right);
    QCOMPARE(stored.count(), 6);
    // The size slider was left showing 20 by code while 15 stayed stored. Right steps from the
    // shown 20 and stores 21.
    QCOMPARE(m_settings->statistics().value("size").toInt(), 21);
}

// Rounding is to the nearest whole number: 45.5 stores 46, 45.4 stores 45, and 10.49 stores 10.
void tst_StatisticsSettings::sliderRounding_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("moved");
    QTest::addColumn<int>("stored");
    QTest::newRow("opacity 45.5") << "statisticsPanelOpacity" << "panelOpacity" << 45.5 << 46;
    QTest::newRow("opacity 45.4") << "statisticsPanelOpacity" << "panelOpacity" << 45.4 << 45;
    QTest::newRow("opacity 0") << "statisticsPanelOpacity" << "panelOpacity" << 0.0 << 0;
    QTest::newRow("size 23.5") << "statisticsSize" << "size" << 23.5 << 24;
    QTest::newRow("size 10.49") << "statisticsSize" << "size" << 10.49 << 10;
}

void tst_StatisticsSettings::sliderRounding()
{
    QFETCH(QString, slider);
    QFETCH(QString, key);
    QFETCH(double, moved);
    QFETCH(int, stored);
    // Storing In game before load means the sliders are visible from the first frame.
    QVERIFY(store("mode", QStringLiteral("In game")));
    QVERIFY(load());
    QQuickItem *item = named(slider);
    item->setProperty("value", moved);
    // Setting value alone stores nothing, as oneStorePerAction shows. The moved signal, emitted as
    // a drag would, triggers the store.
    QVERIFY(QMetaObject::invokeMethod(item, "moved"));
    QCOMPARE(m_settings->statistics().value(key).toInt(), stored);
    // The slider follows the stored whole number.
    QCOMPARE(item->property("value").toDouble(), double(stored));
}

// held is what the control shows from the defaults before the action. shownAfter is what it must
// show once the model later holds that value for key.
void tst_StatisticsSettings::refusedStore_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action"); // "click", "drag" or "arrow"
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<QString>("key"); // a statistic the model holds later, and the control then
    QTest::addColumn<QVariant>("shownAfter");
    QTest::newRow("metric") << "statisticsMetric:cpu" << "click" << QByteArray("checked") << QVariant(false)
                            << "cpu" << QVariant(true);
    QTest::newRow("hide unavailable") << "statisticsHideUnavailable" << "click" << QByteArray("checked") << QVariant(true)
                                      << "hideUnavailable" << QVariant(false);
    QTest::newRow("text size") << "statisticsSize" << "drag" << QByteArray("value") << QVariant(15.0)
                               << "size" << QVariant(20.0);
    QTest::newRow("text size by key") << "statisticsSize" << "arrow" << QByteArray("value") << QVariant(15.0)
                                      << "size" << QVariant(20.0);
    QTest::newRow("panel opacity") << "statisticsPanelOpacity" << "drag" << QByteArray("value") << QVariant(85.0)
                                   << "panelOpacity" << QVariant(40.0);
}

// A store the settings model refuses (it cannot write it) announces nothing: once the user's
// action has gone out, the control shows the stored value again, and follows a later one.
void tst_StatisticsSettings::refusedStore()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, held);
    QFETCH(QString, key);
    QFETCH(QVariant, shownAfter);
    const QByteArray defaults = "mode: 'In game', style: 'Panel', panelOpacity: 85, corner: 'Top left', size: 15, "
                                "fps: true, speed: true, memory: true, cpu: false, frameTime: false, hideUnavailable: true";
    // Publishes a QML settingsModel in place of the real one. setStatistics appends each key to
    // calls and returns false. hold assigns a copy of statistics with one key changed, so the
    // statistics property changes as a whole.
    QObject *model = m_kit->publish(QStringLiteral("settingsModel"), "import QtQml\nQtObject {\n"
                                    "    property var statistics: ({" + defaults + "})\n"
                                    "    property var calls: []\n"
                                    "    function setStatistics(key, value) { calls = calls.concat([key]); return false }\n"
                                    "    function hold(key, value) { const next = Object.assign({}, statistics); next[key] = value;"
                                    " statistics = next }\n}");
    QVERIFY(model);
    QVERIFY(load());
    // Waiting for polish gives the sliders and the handle their geometry before the drag is
    // computed.
    QVERIFY(QQuickTest::qWaitForPolish(m_kit->window()));
    QQuickItem *item = named(control);
    QVERIFY(item && item->isVisible());
    QCOMPARE(item->property(property), held);
    if (action == QLatin1String("click")) {
        click(control);
    } else if (action == QLatin1String("arrow")) {
        item->forceActiveFocus();
        QTest::keyClick(m_kit->window(), Qt::Key_Right);
    } else {
        // The drag runs from the handle's centre to 12 px short of the slider's right end, in four
        // moves between press and release.
        QQuickItem *handle = item->property("handle").value<QQuickItem *>();
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const QPoint to = item->mapToScene(QPointF(item->width() - 12, item->height() / 2)).toPoint();
        QTest::mousePress(m_kit->window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(m_kit->window(), from + (to - from) * step / 4);
        QTest::mouseRelease(m_kit->window(), Qt::LeftButton, {}, to);
    }
    // A call count above zero proves the control tried to store. The next compare proves it fell
    // back to the held value.
    QVERIFY(model->property("calls").value<QJSValue>().property("length").toInt() > 0); // it asked
    QCOMPARE(item->property(property), held);
    // After hold, the control must follow the model's new value, even though the earlier user
    // change was refused.
    QVERIFY(QMetaObject::invokeMethod(model, "hold", Q_ARG(QVariant, key), Q_ARG(QVariant, shownAfter)));
    QCOMPARE(item->property(property), shownAfter);
}

// Window title mode keeps the style buttons and the opacity slider visible but disabled. The
// corner, size, metrics and hide-unavailable controls stay usable, and the preview panel is
// hidden.
void tst_StatisticsSettings::titleMode()
{
    QVERIFY(store("mode", QStringLiteral("Window title")));
    QVERIFY(load());
    for (const char *disabled : {"statisticsStyle:Panel", "statisticsStyle:Compact", "statisticsPanelOpacity"}) {
        QQuickItem *item = named(QLatin1String(disabled));
        QVERIFY2(item->isVisible() && !item->isEnabled(), disabled);
    }
    for (const char *enabled : {"statisticsCorner:Bottom left", "statisticsSize", "statisticsMetric:cpu", "statisticsHideUnavailable"}) {
        QQuickItem *item = named(QLatin1String(enabled));
        QVERIFY2(item->isVisible() && item->isEnabled(), enabled);
    }
    QQuickItem *hud = named("statisticsPreview");
    QVERIFY(!hud->isVisible());
    QVERIFY(!named("statisticsPlaceholder")->isVisible());
    const QString caption = hud->property("caption").toString();
    QVERIFY(!caption.isEmpty());
    // The caption joins "Orvanel" and the preview's caption with a middle dot.
    QCOMPARE(named("statisticsCaption")->property("text").toString(), QStringLiteral("Orvanel · ") + caption);
    QVERIFY(named("statisticsTitleNote")->isVisible());
}

void tst_StatisticsSettings::compactStyleHidesOpacity()
{
    QVERIFY(store("mode", QStringLiteral("In game")));
    QVERIFY(load());
    QVERIFY(named("statisticsPanelOpacity")->isVisible());
    // Stores made after load take effect at once: Compact hides the opacity slider without a
    // reload.
    QVERIFY(store("style", QStringLiteral("Compact")));
    QVERIFY(!named("statisticsPanelOpacity")->isVisible());
    QVERIFY(store("mode", QStringLiteral("Window title")));
    QVERIFY(!named("statisticsStyle:Panel")->isEnabled());
}

void tst_StatisticsSettings::noMetrics()
{
    QVERIFY(store("mode", QStringLiteral("In game")));
    for (const char *key : {"fps", "speed", "memory", "cpu", "frameTime"})
        QVERIFY(store(key, false));
    QVERIFY(load());
    QQuickItem *hud = named("statisticsPreview");
    // With every metric off, the preview has no width to draw, and the placeholder says so.
    QVERIFY(hud->implicitWidth() <= 0);
    QQuickItem *placeholder = named("statisticsPlaceholder");
    QVERIFY(placeholder->isVisible());
    QCOMPARE(placeholder->property("text").toString(), QStringLiteral("No metrics selected"));
    // The preview window keeps its 230 px height even with nothing inside.
    QCOMPARE(named("statisticsPreviewWindow")->height(), 230.0);
    QVERIFY(store("mode", QStringLiteral("Window title")));
    // In title mode the placeholder hides again, and the caption falls back to "Orvanel" alone.
    QVERIFY(!placeholder->isVisible());
    QCOMPARE(named("statisticsCaption")->property("text").toString(), QStringLiteral("Orvanel"));
}

void tst_StatisticsSettings::cpuNote_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("shown");
    QTest::newRow("off") << "Off" << false;
    QTest::newRow("in game") << "In game" << true;
    QTest::newRow("window title") << "Window title" << true;
}

// With cpu on, the note shows in every mode except Off.
void tst_StatisticsSettings::cpuNote()
{
    QFETCH(QString, mode);
    QFETCH(bool, shown);
    QVERIFY(store("cpu", true));
    QVERIFY(store("mode", mode));
    QVERIFY(load());
    QCOMPARE(named("statisticsCpuNote")->isVisible(), shown);
}

// The boundary: a settings width of 679 gives one column, 680 gives two.
void tst_StatisticsSettings::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("679") << 679 << 1;
    QTest::newRow("680") << 680 << 2;
}

void tst_StatisticsSettings::columns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QVERIFY(store("mode", QStringLiteral("In game")));
    QVERIFY(load(width + 28));
    QCOMPARE(named("statisticsBody")->property("columns").toInt(), columns);
    QQuickItem *preview = named("statisticsPreviewWindow");
    QQuickItem *modeButton = named("statisticsMode:Off");
    const QPointF previewAt = preview->mapToScene(QPointF(0, 0));
    const QPointF buttonAt = modeButton->mapToScene(QPointF(0, 0));
    // With one column the preview drops below the hide-unavailable box. With two it sits to the
    // right of the mode buttons and above that box.
    if (columns == 1)
        QVERIFY(previewAt.y() > named("statisticsHideUnavailable")->mapToScene(QPointF(0, 0)).y());
    else
        QVERIFY(previewAt.x() > buttonAt.x() + modeButton->width()
                && previewAt.y() < named("statisticsHideUnavailable")->mapToScene(QPointF(0, 0)).y());
}

void tst_StatisticsSettings::corners_data()
{
    QTest::addColumn<QString>("corner");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("bottom");
    QTest::newRow("top left") << "Top left" << 900 << false << false;
    QTest::newRow("top right") << "Top right" << 900 << true << false;
    QTest::newRow("bottom left") << "Bottom left" << 900 << false << true;
    QTest::newRow("bottom right") << "Bottom right" << 900 << true << true;
    QTest::newRow("bottom right, narrow screen") << "Bottom right" << 320 << true << true;
}

// A text size of 24 and an extra cpu metric make the panel large. At a width of 320 it no longer
// fits the preview screen.
void tst_StatisticsSettings::corners()
{
    QFETCH(QString, corner);
    QFETCH(int, width);
    QFETCH(bool, right);
    QFETCH(bool, bottom);
    QVERIFY(store("mode", QStringLiteral("In game")));
    QVERIFY(store("corner", corner));
    QVERIFY(store("size", 24));
    QVERIFY(store("cpu", true));
    QVERIFY(load(width));
    QQuickItem *hud = named("statisticsPreview");
    QQuickItem *screen = named("statisticsScreen");
    QVERIFY(hud->width() > 0);
    // Example: a screen 300 wide with a panel 120 wide gives 300 − 120 − 12 = 168. When the panel
    // is wider than the screen minus 24, the max() keeps it at 12.
    const qreal x = right ? std::max<qreal>(12, screen->width() - hud->width() - 12) : 12;
    const qreal y = bottom ? std::max<qreal>(12, screen->height() - hud->height() - 12) : 12;
    QCOMPARE(QPointF(hud->x(), hud->y()), QPointF(x, y));
    if (width < 400) {
        // Wider than the screen: from the left margin, cut off by the screen.
        QVERIFY(hud->width() > screen->width() - 24);
        QCOMPARE(hud->x(), 12.0);
        // The screen clips, so a panel wider than it is cut off at the screen's edge.
        QVERIFY(screen->clip());
    }
    // The screen always has 12 px above and below the element.
    QVERIFY(screen->height() >= hud->height() + 24);
}

// Changing general.language through the settings model must switch the translation manager to
// zh_CN. Everything is compared at once, with no wait.
void tst_StatisticsSettings::languageRedraw()
{
    QVERIFY(store("mode", QStringLiteral("Window title")));
    QVERIFY(load());
    QQuickItem *hud = named("statisticsPreview");
    const QString englishCaption = hud->property("caption").toString();
    QCOMPARE(named("statisticsMode:In game")->property("text").toString(), QStringLiteral("In game"));
    m_settings->setSettingValue(QStringLiteral("general.language"), QStringLiteral("chinese-simplified"));
    QCOMPARE(m_translations->locale(), QStringLiteral("zh_CN"));
    // The button is looked up again after the retranslation, and its text must no longer be the
    // English one.
    QQuickItem *inGame = named("statisticsMode:In game");
    QVERIFY(inGame);
    QVERIFY(inGame->property("text").toString() != QLatin1String("In game"));
    // The preview's preferences carry the translation revision, which tells the preview to redraw
    // its caption in the new language.
    QCOMPARE(hud->property("preferences").toMap().value("languageRevision").toInt(), m_translations->revision());
    QVERIFY2(hud->property("caption").toString() != englishCaption, qPrintable(englishCaption));
    QCOMPARE(named("statisticsCaption")->property("text").toString(),
             QStringLiteral("Orvanel · ") + hud->property("caption").toString());
}

// The tail lists the controls shown in every mode except Off. In game adds the style buttons,
// Compact first, and the opacity slider before them.
void tst_StatisticsSettings::keyboardWalk_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("order");
    const QStringList modes{"statisticsMode:Off", "statisticsMode:In game", "statisticsMode:Window title"};
    const QStringList tail{"statisticsCorner:Top left", "statisticsCorner:Top right", "statisticsCorner:Bottom left",
                           "statisticsCorner:Bottom right", "statisticsSize", "statisticsMetric:fps", "statisticsMetric:speed",
                           "statisticsMetric:memory", "statisticsMetric:cpu", "statisticsMetric:frameTime",
                           "statisticsHideUnavailable"};
    QTest::newRow("off: the modes only") << "Off" << modes;
    QTest::newRow("in game, panel") << "In game"
                                     << modes + QStringList{"statisticsStyle:Compact", "statisticsStyle:Panel", "statisticsPanelOpacity"} + tail;
    // In title mode the style buttons and the opacity are disabled, so Tab passes them by.
    QTest::newRow("window title") << "Window title" << modes + tail;
}

// Keyboard alone: Tab visits every shown, enabled control in reading order, each showing its
// ring as it gets the focus, and wraps back to the first mode; Backtab walks the same way back.
void tst_StatisticsSettings::keyboardWalk()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, order);
    QVERIFY(store("mode", mode));
    QVERIFY(load());
    QQuickItem *first = named(order.first());
    // Focus is given by Tab before keyboard navigation is switched on. The ring is then polled,
    // since it depends on both.
    first->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QTRY_VERIFY(first->property("keyboardFocusVisible").toBool());
    const auto focusedName = [this] {
        QQuickItem *focused = m_kit->window()->activeFocusItem();
        return focused ? focused->objectName() : QStringLiteral("nothing");
    };
    // The forward walk visits order[1..] and then wraps to order[0]. For example, Off goes to In
    // game, then Window title, then Off.
    for (const QString &name : order.mid(1) + QStringList{order.first()}) {
        QQuickItem *next = named(name);
        QTest::keyClick(m_kit->window(), Qt::Key_Tab);
        QTRY_VERIFY2(next->hasActiveFocus(), qPrintable(name + " expected, focus on " + focusedName()));
        QVERIFY2(next->property("keyboardFocusVisible").toBool(), qPrintable(name));
    }
    QStringList back = order;
    std::reverse(back.begin(), back.end());
    // Focus is back on the first control. Backtab then visits the rest in reverse. For example,
    // Off goes to Window title, then In game.
    for (const QString &name : back.mid(0, back.size() - 1)) {
        QQuickItem *previous = named(name);
        QTest::keyClick(m_kit->window(), Qt::Key_Backtab);
        QTRY_VERIFY2(previous->hasActiveFocus(), qPrintable(name + " expected, focus on " + focusedName()));
        QVERIFY2(previous->property("keyboardFocusVisible").toBool(), qPrintable(name));
    }
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

// The keys a keyboard user presses store one value each, like the clicks: Space on a mode or a
// box, the arrow keys on a slider; Space on the highlighted mode stores nothing.
void tst_StatisticsSettings::keysStoreOnce()
{
    // Mode starts as Off in the fresh configuration. Space on In game stores once, and a second
    // Space on the now highlighted button stores nothing.
    QVERIFY(load());
    QSignalSpy stored(m_settings.get(), &SettingsModel::statisticsChanged);
    QQuickItem *inGame = named("statisticsMode:In game");
    inGame->forceActiveFocus(Qt::TabFocusReason);
    m_kit->setKeyboardNavigation(true);
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_COMPARE(m_settings->statistics().value("mode").toString(), QStringLiteral("In game"));
    QCOMPARE(stored.count(), 1);
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(stored.count(), 1);
    // The controls that appeared with the mode are reached by Tab: the style buttons first.
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    QTRY_VERIFY(named("statisticsStyle:Compact")->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_COMPARE(m_settings->statistics().value("style").toString(), QStringLiteral("Compact"));
    QCOMPARE(stored.count(), 2);

    QQuickItem *size = named("statisticsSize");
    size->forceActiveFocus(Qt::TabFocusReason);
    // Size starts at the default 15. Left stores 14 as the third store, and Right stores 15 again
    // as the fourth, so storing the default value still counts.
    QTest::keyClick(m_kit->window(), Qt::Key_Left);
    QCOMPARE(m_settings->statistics().value("size").toInt(), 14);
    QTest::keyClick(m_kit->window(), Qt::Key_Right);
    QCOMPARE(m_settings->statistics().value("size").toInt(), 15);
    QCOMPARE(stored.count(), 4);
    QCOMPARE(size->property("value").toInt(), 15);

    QQuickItem *cpu = named("statisticsMetric:cpu");
    cpu->forceActiveFocus(Qt::TabFocusReason);
    // cpu starts unchecked, so Space checks it and stores it as the fifth store.
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QTRY_VERIFY(m_settings->statistics().value("cpu").toBool());
    QCOMPARE(stored.count(), 5);
    QVERIFY(cpu->property("checked").toBool());
    // Escape belongs to the page that hosts the panel: it changes nothing here.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QCOMPARE(stored.count(), 5);
}

void tst_StatisticsSettings::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("width");
    // Two colour schemes, two languages, all three modes, and one narrow width that forces a
    // single column.
    QTest::newRow("off, light") << "Silver fox" << "english" << "Off" << 1040;
    QTest::newRow("in game, dark") << "Graphite" << "english" << "In game" << 1040;
    QTest::newRow("in game, light, Chinese, narrow") << "Silver fox" << "chinese-simplified" << "In game" << 600;
    QTest::newRow("window title, dark, Chinese") << "Graphite" << "chinese-simplified" << "Window title" << 1040;
}

// Saved for a person to look at; the preview screen shows the panel only in game.
void tst_StatisticsSettings::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, mode);
    QFETCH(int, width);
    // Theme and language are set through the model before load, so the frame is built in them from
    // the start.
    m_settings->setSettingValue(QStringLiteral("interface.theme"), scheme);
    m_settings->setSettingValue(QStringLiteral("general.language"), language);
    QVERIFY(store("mode", mode));
    QVERIFY(store("cpu", true));
    QVERIFY(load(width));
    // The window is resized to the frame's height, so the grab takes in the whole panel.
    m_kit->window()->resize(width, int(m_root->height()));
    // A short wait lets the resized window render before grabWindow reads it.
    QTest::qWait(200);
    const QImage image = m_kit->window()->grabWindow();
    // The folder comes from the environment variable ORVANEL_BINARY_DIR. If it is unset, the path
    // becomes "/screenshots".
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    // The file name comes from the data tag, with ", " and spaces turned into dashes. For example,
    // "in game, light, Chinese, narrow" becomes statistics-in-game-light-Chinese-narrow.png.
    QVERIFY(image.save(folder + QStringLiteral("/statistics-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('-')))));

    QQuickItem *screen = named("statisticsScreen");
    const auto pixel = [&](QQuickItem *item, QPointF at) { return image.pixelColor(item->mapToScene(at).toPoint()); };
    const QColor screenColour(0x26, 0x3d, 0x4c);
    // A point 4 px inside the screen's bottom-right corner must show the bare screen colour in
    // every row. The panel stays at the default top-left corner.
    QCOMPARE(pixel(screen, QPointF(screen->width() - 4, screen->height() - 4)), screenColour);
    // Inside the drawn panel's top left corner, a few pixels in.
    const bool drawn = pixel(screen, QPointF(18, 18)) != screenColour;
    QCOMPARE(drawn, mode == QLatin1String("In game"));
    // A point 4 px inside the frame's left edge, at mid-height, must show the chosen theme's panel
    // colour.
    QCOMPARE(pixel(m_root, QPointF(4, m_root->height() / 2)), themeColor(m_kit->singleton("Theme"), "panel"));
}

QTEST_MAIN(tst_StatisticsSettings)
#include "tst_statisticssettings.moc"
