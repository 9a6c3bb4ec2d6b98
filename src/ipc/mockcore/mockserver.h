#pragma once

#include "frame.h"
#include "mockbehaviour.h"
#include "mockgame.h"
#include "mockinput.h"
#include "mockrecord.h"
#include "mockscript.h"
#include "servicecontext.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QLocalSocket;

namespace orvanel::mockcore {

// The mock core's endpoint: listens on the endpoint it was given, accepts one front-end connection,
// checks the hello with its session token and role, and answers with its ServerHello. On a service
// endpoint every request then goes to a ServiceContext, and once that is initialised for a runtime
// the game requests go to the game mode (mockgame.h); on a game endpoint they go there at once. An
// input service (initialised for input, or on its own input endpoint) hands input requests and focus
// notices to the input mode (mockinput.h).
// The misbehaviour flags bend what goes on the wire; a script replaces the answers to the
// operations it names. The program ends when the front end hangs up or closes the service.
class MockServer : public QObject
{
public:
    enum class Endpoint { Service, Game, Input };

    MockServer(const MockBehaviour &behaviour, MockScript script, MockRecord &record, Endpoint kind,
               const QString &endpoint, const QString &token);
    ~MockServer() override;

    bool listen(QString *error);

private:
    void acceptConnection();
    void readIncoming();
    void dispatch(const ipc::Frame &frame);
    void answerHello(const ipc::Frame &frame);
    void sendFromContext(const protocol::Envelope &envelope, std::uint64_t id);
    void sendProgress();
    void send(const protocol::Envelope &envelope, std::uint64_t id);
    void writeRaw(const QByteArray &bytes);
    bool sendScripted(const QString &operation, std::uint64_t requestId);
    void startGame(const QString &workFolder, const QString &overlayFile, const QString &package, const QString &state);
    void startInput(const QString &package, const QString &state);
    void sendGame(protocol::Envelope &envelope, std::uint64_t id);
    void carryOut(MockScript::Then then, int exitCode);
    [[noreturn]] void exitNow(int code, const char *message);
    void finish(int code);
    QJsonObject runOperation(const protocol::ServiceRequest &request, const ipc::ServiceContext &context,
                             std::stop_token stop) const;

    MockBehaviour behaviour;
    MockScript script;
    MockRecord &record;
    Endpoint kind;
    QString endpoint;
    QString token;
    QLocalServer server;
    QPointer<QLocalSocket> connection;
    QByteArray inbox;
    bool greeted = false;
    bool silent = false;  // a script told it to answer nothing more
    bool dropped = false; // a script told it to hang up and stay
    std::unique_ptr<ipc::ServiceContext> context;
    std::unique_ptr<MockInput> input;
    std::unique_ptr<MockGame> game;
    QTimer progressTimer;
    std::string progressJob;
};

} // namespace orvanel::mockcore
