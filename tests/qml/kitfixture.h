#pragma once

// Shared by the control kit's tests: small stand-ins for the root-context objects the kit
// reads, and an engine fixture that loads QML into off-screen windows and collects warnings.

#include <QColor>
#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTranslator>
#include <QVariant>

#include <memory>
#include <vector>

// Call from a test class's static initMain(): selects the program's style before the
// application object exists, as the program does.
void initKitTestMain();

// Stands in for the settings model: what the kit reads (the theme), and an empty list of
// settings with the scope calls the settings pages make, each recorded in `views`.
class FakeSettingsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(QString currentCategory MEMBER m_category NOTIFY contextChanged)
    Q_PROPERTY(QStringList availableCategories MEMBER m_categories NOTIFY contextChanged)
    Q_PROPERTY(bool showAdvanced MEMBER m_showAdvanced NOTIFY contextChanged)
    Q_PROPERTY(QString lastError MEMBER m_lastError NOTIFY contextChanged)
    Q_PROPERTY(QStringList views MEMBER m_views NOTIFY contextChanged)
public:
    QString theme() const { return m_theme; }
    void setTheme(const QString &theme);
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    Q_INVOKABLE void configure(const QString &scope, const QString &scopeId = QString()) { record("scope:" + scope + ":" + scopeId); }
    Q_INVOKABLE void configureFrontend() { record(QStringLiteral("frontend")); }
    Q_INVOKABLE void configureCore(const QString &systemId) { record("core:" + systemId); }
    Q_INVOKABLE void setSettingValue(const QString &, const QVariant &) {}
    Q_INVOKABLE void clearOverride(const QString &) {}
    Q_INVOKABLE void triggerAction(const QString &) {}
signals:
    void themeChanged();
    void contextChanged();
private:
    void record(const QString &view) { m_views.append(view); emit contextChanged(); }
    QString m_theme = QStringLiteral("Silver fox");
    QString m_category = QStringLiteral("Interface");
    QStringList m_categories = {QStringLiteral("Interface")};
    bool m_showAdvanced = false;
    QString m_lastError;
    QStringList m_views;
};

// Stands in for the translation manager: installs the bundled catalogue for "zh_CN" and
// nothing for "en", counts changes in `revision`.
class FakeTranslationManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY languageChanged)
    Q_PROPERTY(QString locale READ locale NOTIFY languageChanged)
public:
    ~FakeTranslationManager() override;
    int revision() const { return m_revision; }
    QString locale() const { return m_locale; }
    // Returns false when the catalogue could not be loaded.
    bool setLocale(const QString &locale);
signals:
    void languageChanged();
private:
    QTranslator m_catalogue;
    bool m_installed = false;
    QString m_locale = QStringLiteral("en");
    int m_revision = 0;
};

class KitFixture
{
public:
    enum Context { WithContextObjects, WithoutContextObjects };

    explicit KitFixture(Context context = WithContextObjects);
    ~KitFixture();

    QQmlEngine &engine() { return *m_engine; }
    FakeSettingsModel &settings() { return m_settings; }
    FakeTranslationManager &translations() { return m_translations; }

    // Creates the QML object; an Item root is placed into a new window of the given size.
    // The window is shown and made active. Fails the test (returns null) on errors.
    QObject *create(const QByteArray &qml, QSize windowSize = QSize(400, 300));
    QQuickWindow *window() const { return m_window; }

    // From the next create() on, content that asks to be built in the background (an asynchronous
    // Loader) is built over the window's frames, as in the program; without it, such content is
    // built at once.
    void buildInFrames() { m_buildInFrames = true; }

    // Creates a non-visual stand-in from QML and publishes it as a root-context property; call
    // before create(). It lives until the windows are gone.
    QObject *publish(const QString &name, const QByteArray &qml);

    // A singleton of the module "Orvanel" as the engine sees it.
    QObject *singleton(const char *name);

    // Turns keyboard navigation on (a Tab press) or off (a mouse press) the way the user does,
    // without moving focus: the navigation singleton watches every object's events.
    void setKeyboardNavigation(bool active);

    // Messages at warning level or above since the last call.
    QStringList takeWarnings();
    // The same, joined, less the one a build without the fetched fonts gives ("Cannot load
    // font") and the offscreen platform's refusals to raise a window or pass a file dialog's
    // size hints on: empty when nothing went wrong.
    QString unexpectedWarnings();

private:
    std::unique_ptr<QQmlEngine> m_engine;
    FakeSettingsModel m_settings;
    FakeTranslationManager m_translations;
    std::vector<std::unique_ptr<QObject>> m_published;
    std::vector<std::unique_ptr<QObject>> m_objects;
    QPointer<QQuickWindow> m_window;
    QObject m_eventTarget;
    bool m_buildInFrames = false;
};

