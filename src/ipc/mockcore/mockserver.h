#pragma once

#include "frame.h"
#include "mockbehaviour.h"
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

// The mock core's service endpoint: listens on the endpoint it was given, accepts one front-end
// connection, checks the hello and its session token, answers with its ServerHello and then
// hands every request to a ServiceContext. The misbehaviour flags bend what goes on the wire; a
// script replaces the answers to the operations it names.
// The program ends when the front end hangs up or closes the service.
class MockServer : public QObject
{
public:
    MockServer(const MockBehaviour &behaviour, MockScript script, const QString &endpoint, const QString &token,
               MockRecord &record);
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
    [[noreturn]] void exitNow(int code, const char *message);
    void finish(int code);
    QJsonObject runOperation(const protocol::ServiceRequest &request, const ipc::ServiceContext &context,
                             std::stop_token stop) const;

    MockBehaviour behaviour;
    MockScript script;
    MockRecord &record;
    QString endpoint;
    QString token;
    QLocalServer server;
    QPointer<QLocalSocket> connection;
    QByteArray inbox;
    bool greeted = false;
    std::unique_ptr<ipc::ServiceContext> context;
    QTimer progressTimer;
    std::string progressJob;
};

} // namespace orvanel::mockcore
