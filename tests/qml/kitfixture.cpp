/*
 * Supports the kit's QML tests with a fixture and a set of free helpers. The fixture owns a
 * QQmlEngine, the fake settings and translation objects it publishes as context properties, and
 * every object and window it creates, and it tears them down in a fixed order. A process-wide
 * message handler, installed by the first fixture, gathers warnings that unexpectedWarnings()
 * filters and hands back. The free helpers search the visual and object trees by name or class,
 * drive mouse and keyboard input on a window after its layout has settled, and evaluate JavaScript
 * in throwaway engines, comparing results as JSON or checking them for non-finite numbers.
 */
#include "kitfixture.h"

#include <QJsonDocument>

#include "backend.h"
#include "embeddedfonts.h"
#include "scenegraphbackend.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickStyle>
#include <QtQuickTest/quicktest.h>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

// Links in the statically built QML plugins, so the engine can resolve the modules they register
// without loading a plugin from disk.
Q_IMPORT_QML_PLUGIN(OrvanelPlugin)
Q_IMPORT_QML_PLUGIN(OrvanelStylePlugin)

namespace {

// A function-local static, so there is one list per process shared by every fixture; each
// fixture's constructor clears it.
QStringList &collectedWarnings()
{
    static QStringList warnings;
    return warnings;
}

// Non-null once the first fixture has installed the collecting handler, which keeps later fixtures
// from installing it again; the handler stays installed for the rest of the process.
QtMessageHandler previousHandler = nullptr;

// Keeps warning and critical messages only (not debug, info or fatal), then forwards every message
// so it still reaches the test log.
void collectingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        collectedWarnings().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Only x is checked: any negative x, as in the default (-1, -1), means the item's centre. A 100 ×
// 40 item gives (50, 20) before mapping to the scene.
QPointF pointIn(QQuickItem *item, QPointF at)
{
    const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
    return item->mapToScene(local);
}

} // namespace

// The fallback style supplies any control the program's style does not define.
void initKitTestMain()
{
    QQuickStyle::setFallbackStyle(QStringLiteral("Fusion"));
    QQuickStyle::setStyle(QStringLiteral("OrvanelStyle"));
}

// An unchanged theme emits nothing, so bindings on `theme` are not re-evaluated.
void FakeSettingsModel::setTheme(const QString &theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    emit themeChanged();
}

// Removes the catalogue only if setLocale installed it.
FakeTranslationManager::~FakeTranslationManager()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_catalogue);
}

