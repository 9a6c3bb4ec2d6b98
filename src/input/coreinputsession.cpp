// The input editing session's life: opening in service or running mode, the load transaction,
// saving through the pump, closing, and what follows when the running game goes away.
#include "coreinputsession.h"

#include "inputtexts.h"
#include "runninginputcore.h"

#include <QJsonDocument>

namespace orvanel {

using protocol::GameRequest;
using protocol::InputReply;
using protocol::InputRequest;

namespace {

// Every tick retries a queued submit or a deferred running-mode close, until both the client and
// live capture are idle.
constexpr int kPumpMs = 20;
// Profiles above this format version carry aiming, which needs the core's aim capability.
constexpr int kLastVersionWithoutAim = 5;

// Used when no draft was in flight. The second text is used when a submitted snapshot was still
// unconfirmed, because the core may or may not have stored it.
const char *const kGameStopped = QT_TRANSLATE_NOOP("Orvanel", "Running game stopped; reopen input settings");
const char *const kGameStoppedDuringSave =
    QT_TRANSLATE_NOOP("Orvanel", "Game stopped during input save; reopen settings to verify the result");

// Role ids named by the "role" of a binding or an aim of the profile.
QSet<QString> rolesNamedBy(const QJsonObject &profile)
{
    // An entry without a role adds an empty string to the set. For example, bindings [{role:"p1"}]
    // and aims [{role:"p2"},{}] give {"p1","p2",""}.
    QSet<QString> named;
    for (const char *list : {"bindings", "aims"}) {
        for (const QJsonValue &entry : profile.value(QLatin1String(list)).toArray())
            named.insert(entry.toObject().value(QLatin1String("role")).toString());
    }
    return named;
}

} // namespace

// Live capture is gated by mayCapture. The pump timer runs for the whole life of the session,
// whether or not anything is open.
CoreInputSession::CoreInputSession(QObject *parent)
    : QObject(parent)
    , m_client(this)
    , m_live(&m_client, [this] { return mayCapture(); }, this)
{
    // Connected after live capture's own: it sees every reply first, the session then moves on.
    connect(&m_client, &CoreInputClient::opened, this, &CoreInputSession::requestProfile);
    connect(&m_client, &CoreInputClient::completed, this, &CoreInputSession::handleReply);
    connect(&m_client, &CoreInputClient::failed, this, &CoreInputSession::fail);
    connect(&m_client, &CoreInputClient::closed, this, &CoreInputSession::clientClosed);
    m_pumpTimer.setInterval(kPumpMs);
    connect(&m_pumpTimer, &QTimer::timeout, this, &CoreInputSession::pump);
    m_pumpTimer.start();
}

bool CoreInputSession::mayCapture() const
{
    // Capture is refused during a load or save transaction and while a running-mode close is
    // waiting.
    return isRunning() && !m_busy && !m_closePending;
}

// The modes are checked in order: the session's own running core, then a core attached to the
// client, then the service session.
bool CoreInputSession::isRunning() const
{
    if (!m_loaded)
        return false;
    if (m_runningCore)
        return m_runningCore->state() == QLatin1String("Running");
    if (const RunningInputCore *core = m_client.attachedCore())
        return !m_client.hasFailed() && !m_client.closing() && core->ready() && core->state() == QLatin1String("Running");
    return m_client.sessionId() != 0 && m_client.serviceRunning() && !m_client.closing() && !m_client.hasFailed();
}

bool CoreInputSession::clientIdle() const
{
    if (m_client.pendingRequestId() != 0)
        return false;
    const RunningInputCore *core = m_client.attachedCore();
    // Idle means no request is outstanding and, if a core is attached, that core is not busy with
    // a command.
    return !core || !core->commandBusy();
}

bool CoreInputSession::liveIdle() const
{
    // An established capture counts as idle. A begin still in flight, or a pending cancel, does
    // not.
    return !m_live.cancelPending() && (!m_live.beginInFlight() || m_live.capturing());
}

// Ends any transaction but leaves m_loaded and the draft untouched, so the user keeps the edits
// and can retry. The message is also kept as the missing-service error when the client reports the
// service as missing.
void CoreInputSession::fail(const QString &message)
{
    m_busy = false;
    m_submitPending = false;
    m_opening = false;
    m_error = message;
    m_missingServiceError = m_client.serviceMissing() ? message : QString();
    m_submitted.clear();
    emit changed();
}

bool CoreInputSession::open(const QString &program, const QString &package, const QString &state,
                            const QString &gameId, bool enableProviders, const QString &expectedCoreId,
                            const QString &context, bool nativeGameIds, const QJsonObject &requestedChoice)
{
    // Refused while any session, transaction or unsaved draft exists, so open never discards
    // edits.
    if (m_busy || dirty() || m_client.attachedCore() || m_client.serviceState() != QProcess::NotRunning || m_runningCore)
        return false;
    m_document = InputBindingDocument();
    m_profileBytes.clear();
    m_actionsBytes.clear();
    m_defaultsBytes.clear();
    m_catalogBytes.clear();
    m_submitted.clear();
    m_live.reset();
    m_assignments.clear();
    m_transactionAssignments.clear();
    m_submitPending = false;
    m_opening = true;
    m_error.clear();
    m_busy = true;
    m_loaded = false;
    emit changed();

    if (m_client.start(program, package, state, gameId, enableProviders, expectedCoreId, context, nativeGameIds,
                       requestedChoice))
        return true;
    // start may already have reported a failure through the failed signal; that message is kept
    // instead of the generic one.
    if (m_error.isEmpty())
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input configuration is unavailable")));
    return false;
}

void CoreInputSession::requestProfile()
{
    // Begins the load chain PROFILE, ACTIONS, DEFAULTS, CATALOG, which ends in finishLoad. Each
    // step is sent from handleReply once the previous reply arrives.
    if (!m_client.sendDocument(InputRequest::PROFILE, QByteArray()))
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Cannot read input profile")));
}

void CoreInputSession::handleReply(InputRequest::Operation operation, InputReply::Status status,
                                   const QByteArray &document, const QString &message)
{
    // In running mode the documents arrive through handleRunningReply. Here only an OK ASSIGN
    // matters, because it moved the revision the next save must carry.
    if (m_runningCore) {
        // A live role assignment through the running core moved its revision on; the next save
        // must carry it.
        if (operation == InputRequest::ASSIGN && status == InputReply::OK)
            m_revision = m_client.revision();
        return;
    }
    if (operation == InputRequest::CATALOG && !m_opening)
        return; // live capture's own inventory requests
    const bool saveRunning = m_busy && !m_submitted.isEmpty();
    // Relies on enum order: operations after CLOSE belong to live capture, except ASSIGN while a
    // submitted draft is being saved.
    if ((operation > InputRequest::CLOSE && operation != InputRequest::ASSIGN)
        || (operation == InputRequest::ASSIGN && !saveRunning))
        return; // live capture's
    // Any refusal fails the whole transaction, even in the middle of the load chain.
    if (status != InputReply::OK) {
        fail(message.isEmpty()
                 ? inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Core rejected the input operation"))
                 : message);
        return;
    }

    const auto next = [this](InputRequest::Operation following) {
        if (!m_client.sendDocument(following, QByteArray()))
            fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input service cannot continue the transaction")));
    };
    switch (operation) {
    case InputRequest::PROFILE:
        m_profileBytes = document;
        next(InputRequest::ACTIONS);
        break;
    case InputRequest::ACTIONS:
        m_actionsBytes = document;
        next(InputRequest::DEFAULTS);
        break;
    case InputRequest::DEFAULTS:
        m_defaultsBytes = document;
        next(InputRequest::CATALOG);
        break;
    case InputRequest::CATALOG:
        m_catalogBytes = document;
        finishLoad();
        break;
    // The save chain is APPLY, then one ASSIGN per kept role, then SAVE, then confirmSave.
    case InputRequest::APPLY:
    case InputRequest::ASSIGN:
        sendNextAssignment();
        break;
    case InputRequest::SAVE:
        confirmSave();
        break;
    default: // UNSPECIFIED, OPEN, CLOSE
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Unexpected input transaction phase")));
        break;
    }
}

// Returns true after failing, so the caller stops. Without the aim capability, a profile with
// version 6 fails, while version 5, a string "6" or a missing version passes on to the parse.
bool CoreInputSession::aimCheckFails(const QByteArray &profile)
{
    if (m_client.aimSupported())
        return false;
    // Anything that is not a number counts as version 0 here; the parse judges the rest.
    const QJsonValue version = QJsonDocument::fromJson(profile).object().value(QLatin1String("version"));
    if (!version.isDouble() || version.toDouble() <= kLastVersionWithoutAim)
        return false;
    fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "This core did not negotiate aim profile support")));
    return true;
}

