/*
 * Holds the editor's set-up, lifecycle and session handlers. Each action branches on realCore():
 * without a core it edits rowsList against savedRows in memory; with one it goes through the
 * CoreInputSession and continues in the handlers of its saved and closed signals. Staged displays
 * and crosshair sizes live outside the draft and are committed only once the draft is saved. A
 * regionalCopyState other than 0 blocks saving, discarding and closing. A session close then leads
 * to the editor closing when no copy is pending, or to the prepared copy when the state is 1.
 */
#include "inputbindingmodel.h"

#include "crosshairprofiles.h"
#include "gamecoreclient.h"
#include "gamelibrarymodel.h"
#include "igs_canonical_title.h"
#include "live_input_state.h"
#include "windowplacement.h"

#include <QCoreApplication>

namespace orvanel {

InputBindingModel::InputBindingModel(QObject *parent)
    : QObject(parent)
    , session(this)
    , regionalCopy(this)
    , pointerAccess(this)
{
    // The aim test window's Ctrl handling sees every key event of the application.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);

    // Session changes, saves and closes, and the live input's signals, all reach QML only through
    // these handlers.
    connect(&session, &CoreInputSession::changed, this, &InputBindingModel::sessionChanged);
    connect(&session, &CoreInputSession::saved, this, &InputBindingModel::sessionSaved);
    connect(&session, &CoreInputSession::closed, this, &InputBindingModel::sessionClosed);
    connect(&regionalCopy, &RegionalInputCopy::finished, this, &InputBindingModel::regionalCopyDone);
    LiveInput &live = session.live();
    connect(&live, &LiveInput::inventoryChanged, this, &InputBindingModel::inventoryChanged);
    connect(&live, &LiveInput::stateChanged, this, &InputBindingModel::liveStateChange);
    connect(&live, &LiveInput::observationChanged, this, &InputBindingModel::liveObservationChange);
    connect(&live, &LiveInput::captured, this, &InputBindingModel::deviceCaptured);
}

InputBindingModel::~InputBindingModel()
{
    // Off the application's filters before the members go: QObject's destructor would take it off
    // only after them, and the ChildRemoved events their destruction sends to this object pass
    // through the application's filters into eventFilter(), which reads the aim test window.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void InputBindingModel::setGameLibrary(GameLibraryModel *library)
{
    // The earlier library's connection goes first, so a replaced library no longer drives changed;
    // null only disconnects.
    for (const QMetaObject::Connection &connection : std::as_const(libraryConnections))
        disconnect(connection);
    libraryConnections.clear();
    gameLibrary = library;
    if (library)
        libraryConnections.append(connect(library, &GameLibraryModel::changed, this, &InputBindingModel::changed));
}

void InputBindingModel::setCrosshairProfiles(CrosshairProfiles *profiles)
{
    crosshairProfiles = profiles;
}

void InputBindingModel::setGameCore(const QString &family, GameCoreClient *client)
{
    // A null client unregisters the family.
    if (client)
        gameCores.insert(family, client);
    else
        gameCores.remove(family);
}

void InputBindingModel::configureCore(const QString &program, const QString &package, const QString &state,
                                      bool providers, const QString &family, const QString &context)
{
    // A second call for a family replaces its set-up. realCore() reads inputCoreProgram, so a
    // non-empty program puts the model in real-core mode.
    coreConfigs.insert(family, InputCoreConfig{program, package, state, providers, context});
    inputCoreProgram = program;
    emit changed();
}

void InputBindingModel::removeCore(const QString &family)
{
    coreConfigs.remove(family);
    // The dot keeps family "igspc" from also dropping ids of a family "igspcx".
    const QString prefix = family + QLatin1Char('.');
    for (auto it = nativeGameIds.begin(); it != nativeGameIds.end();) {
        if (it.key().startsWith(prefix))
            it = nativeGameIds.erase(it);
        else
            ++it;
    }
    // With families left, the program of whichever one QHash yields first takes over, since QHash
    // has no defined order. With none left the program is empty, ending real-core mode unless the
    // cores are managed.
    inputCoreProgram = coreConfigs.isEmpty() ? QString() : coreConfigs.cbegin()->program;
    emit changed();
}

void InputBindingModel::setMaintenance(const QString &core, bool on)
{
    if (on)
        maintenanceCores.insert(core);
    else
        maintenanceCores.remove(core);
    emit changed();
}

void InputBindingModel::setManagedCores(bool managed)
{
    // Once the coordinator manages the cores it keeps doing so for the rest of the run.
    if (!managed || runtimeManaged)
        return;
    runtimeManaged = true;
    emit changed();
}

void InputBindingModel::setNativeGameId(const QString &gameId, const QString &nativeGameId)
{
    // No changed signal: the id is only read by later calls.
    nativeGameIds.insert(gameId, nativeGameId);
}

void InputBindingModel::updateGameTitles(const QVariantList &games)
{
    for (const QVariant &entry : games) {
        const QVariantMap map = entry.toMap();
        const QString id = map.value(QStringLiteral("id")).toString();
        gameTitles.insert(id, map.value(QStringLiteral("title")).toString());
        // An entry without "nativeGameId" keeps any earlier mapping for its id. Signals once for
        // the whole list.
        if (map.contains(QStringLiteral("nativeGameId")))
            nativeGameIds.insert(id, map.value(QStringLiteral("nativeGameId")).toString());
    }
    emit changed();
}

bool InputBindingModel::holdsCore() const
{
    const CoreInputClient &client = session.client();
    // True while any trace of a core remains; false only when all of these are clear.
    return session.runningCore() != nullptr || client.attachedCore() != nullptr || client.sessionId() != 0
        || client.serviceRunning() || session.busy() || client.pendingRequestId() != 0;
}

bool InputBindingModel::commandPending() const
{
    // A poll is nearly always in flight; counting it would make the editor flicker busy.
    return session.live().requestQueued() || session.live().busy();
}

bool InputBindingModel::editorBusy() const
{
    // The preview is never busy.
    return realCore() && (session.busy() || commandPending());
}

bool InputBindingModel::clientCarriesRequests() const
{
    const CoreInputClient &client = session.client();
    // A closing or failed client carries nothing. An attached core must be ready and report
    // "Running"; without one, a session id and a running service are both needed.
    if (client.closing() || client.hasFailed())
        return false;
    if (const RunningInputCore *core = client.attachedCore())
        return core->ready() && core->state() == QLatin1String("Running");
    return client.sessionId() != 0 && client.serviceRunning();
}

bool InputBindingModel::busy() const
{
    // Any copy state other than 0 counts as busy, even when the editor itself is idle.
    return regionalCopyState != 0 || editorBusy();
}

bool InputBindingModel::available() const
{
    // A core needs a running session; the preview needs at least one row.
    return realCore() ? session.isRunning() : !rowsList.isEmpty();
}

bool InputBindingModel::runningLearningSupported() const
{
    return runningCore() && session.client().liveSupported();
}

bool InputBindingModel::previewDirty() const
{
    // Whole rows are compared, so even reordered pads count as a change.
    return rowsList != savedRows;
}

bool InputBindingModel::dirty() const
{
    if (!realCore())
        return previewDirty();
    const InputBindingDocument &document = session.document();
    // Staged displays and crosshair sizes are pending too, though the draft does not hold them.
    if (document.draft != document.saved || !stagedDisplays.isEmpty())
        return true;
    return !stagedCrosshairSizes.isEmpty();
}

QString InputBindingModel::title() const
{
    // Order of lookup: the library's title, a fixed title for one id, nothing for no id, the
    // canonical title, then the code. Example: "igspc.abc-usa" keeps "abc-usa", is cut at the dash
    // to "abc" and gives "ABC"; an id without a dot is used whole.
    const auto known = gameTitles.constFind(m_gameId);
    if (known != gameTitles.constEnd())
        return *known;
    if (m_gameId == QLatin1String("konami-viper.p9112-japan"))
        return QStringLiteral("The Keisatsukan 2");
    if (m_gameId.isEmpty())
        return {};
    if (const auto canonical = harlix::igs_canonical_title(m_gameId.toStdString()))
        return QString::fromStdString(*canonical);
    const int dot = m_gameId.indexOf(QLatin1Char('.'));
    QString code = dot < 0 ? m_gameId : m_gameId.mid(dot + 1);
    const int dash = code.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        code.truncate(dash);
    return code.toUpper();
}

bool InputBindingModel::commitStagedDisplays()
{
    // Without a placement service the staged choices are dropped and count as committed.
    if (!windowPlacement) {
        stagedDisplays = {};
        return true;
    }
    // QJsonObject iterates its keys in sorted order.
    for (auto it = stagedDisplays.constBegin(); it != stagedDisplays.constEnd(); ++it) {
        bool ok = false;
        const int screen = it.key().toInt(&ok);
        // A key that is not a number falls back to screen 0. The first failure stops the loop and
        // keeps everything staged, so a retry applies the earlier entries again. Keys sort as
        // text, so "10" comes before "2".
        if (!windowPlacement->setSelection(m_gameId, ok ? screen : 0, it.value().toString())) {
            errorText = windowPlacement->error();
            emit changed();
            return false;
        }
    }
    stagedDisplays = {};
    return true;
}

void InputBindingModel::savePreview()
{
    if (!realCore()) {
        // The saved rows are also remembered per game in previewSavedRows.
        savedRows = rowsList;
        previewSavedRows.insert(m_gameId, savedRows);
        m_listening = false;
        emit changed();
        return;
    }
    if (!session.isRunning() || regionalCopyState != 0 || editorBusy())
        return;
    errorText.clear();
    // A dirty draft is saved first; sessionSaved then commits the staged values. With nothing to
    // save they are committed here.
    if (session.dirty()) {
        session.save();
        return;
    }
    if (commitStagedDisplays() && commitCrosshairSizes())
        emit saveFinished();
}

void InputBindingModel::discard()
{
    if (!realCore()) {
        rowsList = savedRows;
        m_listening = false;
        m_bindingIndex = 0;
        emit changed();
        return;
    }
    if (regionalCopyState != 0 || editorBusy())
        return;
    // Staged values are dropped here because the session's discard only resets the draft.
    stagedCrosshairSizes.clear();
    stagedDisplays = {};
    errorText.clear();
    session.discard();
}

void InputBindingModel::restoreDefaults()
{
    if (realCore()) {
        // Staged displays and crosshair sizes are left as they are.
        session.restoreDefaults();
        return;
    }
    // The restored rows stay dirty until savePreview.
    rowsList = defaultRows;
    m_listening = false;
    m_bindingIndex = 0;
    emit changed();
}

bool InputBindingModel::closeEditor()
{
    if (!realCore())
        return true;
    // Refuses while anything is unsaved, copying or busy; otherwise the close completes through
    // sessionClosed, which signals editorClosed.
    if (dirty() || regionalCopyState != 0 || editorBusy())
        return false;
    session.close();
    return false;
}

void InputBindingModel::sessionChanged()
{
    // Rows are rebuilt before the live runtime is synced and the signals go out. Every handler
    // here syncs with usage 0 and -1 for pressed. The regional copy is followed last.
    rebuildRows();
    syncLiveRuntime(0, -1);
    emit changed();
    emit liveStateChanged();
    emit observationChanged();
    followRegionalCopy();
}

void InputBindingModel::sessionSaved()
{
    if (commitStagedDisplays() && commitCrosshairSizes())
        emit saveFinished();
}

void InputBindingModel::sessionClosed()
{
    // State 1 means the close was requested for a prepared regional copy; other non-zero states do
    // nothing here.
    if (regionalCopyState == 0)
        emit editorClosed();
    else if (regionalCopyState == 1)
        startPreparedCopy();
}

void InputBindingModel::inventoryChanged()
{
    followDeviceInventory();
    syncLiveRuntime(0, -1);
    emit observationChanged();
}

void InputBindingModel::liveStateChange()
{
    // Out of focus, held digital states are cleared so that no action stays pressed.
    if (!session.live().focused())
        digitalStates.clear();
    syncLiveRuntime(0, -1);
    emit liveStateChanged();
    emit observationChanged();
}

void InputBindingModel::liveObservationChange()
{
    syncLiveRuntime(0, -1);
    emit observationChanged();
}

void InputBindingModel::deviceCaptured(const protocol::InputLearn &learn)
{
    // A capture for another action or another learning ticket is ignored.
    if (m_selectedId != deviceLearningActionId || learn.device_id() != deviceLearningTicket)
        return;
    // The draft changed since learning began: the learned element may belong elsewhere now.
    if (session.document().toJson() != deviceLearningSnapshot)
        return;
    const bool bound = session.bindControl(deviceLearningActionId, deviceLearningBindingIndex, learn.element(),
                                           learn.value(), learningDirection);
    if (bound) {
        const QStringList pads = selectedBindings();
        // Example: with binding index 2 and pads "core/0" and "core/2", index 1 is selected. A
        // missing pad gives -1 from indexOf, which max turns into 0. An appended binding (index
        // -1) selects the last pad.
        if (deviceLearningBindingIndex < 0)
            m_bindingIndex = pads.size() < 2 ? 0 : int(pads.size()) - 1;
        else
            m_bindingIndex = std::max(0, int(pads.indexOf(QStringLiteral("core/%1").arg(deviceLearningBindingIndex))));
        m_listening = false;
    }
    // Learning ends whether or not the binding took; changed and bindingCaptured are emitted only
    // when it did.
    deviceLearningSnapshot.clear();
    deviceLearningActionId.clear();
    if (bound) {
        emit changed();
        emit bindingCaptured();
    }
}

} // namespace orvanel
