/*
 * Copies one saved input profile to each regional target in turn, driven by a polling timer. start
 * stores the inputs and opens a session for the first target. step runs every stepMs and moves
 * that target through Opening, SavingToStart and AwaitingConfirmation; the session's saved signal
 * ends the wait for confirmation. finishTarget records the target's one result and enters Closing,
 * and step starts the next target only after the session's core and service have stopped or the
 * time limit has run out. After the last target the timer stops and finished reports every result.
 */
#include "regionalinputcopy.h"

#include "coreinputsession.h"
#include "inputtexts.h"

#include <QJsonDocument>
#include <QScopeGuard>

namespace orvanel {

namespace {

// Recorded as the reason when a target runs out of time before a result was recorded; it is
// translated where it is used.
const char *const kUnconfirmed =
    QT_TRANSLATE_NOOP("Orvanel", "Save could not be confirmed; reopen this region to verify");

// The profile's "game" member as text. Comparing it between the source and a target's draft shows
// whether the variant already uses the source's profile.
QString gameOf(const QJsonObject &profile)
{
    return profile.value(QLatin1String("game")).toString();
}

} // namespace

RegionalInputCopy::RegionalInputCopy(QObject *parent)
    : QObject(parent)
{
    // The interval starts from the default timings; setTimings can change it afterwards.
    m_stepTimer.setInterval(m_timings.stepMs);
    connect(&m_stepTimer, &QTimer::timeout, this, &RegionalInputCopy::step);
}

RegionalInputCopy::~RegionalInputCopy()
{
    // The session goes first: its signals must not reach a half-destroyed copy.
    m_session.reset();
}

void RegionalInputCopy::setTimings(const Timings &timings)
{
    // The new targetMs and client timings take effect for the next target opened, because
    // startNextTarget is what hands the client its timings.
    m_timings = timings;
    m_stepTimer.setInterval(timings.stepMs);
}

bool RegionalInputCopy::start(Source source, QList<Target> targets, QByteArray sourceDocument,
                              QJsonArray sourceControls)
{
    // The call is refused while a copy is running or when any input is empty; no state changes in
    // that case.
    if (m_phase != Idle || targets.isEmpty() || sourceDocument.isEmpty() || sourceControls.isEmpty())
        return false;
    m_source = std::move(source);
    m_targets = std::move(targets);
    m_sourceDocument = std::move(sourceDocument);
    m_sourceControls = std::move(sourceControls);
    m_results.clear();
    // Starts at -1 so that the increment in startNextTarget lands on target 0.
    m_index = -1;
    // The timer runs before the first session opens, so step is already polling it.
    m_stepTimer.start();
    startNextTarget();
    return true;
}

void RegionalInputCopy::startNextTarget()
{
    // The previous session is destroyed here, including a busy one that finishTarget left open.
    m_session.reset();
    ++m_index;
    // Past the last target: with two targets, the third call sees index 2 and reports the results.
    if (m_index >= m_targets.size()) {
        m_phase = Idle;
        m_stepTimer.stop();
        emit finished(QVariantMap{{QStringLiteral("regions"), m_results}});
        return;
    }
    m_phase = Opening;
    // Each target's time limit is measured from the moment it opens.
    m_clock.restart();
    m_session = std::make_unique<CoreInputSession>();
    m_session->client().setTimings(m_timings.client);
    connect(m_session.get(), &CoreInputSession::saved, this, &RegionalInputCopy::sessionSaved);
    const Target &target = m_targets.at(m_index);
    // A refusal shows as the session's error text or as the time limit; regional sessions run the
    // service without input providers.
    m_session->open(m_source.program, m_source.package, m_source.state, target.sessionGameId, false,
                    m_source.expectedCoreId, m_source.context, target.nativeGameIds, target.requestedChoice);
}

void RegionalInputCopy::appendResult(const QString &result, const QString &reason)
{
    const Target &target = m_targets.at(m_index);
    m_results.append(QVariantMap{{QStringLiteral("game"), target.gameId},
                                 {QStringLiteral("label"), target.label},
                                 {QStringLiteral("result"), result},
                                 {QStringLiteral("reason"), reason}});
}

void RegionalInputCopy::finishTarget(const QString &result, const QString &reason)
{
    // The result is recorded at once, so a close that later runs out of time adds no second entry.
    appendResult(result, reason);
    m_phase = Closing;
    // Closing gets its own targetMs budget, separate from the one for opening and saving.
    m_clock.restart();
    // A busy session is neither discarded nor closed; it goes when the next target starts.
    if (m_session && !m_session->busy()) {
        m_session->discard();
        m_session->close();
    }
}

void RegionalInputCopy::step()
{
    if (m_phase == Idle || m_stepping)
        return;
    m_stepping = true;
    // Clears the re-entry flag on every return path below.
    const auto done = qScopeGuard([this] { m_stepping = false; });

    if (m_clock.elapsed() > m_timings.targetMs) {
        // A target that times out while closing already has its result, so nothing is added; in
        // either case the copy moves on.
        if (m_phase != Closing)
            appendResult(QStringLiteral("failed"), inputtexts::translated(kUnconfirmed));
        startNextTarget();
        return;
    }
    if (m_phase == Closing) {
        const CoreInputClient &client = m_session->client();
        // The next target starts only when no core runs or is attached and the service process has
        // stopped.
        if (!m_session->runningCore() && !client.attachedCore() && client.serviceState() == QProcess::NotRunning)
            startNextTarget();
        return;
    }
    if (!m_session->error().isEmpty()) {
        finishTarget(QStringLiteral("failed"), m_session->error());
        return;
    }
    // Waits for the session to become idle and running before it reads or changes the draft.
    if (m_session->busy() || !m_session->isRunning())
        return;

    if (m_phase == Opening) {
        const QJsonObject source = QJsonDocument::fromJson(m_sourceDocument).object();
        // The target's draft already belongs to the source's game, so it is reported as shared and
        // nothing is imported.
        if (gameOf(source) == gameOf(m_session->document().draft)) {
            finishTarget(QStringLiteral("shared"), QString());
            return;
        }
        QString reason;
        if (!m_session->importDraft(m_sourceDocument, m_sourceControls, &reason)) {
            finishTarget(QStringLiteral("skipped"), reason);
            return;
        }
        // After the import the draft equals the saved document, so there is nothing to save.
        if (m_session->document().draft == m_session->document().saved) {
            finishTarget(QStringLiteral("unchanged"), QString());
            return;
        }
        // No return follows, so the same step continues into the saving block below.
        m_phase = SavingToStart;
    }
    if (m_phase == SavingToStart) {
        // Saving waits until no live input request is queued or in progress.
        if (m_session->live().requestQueued() || m_session->live().busy())
            return;
        // The phase is set before save() is called, so a saved signal that arrives from within the
        // call still counts.
        m_phase = AwaitingConfirmation;
        if (!m_session->save())
            finishTarget(QStringLiteral("failed"),
                         inputtexts::translated(QT_TRANSLATE_NOOP("Orvanel", "Input service could not accept the save")));
    }
}

void RegionalInputCopy::sessionSaved()
{
    // saved signals in any other phase are ignored.
    if (m_phase == AwaitingConfirmation)
        finishTarget(QStringLiteral("saved"), QString());
}

} // namespace orvanel