// Evaluates a JavaScript expression in a fresh engine under the given import lines (for a script
// library: `import "qrc:/.../Rules.js" as Rules`) and prints any unexpected warning. scriptValue
// gives the value; scriptJson gives JSON.stringify of it ("undefined" for undefined), after the
// statements of `scope` have run.
QVariant scriptValue(const QByteArray &imports, const QByteArray &expression);
QByteArray scriptJson(const QByteArray &imports, const QByteArray &expression, const QByteArray &scope = {});
// The same in the given fixture's engine, for a table of many rows.
QByteArray scriptJson(KitFixture &kit, const QByteArray &imports, const QByteArray &expression,
                      const QByteArray &scope = {});
// Whether two JSON texts (any value, not only objects) say the same, whatever their key order.
bool sameJson(const QByteArray &got, const QByteArray &expected);

// Finds a descendant (items and plain objects alike) by object name.
QObject *findByName(QObject *root, const QString &name);
QQuickItem *itemByName(QObject *root, const QString &name);
// The item everything the window shows hangs under, popups' overlay included: an application
// window's content item has the window's root above it, a plain window's is the root itself.
QQuickItem *sceneRoot(QQuickWindow *window);
// The visible item of this name where several share it and one shows at a time (the card
// contents' label fields); the first of that name when none is visible.
QQuickItem *shownItemByName(QObject *root, const QString &name);
// Whether an item of this name exists below the root and is visible: a part that is made only
// while it shows (behind a Loader) is absent otherwise.
bool shownByName(QObject *root, const QString &name);
// Every item at or below the root with this object name, in tree order (a repeater's
// delegates hang under its parent item, so the visual tree is searched).
QList<QQuickItem *> itemsByName(QQuickItem *root, const QString &name);
// Whether a visible item inside the popup's content shows exactly this text.
bool showsText(QObject *popup, const QString &text);
// Clicks the middle of an item as a person would: on the window as last laid out.
// Positioners and layouts place new or resized items when the window is next polished, before the
// frame that shows them; until then a new chip of a row can sit on top of its neighbour, and a
// click computed from those places reaches the wrong item.
void clickItem(QQuickItem *target);
// The same at a point of the item, in its own coordinates.
void clickItem(QQuickItem *target, QPointF at);
// The text of the tool tip on screen in the window, or "" when none shows.
QString shownToolTip(QQuickWindow *window);
// The first descendant item whose class inherits the given one (for inner items without names).
QQuickItem *childOfClass(QQuickItem *root, const char *className);

// Presses Tab (or Backtab) `presses` times in the window and lists where the focus went after
// each press: the focused item's object name (its class in angle brackets when it has none),
// with " (no ring)" added when a control that draws a keyboard focus ring (it has a
// `keyboardFocusVisible` property) does not show it.
QStringList tabWalk(QQuickWindow *window, int presses, Qt::Key key = Qt::Key_Tab);
// Presses Tab (Shift+Tab when backwards) until the focus comes back to the item that had it, at
// most `limit` times, and returns the object names of the items it passed, unnamed ones as "".
QStringList tabChain(QQuickWindow *window, bool backwards = false, int limit = 40);

// Whether every number in a value, lists and maps searched through, is finite (no NaN, no
// infinity); `where` names the first that is not.
bool allFinite(const QVariant &value, QString *where = nullptr);

// The colour of a QML colour property, for comparisons with QColor values.
QColor colorOf(const QObject *object, const char *property);
// Reads a dotted property path such as "background.border.width".
QVariant readPath(const QObject *object, const QString &path);

QColor themeColor(QObject *theme, const char *name);

// Pointer helpers on the item's centre (or a point in its coordinates).
void hover(QQuickItem *item, QPointF at = QPointF(-1, -1));
void press(QQuickItem *item, QPointF at = QPointF(-1, -1));
void release(QQuickItem *item, QPointF at = QPointF(-1, -1));
void moveAway(QQuickWindow *window);

// Puts a control into one of the pointer states the colour tables are written for: "rest"
// (pointer elsewhere), "hovered", "pressed" (pointer on it, left button held) or "disabled".
// Returns false for an unknown state.
bool applyPointerState(QQuickItem *control, const QString &state);
// Undoes "pressed" (releases the button elsewhere, so no click happens).
void endPointerState(QQuickItem *control, const QString &state);