void CoreInputSession::finishLoad()
{
    if (aimCheckFails(m_profileBytes))
        return;
    // parse writes its error into m_error directly, so this path leaves the transaction without
    // going through fail and does not update the missing-service error.
    if (!m_document.parse(m_profileBytes, m_actionsBytes, m_defaultsBytes, m_error)) {
        m_busy = false;
        m_submitPending = false;
        m_opening = false;
        m_submitted.clear();
        emit changed();
        return;
    }
    m_opening = false;
    m_busy = false;
    m_loaded = true;
    emit changed();
}

// Drops assignments for roles the draft does not name. For example, {p1:3, p3:7} with only p1
// named gives {p1:3}.
RoleAssignments CoreInputSession::namedAssignments(const RoleAssignments &assignments) const
{
    const QSet<QString> named = rolesNamedBy(m_document.draft);
    RoleAssignments kept;
    for (auto it = assignments.begin(); it != assignments.end(); ++it) {
        if (named.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

bool CoreInputSession::save()
{
    // Saving a dirty draft after the game stopped reports the stop instead of returning false
    // silently.
    if (!isRunning()) {
        if (m_runningCore && dirty())
            fail(inputtexts::translated(kGameStopped));
        return false;
    }
    // A save is refused while busy, while capture holds or queues a request, and when nothing has
    // changed.
    if (m_busy || m_live.requestQueued() || m_live.busy() || !dirty())
        return false;
    m_live.cancel();
    // Service mode fixes its assignments now. Running mode computes them when pump sends, from
    // devices(), which also reflects the live inventory.
    if (!m_runningCore)
        m_transactionAssignments = namedAssignments(m_assignments);
    m_submitted = m_document.toJson();
    m_error.clear();
    m_busy = true;
    m_submitPending = true;
    emit changed();
    // Tries to send at once; if the client or capture is not idle yet, the timer retries every 20
    // ms.
    pump();
    return true;
}

void CoreInputSession::pump()
{
    // A deferred running-mode close takes precedence over everything else and completes once both
    // sides are idle.
    if (m_runningCore && m_closePending) {
        if (clientIdle() && liveIdle())
            close();
        return;
    }
    if (!m_submitPending || !clientIdle() || !liveIdle())
        return;
    // Cleared before sending, so a refused send fails once instead of being retried on every tick.
    m_submitPending = false;
    if (!m_runningCore) {
        if (!m_client.sendDocument(InputRequest::APPLY, m_submitted))
            fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Cannot submit input draft")));
        return;
    }
    if (!m_runningCore->saveInput(m_submitted, m_revision, namedAssignments(devices())))
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Running core cannot save input settings")));
}

// Sends one ASSIGN per call and removes it first, so each role goes out once. Its OK reply comes
// back through handleReply into this method again. With none left, SAVE is sent.
void CoreInputSession::sendNextAssignment()
{
    if (!m_transactionAssignments.isEmpty()) {
        const auto first = m_transactionAssignments.begin();
        InputRequest request;
        request.set_operation(InputRequest::ASSIGN);
        request.set_selector(first.key().toStdString());
        request.set_handle(first.value());
        m_transactionAssignments.erase(first);
        if (!m_client.request(std::move(request)))
            fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Cannot assign selected device")));
        return;
    }
    if (!m_client.sendDocument(InputRequest::SAVE, QByteArray()))
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input service cannot continue the transaction")));
}

void CoreInputSession::confirmSave()
{
    // The saved profile is the one submitted: the same bytes that went out with APPLY.
    if (m_submitted.isEmpty() || !m_document.parseProfile(m_submitted)) {
        fail(inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Save acknowledgement has no matching snapshot")));
        return;
    }
    m_submitted.clear();
    m_assignments.clear();
    m_live.setNextCatalogAt(0);
    m_error.clear();
    m_busy = false;
    emit changed();
    emit saved();
}

RoleAssignments CoreInputSession::devices() const
{
    // Explicit assignments win over the inventory, and inventory roles with device id 0 are
    // skipped. For example, {p1:3} with an inventory of p1→5, p2→9, p3→0 gives {p1:3, p2:9}.
    RoleAssignments result = m_assignments;
    for (const protocol::InputRole &role : m_live.inventory().roles()) {
        const QString id = QString::fromStdString(role.id());
        if (role.device_id() != 0 && !result.contains(id))
            result.insert(id, role.device_id());
    }
    return result;
}

bool CoreInputSession::openRunning(RunningInputCore *core)
{
    // Cleared even when the open is then refused.
    m_closePending = false;
    if (!core || m_busy || dirty() || m_client.attachedCore() || m_client.serviceState() != QProcess::NotRunning
        || m_runningCore)
        return false;
    // These refusals set m_error directly and leave m_busy and the current state untouched.
    if (core->state() != QLatin1String("Running")) {
        m_error = inputtexts::translated(
            QT_TRANSLATE_NOOP("Orvanel", "Wait for the game to finish starting before editing input"));
        emit changed();
        return false;
    }
    if (!core->inputReloadSupported()) {
        m_error = inputtexts::translated(
            QT_TRANSLATE_NOOP("Orvanel", "This core cannot reload input while a game is running"));
        emit changed();
        return false;
    }
    m_document = InputBindingDocument();
    m_profileBytes.clear();
    m_actionsBytes.clear();
    m_defaultsBytes.clear();
    m_catalogBytes.clear();
    m_submitted.clear();
    m_live.reset();
    m_assignments.clear();
    m_keyboard.clear();
    m_revision = 0;
    m_error.clear();
    m_runningCore = core;
    m_busy = true;
    m_loaded = false;
    emit changed();

    // The client is attached first, so live capture's requests go through the same core. The three
    // connections are kept for disconnectRunningCore.
    m_client.attachRunning(core);
    m_runningConnections[0] = connect(core, &RunningInputCore::inputDocumentResult, this,
                                      &CoreInputSession::handleRunningReply);
    m_runningConnections[1] = connect(core, &RunningInputCore::closed, this, &CoreInputSession::runningCoreClosed);
    m_runningConnections[2] = connect(core, &RunningInputCore::changed, this, &CoreInputSession::runningCoreChanged);
    // If the read is refused, the attach and the connections are undone before failing, which
    // leaves the session as it was before the call.
    if (core->readInput())
        return true;
    m_client.detachRunning();
    disconnectRunningCore();
    m_runningCore = nullptr;
    fail(inputtexts::translated(QT_TRANSLATE_NOOP(
        "Orvanel", "Running core cannot read input settings; try again when the current command completes")));
    return false;
}

void CoreInputSession::disconnectRunningCore()
{
    for (QMetaObject::Connection &connection : m_runningConnections)
        disconnect(connection);
}

void CoreInputSession::handleRunningReply(int operation, bool success, const QByteArray &profile,
                                          const QByteArray &actions, const QByteArray &defaults,
                                          const QVariantList &keyboard, qulonglong revision, bool stored,
                                          bool applied, const QString &error)
{
    if (!m_runningCore || (operation != GameRequest::INPUT_READ && operation != GameRequest::INPUT_SAVE))
        return;
    // The stop is checked before success, so a reply from a game that has stopped never counts as
    // loaded or saved.
    if (m_runningCore->state() != QLatin1String("Running")) {
        m_loaded = false;
        fail(inputtexts::translated(
            QT_TRANSLATE_NOOP("Orvanel", "Game stopped during input request; reopen settings to verify the result")));
        return;
    }
    if (!success) {
        fail(error.isEmpty()
                 ? inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Running core rejected the input operation"))
                 : error);
        return;
    }
    if (operation == GameRequest::INPUT_READ) {
        if (aimCheckFails(profile))
            return;
        // Seeded with the core's error text; parse overwrites it when it fails.
        QString message = error;
        if (!m_document.parse(profile, actions, defaults, message)) {
            fail(message);
            return;
        }
        m_keyboard = keyboard;
        // Kept on the session for saveInput and mirrored to the client, so live requests carry the
        // same revision.
        m_revision = revision;
        if (m_client.attachedCore())
            m_client.setRevision(revision);
        m_busy = false;
        m_loaded = true;
        emit changed();
        return;
    }
    // A save counts only if the core reports it both stored and applied and the submitted snapshot
    // still parses as the saved profile.
    if (!stored || !applied || m_submitted.isEmpty() || !m_document.parseProfile(m_submitted)) {
        fail(inputtexts::translated(
            QT_TRANSLATE_NOOP("Orvanel", "Running core did not confirm the saved input draft")));
        return;
    }
    m_submitted.clear();
    m_revision = revision;
    if (m_client.attachedCore())
        m_client.setRevision(revision);
    m_error.clear();
    m_busy = false;
    emit changed();
    emit saved();
}

void CoreInputSession::runningCoreChanged()
{
    if (!m_runningCore)
        return;
    // Leaving the Running state while loaded fails the session, with the message chosen by whether
    // a save was in flight.
    if (m_loaded && m_runningCore->state() != QLatin1String("Running")) {
        m_loaded = false;
        fail(inputtexts::translated(m_submitted.isEmpty() ? kGameStopped : kGameStoppedDuringSave));
    }
    // An inactive core closes the session only when the draft is clean; a dirty draft stays open
    // so the edits remain visible.
    if (m_runningCore && !m_runningCore->active() && !dirty())
        close();
}

void CoreInputSession::runningCoreClosed()
{
    if (!m_runningCore)
        return;
    // An existing error is kept rather than overwritten with the stop message.
    if (m_error.isEmpty()) {
        m_loaded = false;
        fail(inputtexts::translated(m_submitted.isEmpty() ? kGameStopped : kGameStoppedDuringSave));
    }
    if (m_runningCore && !dirty())
        close();
}

void CoreInputSession::close()
{
    // Refused while edits are unsaved or a transaction runs, so closing never drops work.
    if (dirty() || m_busy)
        return;
    // Service mode stays busy until the client reports closed, which clientClosed then completes.
    if (!m_runningCore) {
        m_live.setFocused(false);
        m_error.clear();
        m_busy = true;
        emit changed();
        m_client.close();
        return;
    }
    m_live.setFocused(false);
    // A core that is still active with work outstanding defers the close to pump; an inactive core
    // is not waited on.
    if (m_runningCore->active() && (!clientIdle() || !liveIdle())) {
        m_closePending = true;
        return;
    }
    m_closePending = false;
    m_client.detachRunning();
    m_live.reset();
    disconnectRunningCore();
    m_loaded = false;
    m_runningCore = nullptr;
    m_keyboard.clear();
    m_error.clear();
    emit changed();
    emit closed();
}

void CoreInputSession::clientClosed()
{
    // Running mode ends in close itself; the client's closed there is only its detach.
    if (m_runningCore)
        return;
    // Completes a service-mode close.
    m_live.reset();
    m_busy = false;
    m_loaded = false;
    emit changed();
    emit closed();
}

void CoreInputSession::discard()
{
    // Refused during a transaction. Otherwise it reverts the draft to the saved profile and also
    // drops unsaved device assignments and any capture.
    if (m_busy)
        return;
    m_live.cancel();
    m_assignments.clear();
    m_document.draft = m_document.saved;
    m_error.clear();
    emit changed();
}

} // namespace orvanel