// The same locale returns true without a signal. Any other locale first removes an installed
// catalogue, and only "zh_CN" loads one. When that load fails, it returns false with the old
// catalogue already removed and m_locale unchanged. For example, "en" → "zh_CN" raises revision
// from 0 to 1, and going back to "en" makes it 2.
bool FakeTranslationManager::setLocale(const QString &locale)
{
    if (locale == m_locale)
        return true;
    if (m_installed) {
        QCoreApplication::removeTranslator(&m_catalogue);
        m_installed = false;
    }
    if (locale == QLatin1String("zh_CN")) {
        if (!m_catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")))
            return false;
        m_installed = QCoreApplication::installTranslator(&m_catalogue);
    }
    m_locale = locale;
    ++m_revision;
    emit languageChanged();
    return true;
}

// Clearing the shared list here means takeWarnings() sees only messages raised since this fixture
// was made.
KitFixture::KitFixture(Context context)
    : m_engine(std::make_unique<QQmlEngine>())
{
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(collectingHandler);
    collectedWarnings().clear();
    // As the program does before it loads any QML; registering twice is harmless.
    orvanel::registerEmbeddedFonts();
    orvanel::settleSceneGraphBackend();
    // The element types of "Orvanel.Models", which the library pages import, as start-up
    // registers them; once per process.
    static const bool modelTypes = [] {
        orvanel::startup::Backend::registerQmlTypes();
        return true;
    }();
    Q_UNUSED(modelTypes);
    // Lets imports find the QML modules compiled into the binary's resources under /qt/qml.
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // scriptValue and scriptJson use WithoutContextObjects, so their engines have no settingsModel
    // or translationManager.
    if (context == WithContextObjects) {
        m_engine->rootContext()->setContextProperty(QStringLiteral("settingsModel"), &m_settings);
        m_engine->rootContext()->setContextProperty(QStringLiteral("translationManager"), &m_translations);
        // As the program does: static translations follow the manager's signal.
        QObject::connect(&m_translations, &FakeTranslationManager::languageChanged, m_engine.get(),
                         &QQmlEngine::retranslate);
    }
}

// Members are destroyed after this body in reverse order of declaration, so m_settings and
// m_translations outlive the engine that refers to them, and m_window becomes null once its window
// is deleted.
KitFixture::~KitFixture()
{
    // Windows first (they hold items of the engine), then what they bind to, then the engine.
    m_objects.clear();
    m_published.clear();
    m_engine.reset();
}

// The URL gives relative imports and error messages a base. On errors, the message goes through
// qWarning, so it also shows in unexpectedWarnings(). A root that is neither a window nor an item
// is kept but gets no window, and m_window keeps whatever it held before.
QObject *KitFixture::create(const QByteArray &qml, QSize windowSize)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/kit-test/Test.qml")));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // The caller owns what create() returns; the unique_ptr keeps it until the fixture ends.
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    QObject *result = object.get();
    if (auto *window = qobject_cast<QQuickWindow *>(result)) {
        m_window = window;
        m_objects.push_back(std::move(object));
    } else if (auto *item = qobject_cast<QQuickItem *>(result)) {
        auto window = std::make_unique<QQuickWindow>();
        window->resize(windowSize);
        item->setParentItem(window->contentItem());
        m_window = window.get();
        // The item dies before its window (the list is destroyed front to back): a window torn
        // down under a live item would move the item's open popups out of a half-destroyed scene.
        m_objects.push_back(std::move(object));
        m_objects.push_back(std::move(window));
    } else {
        m_objects.push_back(std::move(object));
        return result;
    }
    // An engine takes only one incubation controller: the window of the first create() after
    // buildInFrames() drives asynchronous builds for every later window too.
    if (m_buildInFrames && !m_engine->incubationController())
        m_engine->setIncubationController(m_window->incubationController());
    m_window->show();
    m_window->requestActivate();
    // An inactive window only warns; the test goes on.
    if (!QTest::qWaitForWindowActive(m_window))
        qWarning("window did not become active");
    return result;
}

// A second publish under the same name replaces the context property, while the earlier object
// stays alive in m_published. On a failed create, nothing is published.
QObject *KitFixture::publish(const QString &name, const QByteArray &qml)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/kit-test/") + name + QStringLiteral(".qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    m_engine->rootContext()->setContextProperty(name, object.get());
    m_published.push_back(std::move(object));
    return m_published.back().get();
}

// The name is spliced into a binding, so the singleton is reached exactly as QML code reaches it.
// Null comes back when the holder cannot be made, or when the named value is not an object. The
// holder stays in m_objects so the value is read while the component is still alive.
QObject *KitFixture::singleton(const char *name)
{
    QQmlComponent component(m_engine.get());
    component.setData(QByteArray("import QtQml\nimport Orvanel\nQtObject { property var value: ") + name + " }",
                      QUrl(QStringLiteral("qrc:/kit-test/Singleton.qml")));
    std::unique_ptr<QObject> holder(component.create());
    if (!holder)
        return nullptr;
    QObject *value = holder->property("value").value<QObject *>();
    m_objects.push_back(std::move(holder));
    return value;
}

// sendEvent delivers at once and passes the application's event filters first. The target is a
// bare QObject that nothing else uses, so no item takes focus or reacts to the press.
void KitFixture::setKeyboardNavigation(bool active)
{
    if (active) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_eventTarget, &tab);
    } else {
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(), QPointF(), QPointF(), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_eventTarget, &click);
    }
}

