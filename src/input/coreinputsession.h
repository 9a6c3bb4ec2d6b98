#pragma once

#include "coreinputclient.h"
#include "inputbindingdocument.h"
#include "liveinput.h"
#include "runninginputcore.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

namespace orvanel {

// The editing session for the input bindings of one game. In service mode it starts the core's
// input service through its client and loads the profile, actions, defaults and catalogue in one
// transaction; in running mode it reads and saves through the core of the running game while its
// client rides that core for live requests. It keeps the draft the user edits (the edit operations
// change only the draft, the session's role assignments and the error text), and writes the draft
// back in one short transaction that counts only once the core confirmed it durably. Every failure
// leaves the draft as it was and sets `error`; refusals return false without a text. The binding
// model owns one session and reads its state directly. GUI thread only.
class CoreInputSession : public QObject
{
    Q_OBJECT

public:
    explicit CoreInputSession(QObject *parent = nullptr);

    // Service mode: the nine start parameters of the client, passed on unchanged.
    bool open(const QString &program, const QString &package, const QString &state, const QString &gameId,
              bool enableProviders, const QString &expectedCoreId, const QString &context, bool nativeGameIds,
              const QJsonObject &requestedChoice);
    // Running mode: attach to a running game's core and read its input document.
    bool openRunning(RunningInputCore *core);
    // Submits the dirty draft; the pump sends it once the client and live capture are idle.
    bool save();
    void close();
    void discard();

    // Loaded, and the core can take input requests now.
    bool isRunning() const;
    // The session's role assignments completed by the roles the live inventory assigns.
    RoleAssignments devices() const;

    // Draft edits.
    bool bindControl(const QString &action, int index, const protocol::InputElement &element, float value,
                     float output);
    bool setBindingKey(int index, uint usage);
    bool bindPhysicalKey(const QString &action, int index, uint usage, float direction);
    bool addKey(const QString &action, uint usage);
    bool tuneBinding(int index, const QVariantMap &changes);
    bool removeBinding(int index);
    bool setPositionConfiguration(const QJsonObject &group, const QVariantMap &values);
    bool resetPositionConfiguration(const QJsonObject &group);
    bool setAimConfiguration(const QString &xAction, const QString &yAction, const QVariantMap &values);
    bool resetAimConfiguration(const QString &xAction, const QString &yAction);
    bool clearPlayerBindings(const QString &group);
    bool useWindowMouse(const QString &action, const QString &backend);
    bool clearConflictingSystemPointers(const QStringList &groups);
    void restoreDefaults();
    // Takes another regional variant's profile into the draft (service mode only); the reason of a
    // refusal goes to `message`.
    bool importDraft(const QByteArray &profile, const QJsonArray &actions, QString *message);

    const InputBindingDocument &document() const { return m_document; }
    bool busy() const { return m_busy; }
    bool loaded() const { return m_loaded; }
    const QString &error() const { return m_error; }
    // `error` is the failure of a service whose program could not be started: the pages tell it
    // from every other failure by this, not by its text, which is in the user's language.
    bool serviceMissing() const { return !m_missingServiceError.isEmpty() && m_error == m_missingServiceError; }
    RunningInputCore *runningCore() const { return m_runningCore; }
    const QVariantList &keyboard() const { return m_keyboard; }
    const LiveInput &live() const { return m_live; }
    LiveInput &live() { return m_live; }
    const CoreInputClient &client() const { return m_client; }
    CoreInputClient &client() { return m_client; }
    // The draft differs from the saved profile.
    bool dirty() const { return m_document.draft != m_document.saved; }

signals:
    void changed();
    void saved();
    void closed();

public slots:
    void pump();
    void handleReply(orvanel::protocol::InputRequest::Operation operation,
                     orvanel::protocol::InputReply::Status status, const QByteArray &document,
                     const QString &message);
    void fail(const QString &message);

private:
    friend struct CoreInputSessionProbe;

    bool clientIdle() const;
    bool liveIdle() const;
    bool mayCapture() const;
    bool editApplied();
    void requestProfile();
    void finishLoad();
    bool aimCheckFails(const QByteArray &profile);
    void sendNextAssignment();
    void confirmSave();
    RoleAssignments namedAssignments(const RoleAssignments &assignments) const;
    void handleRunningReply(int operation, bool success, const QByteArray &profile, const QByteArray &actions,
                            const QByteArray &defaults, const QVariantList &keyboard, qulonglong revision,
                            bool stored, bool applied, const QString &error);
    void runningCoreChanged();
    void runningCoreClosed();
    void disconnectRunningCore();
    void clientClosed();

    // Edits (coreinputsession_edits.cpp).
    bool editable() const;
    const protocol::InputDevice *selectedDevice() const;
    bool separateRole(const protocol::InputDevice &device, bool midiPorts) const;
    void recordRole(const QString &role, const protocol::InputDevice &device);
    bool knownKey(uint usage) const;

    CoreInputClient m_client;
    LiveInput m_live;
    QTimer m_pumpTimer;
    RoleAssignments m_assignments;
    RoleAssignments m_transactionAssignments;
    bool m_submitPending = false;
    bool m_opening = false;
    bool m_closePending = false;
    QPointer<RunningInputCore> m_runningCore;
    QMetaObject::Connection m_runningConnections[3];
    QVariantList m_keyboard;
    quint64 m_revision = 0;
    InputBindingDocument m_document;
    QByteArray m_profileBytes;
    QByteArray m_actionsBytes;
    QByteArray m_defaultsBytes;
    QByteArray m_catalogBytes;
    QByteArray m_submitted;
    QString m_error;
    QString m_missingServiceError; // the error of the last failure, when the client's service was missing
    bool m_busy = false;
    bool m_loaded = false;
};

} // namespace orvanel
