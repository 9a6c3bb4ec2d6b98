#pragma once

#include "orvanel_protocol.pb.h"
#include "runninginputcore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantList>

#include <cstdint>
#include <memory>

namespace orvanel {

// The front end's client of a core's input configuration service. In service mode it runs the
// core's input service as a child process in a process group of its own, reaches it over a local
// socket in a private folder, shakes hands (optionally initialising the service) and opens an input
// session; in attached mode it sends the same requests through the core of a running game. Either
// way it carries one request at a time and reports every accepted reply as `completed`; a failure
// is reported once through `failed` and leaves the client refusing requests until the next start or
// attach. It never holds the user's draft: texts ending in "draft retained" say the editing session
// still has it. GUI thread only; the handlers of its signals may send the next request at once.
class CoreInputClient : public QObject
{
    Q_OBJECT

public:
    // The waits of the client. The defaults are the real ones; tests shorten them.
    struct Timings {
        int connectRetryMs = 50;
        int responseMs = 18000;     // connection plus handshake, and every reply
        int releaseMs = 3000;       // the service's exit after it confirmed CLOSE
        int exitGraceMs = 250;      // a dropped connection waits this long for the service's exit
        int teardownWaitMs = 1000;  // each of the destructor's three waits
    };

    explicit CoreInputClient(QObject *parent = nullptr);
    // Emits nothing; a service still running is given a moment, then terminated, then killed.
    ~CoreInputClient() override;

    CoreInputClient(const CoreInputClient &) = delete;
    CoreInputClient &operator=(const CoreInputClient &) = delete;

    void setTimings(const Timings &timings);

    // Starts the core's input service for one game. True when the process was started; false on
    // every other outcome, with `failed` when the reason is worth telling.
    bool start(const QString &program, const QString &package, const QString &state, const QString &gameId,
               bool enableProviders, const QString &expectedCoreId, const QString &context, bool nativeGameIds,
               const QJsonObject &requestedChoice);
    // Ends the session: CLOSE in service mode (after a request still in flight), detach when attached.
    void close();

    // Sends one request, stamped with the session and revision. False when it cannot be carried now.
    bool request(protocol::InputRequest request);
    bool sendDocument(protocol::InputRequest::Operation operation, const QByteArray &document);
    // Records the editor's focus and tells an open service about it.
    void setFocus(bool focused);

    // Rides the input side of a running game's core instead of a service of its own.
    void attachRunning(RunningInputCore *core);
    void detachRunning();

    RunningInputCore *attachedCore() const { return m_attachedCore; }
    bool liveSupported() const { return m_liveSupported; }
    bool aimSupported() const { return m_aimSupported; }
    bool aimTestSupported() const { return m_aimTestSupported; }
    bool positionSupported() const { return m_positionSupported; }
    bool nativeChoiceSupported() const { return m_nativeChoiceSupported; }
    std::uint64_t pendingRequestId() const { return m_pendingRequestId; }
    std::uint64_t sessionId() const { return m_sessionId; }
    std::uint64_t revision() const { return m_revision; }
    protocol::InputRequest::Operation pendingOperation() const { return m_pendingOperation; }
    bool closing() const { return m_closing; }
    bool hasFailed() const { return m_hasFailed; }
    // The last start failed because the service's program is not an executable file; cleared by
    // every start and attach.
    bool serviceMissing() const { return m_serviceMissing; }
    const protocol::InputReply &lastReply() const { return m_lastReply; }
    const QVariantList &physicalKeys() const { return m_physicalKeys; }
    const QJsonObject &openedChoice() const { return m_openedChoice; }
    bool serviceRunning() const { return m_process.state() == QProcess::Running; }
    QProcess::ProcessState serviceState() const { return m_process.state(); }
    // The private folder of the current service; empty before the first start.
    QString privateFolder() const;

    // The revision a running core reported through another channel.
    void setRevision(std::uint64_t revision) { m_revision = revision; }

signals:
    void opened();
    void completed(orvanel::protocol::InputRequest::Operation operation, orvanel::protocol::InputReply::Status status,
                   const QByteArray &document, const QString &message);
    void failed(const QString &message);
    void closed();

private slots:
    void connectToService();
    void readReplies();

private:
    friend struct CoreInputClientProbe; // tests and the reply fuzzer look inside

    // The process and the connection (coreinputclient.cpp).
    void sendHello();
    bool send(protocol::Envelope &envelope);
    bool receive(const QByteArray &bytes);
    void handleFrame(std::uint64_t id, protocol::Envelope &envelope);
    void handleHandshake(const protocol::Envelope &envelope);
    void handleInitialization(const protocol::Envelope &envelope);
    void collectStandardError();
    void processError(QProcess::ProcessError error);
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void socketDisconnected();
    void responseExpired();
    void killExpired();
    void fail(const QString &message);

    // Requests and replies (coreinputclient_requests.cpp).
    void sendOpenRequest();
    void handleReply(protocol::Envelope &envelope);
    void handleOpenReply(const protocol::InputReply &reply);
    void handleRunningReply(const protocol::InputReply &reply);

    // In declaration order of the design; the process and socket come before the timers that
    // drive them, so they are torn down after them.
    bool m_serviceInitialization = false;
    bool m_initializationPending = false;
    QString m_serviceContextId;
    protocol::ServiceInitialize m_serviceInit;
    QPointer<RunningInputCore> m_attachedCore;
    QMetaObject::Connection m_attachment;
    QProcess m_process;
    QLocalSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_responseTimer;
    QTimer m_killTimer; // a failed service that ignores the polite stop
    std::unique_ptr<QTemporaryDir> m_privateFolder;
    QString m_endpoint;
    QString m_token;
    QString m_gameId;
    QString m_expectedCoreId = QStringLiteral("igspc");
    QByteArray m_receiveBuffer;
    QByteArray m_stderrTail;
    QVariantList m_physicalKeys;
    protocol::InputReply m_lastReply;
    bool m_liveSupported = false;
    bool m_aimSupported = false;
    bool m_aimTestSupported = false;
    bool m_positionSupported = false;
    bool m_nativeGameIds = false;
    bool m_nativeChoiceSupported = false;
    QJsonObject m_requestedChoice;
    QJsonObject m_openedChoice;
    std::uint64_t m_requestCounter = 0;
    std::uint64_t m_pendingRequestId = 0;
    std::uint64_t m_sessionId = 0;
    std::uint64_t m_revision = 0;
    protocol::InputRequest::Operation m_pendingOperation = protocol::InputRequest::UNSPECIFIED;
    bool m_handshakeDone = false;
    bool m_closing = false;
    bool m_hasFailed = false;
    bool m_serviceMissing = false;
    bool m_focused = false;
    bool m_releaseConfirmed = false;
    bool m_reading = false;
    Timings m_timings;
};

} // namespace orvanel