// The swap leaves the shared list empty, so each message is returned once.
QStringList KitFixture::takeWarnings()
{
    QStringList warnings;
    warnings.swap(collectedWarnings());
    return warnings;
}

// The list is consumed even when everything in it is filtered out.
QString KitFixture::unexpectedWarnings()
{
    QStringList warnings = takeWarnings();
    // A build without the fetched fonts says so; the offscreen platform cannot raise a window nor
    // pass a file dialog's size hints on; Qt's animation timer notes a driver it already stopped
    // when a loaded machine delays its ticks.
    warnings.removeIf([](const QString &w) {
        return w.contains(QLatin1String("Cannot load font")) || w.startsWith(QLatin1String("This plugin does not support raise()"))
            || w.startsWith(QLatin1String("This plugin does not support propagateSizeHints()"))
            || w.startsWith(QLatin1String("QUnifiedTimer::stopAnimationDriver: driver is not running"));
    });
    return warnings.join(QLatin1Char('\n'));
}

namespace {

// The first object of this name at or below the root, visual children first; with `shownOnly`,
// the first visible item of that name.
QObject *findNamed(QObject *root, const QString &name, bool shownOnly)
{
    if (!root)
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(root);
    // With shownOnly, a plain QObject never matches, because only an item can be visible. The
    // search is depth-first, testing each object before its children.
    if (root->objectName() == name && (!shownOnly || (item && item->isVisible())))
        return root;
    if (item) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findNamed(child, name, shownOnly))
                return found;
        }
    }
    // Object children that are not child items of this item, such as non-visual objects or popups,
    // are reached here.
    for (QObject *child : root->children()) {
        // Most items are both child items and children: searching them twice would double the
        // work at every level of the tree.
        if (auto *childItem = qobject_cast<QQuickItem *>(child); item && childItem && childItem->parentItem() == item)
            continue;
        if (QObject *found = findNamed(child, name, shownOnly))
            return found;
    }
    return nullptr;
}

} // namespace

QObject *findByName(QObject *root, const QString &name)
{
    return findNamed(root, name, false);
}

// Looks only at the first object of that name: when that one is not an item, the result is null
// even if an item of that name comes later.
QQuickItem *itemByName(QObject *root, const QString &name)
{
    return qobject_cast<QQuickItem *>(findByName(root, name));
}

// When no item of the name is visible, this falls back to the first object of that name, which can
// be hidden.
QQuickItem *shownItemByName(QObject *root, const QString &name)
{
    auto *shown = qobject_cast<QQuickItem *>(findNamed(root, name, true));
    return shown ? shown : itemByName(root, name);
}

// Only the first object of the name is tested, so a hidden first match gives false even when a
// later one of the same name is visible.
bool shownByName(QObject *root, const QString &name)
{
    const QQuickItem *item = itemByName(root, name);
    return item && item->isVisible();
}

// findChildren walks object children recursively, not child items, and the text must match
// exactly.
bool showsText(QObject *popup, const QString &text)
{
    const auto *content = popup->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    for (const QQuickItem *item : content->findChildren<QQuickItem *>()) {
        if (item->isVisible() && item->property("text").toString() == text)
            return true;
    }
    return false;
}

namespace {

// QVERIFY returns from this function on failure, so nothing is clicked when the target is null or
// the polish never ends.
void clickAfterPolish(QQuickItem *target, std::optional<QPointF> at)
{
    QVERIFY(target);
    QVERIFY(QQuickTest::qWaitForPolish(target->window()));
    // Read after the polish: it may have moved or resized the item.
    const QPointF point = at.value_or(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(target->window(), Qt::LeftButton, {}, target->mapToScene(point).toPoint());
}

} // namespace

void clickItem(QQuickItem *target)
{
    clickAfterPolish(target, std::nullopt);
}

void clickItem(QQuickItem *target, QPointF at)
{
    clickAfterPolish(target, at);
}

// Visits the root first, then each child subtree in order.
QList<QQuickItem *> itemsByName(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem *child : root->childItems())
        found << itemsByName(child, name);
    return found;
}

