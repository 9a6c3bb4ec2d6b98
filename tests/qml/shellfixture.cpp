#include "shellfixture.h"

#include <QJSValue>
#include <QQmlContext>
#include <QTest>

namespace standins {

// resolveClose logs "cancel" or choice:askAgain, with askAgain taken as true when omitted, so
// resolveClose("tray") logs "tray:true". With storeFails set, a non-cancel choice sets closeError
// and leaves the prompt shown.
const QByteArray tray = R"(
import QtQml
QtObject {
    property bool available: true
    property bool closePromptVisible: false
    property string closeError
    property bool storeFails: false
    property var calls: []
    function log(entry) { calls = calls.concat([entry]) }
    function requestClose() { log("requestClose"); closeError = ""; closePromptVisible = true }
    function resolveClose(choice, askAgain) {
        log(choice === "cancel" ? "cancel" : choice + ":" + (askAgain === undefined ? true : askAgain))
        if (choice === "cancel") { closePromptVisible = false; return }
        if (storeFails) { closeError = "The settings could not be saved."; return }
        closeError = ""
        closePromptVisible = false
    }
    function requestQuit() { log("requestQuit") }
    function onGameEntered() { log("gameEntered") }
    function showMainWindow() { log("showMainWindow") }
}
)";

// gameById and cardRecord both read `games`, so one entry serves both lookups.
const QByteArray library = R"(
import QtQml
QtObject {
    property string viewMode: "list"
    property int gridZoomStep: 2
    property var games: ({})
    property var variants: ({})
    function gameById(id) { return games[id] || ({}) }
    function cardRecord(id) { return games[id] || ({}) }
    function selectedVariant(id) { return variants[id] || ({}) }
}
)";

// runtimeForGame takes the text before the first dot as the system id, so "igspc.pm2008-m203cn"
// looks up "igspc". Unlike the other lookups here, an unknown system gives null and not {}.
const QByteArray cores = R"(
import QtQml
QtObject {
    property var settingsCores: []
    property var runtimes: ({})
    function runtimeForSystem(system) { return runtimes[system] || null }
    function runtimeForGame(game) { return runtimeForSystem(String(game).split(".")[0]) }
    function coreInfo(id) { return ({}) }
}
)";

// hintDue is true only for an explicit true. markHintShown replaces `due` with a changed copy so
// that bindings see the change, and it always reports success.
const QByteArray startup = R"(
import QtQml
QtObject {
    property var due: ({ installation: true })
    property var shown: []
    function hintDue(hint) { return due[hint] === true }
    function markHintShown(hint) {
        shown = shown.concat([hint])
        const next = Object.assign({}, due)
        next[hint] = false
        due = next
        return true
    }
}
)";

// openPreview records the game and sets `available` to previewOpens, returning that same value.
// closeEditor counts calls in `closed`. savePreview clears `dirty` before it emits saveFinished,
// so handlers see a clean state.
const QByteArray input = R"(
import QtQml
QtObject {
    property bool listening: false
    property bool deviceLearning: false
    property bool realCore: false
    property bool previewOpens: true
    property bool available: false
    property bool busy: false
    property string coreError
    property bool serviceMissing: false
    property var opened: []
    property int closed: 0
    // What the binding page reads and calls while it shows.
    property bool dirty: false
    property string group: "p1"
    property var bindingGroups: [{ id: "p1", name: "Player 1" }]
    property string title: "Sample game"
    property var focusCalls: []
    signal changed()
    signal saveFinished()
    signal editorClosed()
    signal regionalCopyFinished()
    signal liveStateChanged()
    signal observationChanged()
    signal bindingCaptured()
    function setEditorFocus(focused) { focusCalls = focusCalls.concat([focused]) }
    function cancelLearning() { listening = false }
    function discard() { dirty = false }
    function savePreview() { dirty = false; saveFinished() }
    function openPreview(game) {
        opened = opened.concat([game])
        available = previewOpens
        return previewOpens
    }
    function closeEditor() { ++closed; available = false; return true }
    function selectDevice(id) {}
    function supportsPreview(game) { return game === "igspc.pm2008-m203cn" }
}
)";

const QByteArray links = R"(
import QtQml
QtObject {
    signal failed(url url)
    property var copied: []
    function displayTarget(url) {
        const text = String(url)
        return text.startsWith("file://") ? decodeURIComponent(text.substring(7)) : text
    }
    function copyLink(url) { copied = copied.concat([displayTarget(url)]) }
}
)";

// Every package gets no update, a "notListed" status and empty notes.
const QByteArray feed = R"(
import QtQml
QtObject {
    property var coreCatalog: []
    property int revision: 0
    signal packageReady(string archive, string releaseToken)
    function updateFor(id, version) { return ({}) }
    function statusFor(id, version) { return ({ status: "notListed" }) }
    function notesFor(id, version) { return "" }
}
)";

// An unknown id reads as Stopped and inactive. setState assigns the new map before it emits
// sessionsChanged, so handlers read the new state.
const QByteArray sessions = R"(
import QtQml
QtObject {
    property int revision: 0
    property var states: ({})
    property var calls: []
    signal sessionsChanged()
    signal gameStarted(string gameId)
    signal foregroundRequested(string gameId)
    function gameState(id) { return states[id] || ({ state: "Stopped", active: false }) }
    function stopGame(id) { calls = calls.concat(["stop:" + id]) }
    function setState(id, state) {
        const next = Object.assign({}, states)
        next[id] = state
        states = next
        ++revision
        sessionsChanged()
    }
}
)";