QQuickItem *sceneRoot(QQuickWindow *window)
{
    QQuickItem *content = window->contentItem();
    return content->parentItem() ? content->parentItem() : content;
}

// A breadth-first walk in which an invisible item hides its whole subtree. The first visible item
// whose class name contains "PopupItem" and has a QQuickText below it gives the text.
QString shownToolTip(QQuickWindow *window)
{
    QList<QQuickItem *> pending{sceneRoot(window)};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible())
            continue;
        if (QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("PopupItem"))) {
            if (QQuickItem *text = childOfClass(item, "QQuickText"))
                return text->property("text").toString();
        }
        pending.append(item->childItems());
    }
    return QString();
}

// A depth-first walk; the root itself is never tested.
QQuickItem *childOfClass(QQuickItem *root, const char *className)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->inherits(className))
            return child;
        if (QQuickItem *found = childOfClass(child, className))
            return found;
    }
    return nullptr;
}

// An unnamed focused item of class QQuickItem is listed as "<QQuickItem>". A press that leaves
// nothing focused is listed as "<nothing>".
QStringList tabWalk(QQuickWindow *window, int presses, Qt::Key key)
{
    QStringList visited;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(window, key);
        QQuickItem *focused = window->activeFocusItem();
        if (!focused) {
            visited << QStringLiteral("<nothing>");
            continue;
        }
        QString name = focused->objectName();
        if (name.isEmpty())
            name = QLatin1Char('<') + QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char('>');
        const QVariant ring = focused->property("keyboardFocusVisible");
        if (ring.isValid() && !ring.toBool())
            name += QStringLiteral(" (no ring)");
        visited << name;
    }
    return visited;
}

QColor colorOf(const QObject *object, const char *property)
{
    return readPath(object, QString::fromLatin1(property)).value<QColor>();
}

QVariant readPath(const QObject *object, const QString &path)
{
    // The object's own context resolves attached types such as "Accessible".
    return QQmlProperty::read(object, path, qmlContext(object));
}

QColor themeColor(QObject *theme, const char *name)
{
    return theme->property(name).value<QColor>();
}

void hover(QQuickItem *item, QPointF at)
{
    // The first move into a fresh window only enters it; the second one hovers.
    const QPoint point = pointIn(item, at).toPoint();
    QTest::mouseMove(item->window(), point + QPoint(1, 0));
    QTest::mouseMove(item->window(), point);
}

void press(QQuickItem *item, QPointF at)
{
    QTest::mousePress(item->window(), Qt::LeftButton, Qt::NoModifier, pointIn(item, at).toPoint());
}

void release(QQuickItem *item, QPointF at)
{
    QTest::mouseRelease(item->window(), Qt::LeftButton, Qt::NoModifier, pointIn(item, at).toPoint());
}

// The bottom-right pixel of the window, which the tests leave free of controls.
void moveAway(QQuickWindow *window)
{
    QTest::mouseMove(window, QPoint(window->width() - 1, window->height() - 1));
}

// Moving away first clears any hover left by an earlier state. "disabled" is not undone here, and
// an unknown state still moves the pointer before returning false.
bool applyPointerState(QQuickItem *control, const QString &state)
{
    moveAway(control->window());
    if (state == QLatin1String("rest"))
        return true;
    if (state == QLatin1String("disabled")) {
        control->setEnabled(false);
        return true;
    }
    if (state == QLatin1String("hovered")) {
        hover(control);
        return true;
    }
    if (state == QLatin1String("pressed")) {
        hover(control);
        press(control);
        return true;
    }
    return false;
}

// Releasing at the window corner, off the control, ends the press without a click. Every other
// state needs no undoing.
void endPointerState(QQuickItem *control, const QString &state)
{
    if (state == QLatin1String("pressed")) {
        QTest::mouseRelease(control->window(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(control->window()->width() - 1, control->window()->height() - 1));
    }
}

// Stops early when nothing has focus or focus returns to the starting item. With no item focused
// at the start, the walk also stops at the first press that leaves nothing focused.
QStringList tabChain(QQuickWindow *window, bool backwards, int limit)
{
    QStringList names;
    QQuickItem *start = window->activeFocusItem();
    for (int i = 0; i < limit; ++i) {
        if (backwards)
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        if (!focused || focused == start)
            break;
        names.append(focused->objectName());
    }
    return names;
}

// The path is built by prepending on the way back out of the recursion: NaN at key "x" inside item
// 2 of key "points" gives ".points[2].x" ahead of whatever `where` already held. Strings, integers
// and other values count as finite.
bool allFinite(const QVariant &value, QString *where)
{
    const QVariant plainValue = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    if (plainValue.typeId() == QMetaType::QVariantList) {
        const QVariantList list = plainValue.toList();
        for (int i = 0; i < list.size(); ++i) {
            if (!allFinite(list.at(i), where)) {
                if (where)
                    where->prepend(QStringLiteral("[%1]").arg(i));
                return false;
            }
        }
        return true;
    }
    if (plainValue.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = plainValue.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!allFinite(it.value(), where)) {
                if (where)
                    where->prepend(QLatin1Char('.') + it.key());
                return false;
            }
        }
        return true;
    }
    if (plainValue.typeId() == QMetaType::Double || plainValue.typeId() == QMetaType::Float)
        return qIsFinite(plainValue.toDouble());
    return true;
}

namespace {

QObject *createScript(KitFixture &kit, const QByteArray &imports, const QByteArray &body)
{
    QObject *object = kit.create("import QtQml\n" + imports + "\nQtObject { " + body + " }");
    const QString warnings = kit.unexpectedWarnings();
    if (!warnings.isEmpty())
        qWarning("%s", qPrintable(warnings));
    return object;
}

} // namespace

// Each call builds and destroys its own engine. The value is converted to plain variants before
// the object goes away.
QVariant scriptValue(const QByteArray &imports, const QByteArray &expression)
{
    KitFixture kit(KitFixture::WithoutContextObjects);
    QObject *object = createScript(kit, imports, "property var result: " + expression);
    if (!object)
        return QVariant();
    QVariant result = object->property("result");
    if (result.canConvert<QJSValue>())
        result = result.value<QJSValue>().toVariant();
    return result;
}

// JSON.stringify turns NaN into null, so "[1, NaN]" gives "[1,null]". It returns undefined for
// undefined, hence the explicit 'undefined' text.
QByteArray scriptJson(const QByteArray &imports, const QByteArray &expression, const QByteArray &scope)
{
    KitFixture kit(KitFixture::WithoutContextObjects);
    return scriptJson(kit, imports, expression, scope);
}

// Each call adds one more object to the fixture, kept until the fixture ends.
QByteArray scriptJson(KitFixture &kit, const QByteArray &imports, const QByteArray &expression, const QByteArray &scope)
{
    QObject *object = createScript(kit, imports, "property string result: {" + scope + "; const v = " + expression
                                                     + "; return v === undefined ? 'undefined' : JSON.stringify(v) }");
    return object ? object->property("result").toString().toUtf8() : QByteArray();
}

// Wrapping "" gives "[]", which parses as an empty list, so the emptiness check keeps two empty
// texts from matching. QJsonObject comparison ignores key order.
bool sameJson(const QByteArray &got, const QByteArray &expected)
{
    // Wrapped in a list, so that a bare number or string parses too.
    const QJsonDocument gotJson = QJsonDocument::fromJson("[" + got + "]");
    const QJsonDocument expectedJson = QJsonDocument::fromJson("[" + expected + "]");
    return !got.isEmpty() && !gotJson.isNull() && !expectedJson.isNull() && gotJson == expectedJson;
}