// Each call is logged as one string, for example "begin:" followed by the game and the incident,
// joined by colons.
const QByteArray dialog = R"(
import QtQml
QtObject {
    property bool gamesOnly: true
    property bool folderMode: true
    property var calls: []
    function log(entry) { calls = calls.concat([entry]) }
    function begin(game, incident) { log("begin:" + game + ":" + incident) }
    function open() { log("open") }
    function openFolder(folder) { log("openFolder:" + folder) }
}
)";

} // namespace standins

// Only the kit exists until load() creates the window.
ShellFixture::ShellFixture()
    : m_kit(std::make_unique<KitFixture>())
{
}

void ShellFixture::setFlag(const QString &name, bool value)
{
    // The value becomes a root-context property, so QML reads it by that bare name.
    m_kit->engine().rootContext()->setContextProperty(name, value);
}

QQuickWindow *ShellFixture::load()
{
    // Null when creation fails or when the root object is not a window.
    m_window = qobject_cast<QQuickWindow *>(m_kit->create("import Orvanel\nMain {}"));
    if (!m_window)
        return nullptr;
    m_shell = itemByName(m_window, QStringLiteral("shell"));
    // The first page's focus restore runs after the current event.
    QTest::qWait(0);
    // When the shell item is missing this returns null, although m_window stays set.
    return m_shell ? m_window : nullptr;
}

QQuickItem *ShellFixture::item(const QString &name) const
{
    // The content item is searched first, so a name found there takes precedence over the same
    // name in the popup layer.
    if (QQuickItem *found = itemByName(m_window->contentItem(), name))
        return found;
    // Dialogs live in the popup layer, a sibling of the content item.
    return itemByName(m_window->contentItem()->parentItem(), name);
}

QObject *ShellFixture::object(const QString &name) const
{
    // findByName starts at the window, so it also reaches objects that are not items.
    return findByName(m_window, name);
}

QObject *ShellFixture::attachDialog(const char *property)
{
    QObject *dialog = m_kit->create(standins::dialog);
    m_shell->setProperty(property, QVariant::fromValue(dialog));
    return dialog;
}

QObject *ShellFixture::component(const QByteArray &qml)
{
    // A failed component is destroyed here with its error logged; a good one is kept in
    // m_components so the pointer stays valid until the fixture goes away.
    auto component = std::make_unique<QQmlComponent>(&m_kit->engine());
    component->setData(qml, QUrl(QStringLiteral("qrc:/shell-test/Page.qml")));
    if (component->isError()) {
        qWarning().noquote() << component->errorString();
        return nullptr;
    }
    m_components.push_back(std::move(component));
    return m_components.back().get();
}

QQuickItem *ShellFixture::push(QObject *component, const QVariantMap &properties, bool immediate)
{
    // The shell's pushPage gets all three arguments; the result is null when pushPage returns no
    // item.
    return call(m_shell, "pushPage", {QVariant::fromValue(component), properties, immediate}).value<QQuickItem *>();
}

QString ShellFixture::section() const
{
    return m_shell->property("currentSection").toString();
}

int ShellFixture::depth() const
{
    // Depth comes from the StackView named "pageStack" inside the shell.
    return itemByName(m_shell, QStringLiteral("pageStack"))->property("depth").toInt();
}

QQuickItem *ShellFixture::currentPage() const
{
    return m_shell->property("currentPage").value<QQuickItem *>();
}

QString ShellFixture::title() const
{
    return itemByName(m_shell, QStringLiteral("topBarTitle"))->property("text").toString();
}

QVariant call(QObject *object, const char *function, const QVariantList &arguments)
{
    // QML functions take and return QVariant; missing trailing arguments are undefined there,
    // so they are padded with invalid variants up to the function's parameter count.
    const QMetaObject *meta = object->metaObject();
    // Searching from the last method down reaches the most derived declaration first. A method
    // with fewer parameters than the given arguments, or with more than three, is skipped; for
    // example, one argument against f(a, b) selects f and passes an invalid second value.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != function || method.parameterCount() < arguments.size() || method.parameterCount() > 3)
            continue;
        // Three slots are enough because methods with more parameters were skipped above.
        QVariant values[3];
        for (int a = 0; a < arguments.size(); ++a)
            values[a] = arguments.at(a);
        QVariant result;
        // Signals (emitted this way) return nothing.
        const QGenericReturnArgument ret = method.returnMetaType() == QMetaType::fromType<void>()
                                         ? QGenericReturnArgument() : Q_RETURN_ARG(QVariant, result);
        bool ok = false;
        switch (method.parameterCount()) {
        case 0:
            ok = method.invoke(object, Qt::DirectConnection, ret);
            break;
        case 1:
            ok = method.invoke(object, Qt::DirectConnection, ret, Q_ARG(QVariant, values[0]));
            break;
        case 2:
            ok = method.invoke(object, Qt::DirectConnection, ret, Q_ARG(QVariant, values[0]), Q_ARG(QVariant, values[1]));
            break;
        default:
            ok = method.invoke(object, Qt::DirectConnection, ret, Q_ARG(QVariant, values[0]), Q_ARG(QVariant, values[1]),
                               Q_ARG(QVariant, values[2]));
            break;
        }
        // A failed invoke is only logged; the result then stays an invalid variant.
        if (!ok)
            qWarning("cannot call %s", function);
        return plain(result);
    }
    // An invalid variant means no method of that name took this many arguments.
    qWarning("no function %s", function);
    return {};
}

QVariant plain(const QVariant &value)
{
    // toVariant turns JavaScript arrays and objects into QVariantList and QVariantMap; any other
    // variant is returned unchanged.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

QString routeKind(const QObject *page)
{
    // A missing or non-object pendingRoute converts to an empty map, which gives an empty kind.
    return plain(page->property("pendingRoute")).toMap().value(QStringLiteral("kind")).toString();
}
