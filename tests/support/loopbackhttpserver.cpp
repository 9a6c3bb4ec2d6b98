/*
 * Serves scripted HTTP answers on a loopback port from a thread of its own. The constructor starts
 * that thread, moves a Worker onto it and blocks until it listens, so port() is known when
 * construction returns. Each accepted socket becomes a Connection that parses one request head,
 * takes its answer from nextResponse (which also records the request) and then writes the head and
 * streams the body by timers as the response's delay, chunk, stall and length settings say. The
 * test's thread adds routes and reads requests through the same mutex.
 */
#include "loopbackhttpserver.h"

#include "packagetestkit.h"

#include <QDir>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace testkit {

namespace {

// Codes not listed still get a phrase, so the status line keeps its three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// One client connection: reads one request, answers it by its script, then closes (or stalls).
class Connection : public QObject
{
public:
    // The socket becomes the connection's child, so it goes when the connection deletes itself on
    // disconnect.
    Connection(QTcpSocket *socket, LoopbackHttpServer *server, const QElapsedTimer &clock, QObject *parent)
        : QObject(parent), m_socket(socket), m_server(server), m_clock(clock)
    {
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { readRequest(); });
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // A TLS connection arrives after its handshake, possibly with the request already read.
        QMetaObject::invokeMethod(this, [this] { readRequest(); }, Qt::QueuedConnection);
    }

private:
    // Bytes are drained into the buffer even after the answer, and only the head up to the blank
    // line is parsed; any request body is ignored. For "GET /a?b=1 HTTP/1.1" the method is "GET"
    // and the target "/a?b=1".
    void readRequest()
    {
        m_buffer += m_socket->readAll();
        if (m_answered)
            return;
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Set before answering, so later readyRead signals on this connection never produce a
        // second response.
        m_answered = true;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        HttpRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        // Splitting on '\n' leaves a trailing '\r' that trimmed() removes; a line with no colon,
        // or one at its start, is skipped, and a repeated header name keeps its last value.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        request.atMs = m_clock.elapsed();
        m_response = m_server->nextResponse(request);
        if (m_response.headerDelayMs > 0)
            QTimer::singleShot(m_response.headerDelayMs, this, [this] { sendHead(); });
        else
            sendHead();
    }

    void sendHead()
    {
        // Scripted headers go out as given and in order, before the Content-Length this function
        // adds itself.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' + reasonPhrase(m_response.status)
            + "\r\n";
        for (const auto &[name, value] : std::as_const(m_response.headers))
            head += name + ": " + value + "\r\n";
        // -1 sends no length, -2 the real body size, and any other value as given even when it is
        // wrong: 100 for a 10-byte body announces 100.
        if (m_response.contentLength != -1)
            head += "Content-Length: "
                + QByteArray::number(m_response.contentLength == -2 ? m_response.body.size() : m_response.contentLength)
                + "\r\n";
        // Every response announces its close, so a client never reuses the connection for another
        // request.
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        sendBody();
    }

    void sendBody()
    {
        const QByteArray &body = m_response.body;
        // The stall check comes first, so a stalled body sends nothing more even when bytes
        // remain.
        if (m_response.stallAfter >= 0 && m_sent >= m_response.stallAfter)
            return; // keep the connection open and silent
        if (m_sent >= body.size()) {
            // A body that ends at the close (no or a too large Content-Length) needs the close. Any
            // other response is left for the client to close: closing at once can reach the client
            // before it has read the status line, and Qt then sends the request a second time.
            const qint64 announced = m_response.contentLength == -2 ? body.size() : m_response.contentLength;
            if (announced == -1 || announced > body.size())
                QTimer::singleShot(50, m_socket, [socket = m_socket] { socket->disconnectFromHost(); });
            return;
        }
        // With chunkBytes 4, stallAfter 10 and a 12-byte body this sends 4, then 4, then min(4, 2)
        // = 2, and stalls at 10.
        qint64 count = m_response.chunkBytes > 0 ? m_response.chunkBytes : body.size() - m_sent;
        if (m_response.stallAfter >= 0)
            count = std::min(count, m_response.stallAfter - m_sent);
        m_socket->write(body.mid(m_sent, count));
        m_sent += count;
        // Even with no delay the next chunk waits for the event loop, so the socket can flush
        // between chunks.
        QTimer::singleShot(m_response.chunkDelayMs, this, [this] { sendBody(); });
    }

    QTcpSocket *m_socket;
    LoopbackHttpServer *m_server;
    // The server's clock, read for each request's atMs.
    const QElapsedTimer &m_clock;
    QByteArray m_buffer;
    bool m_answered = false;
    HttpResponse m_response;
    qint64 m_sent = 0;
};

} // namespace

// Lives on the server thread and owns the listening server and, as children, all Connections.
class LoopbackHttpServer::Worker : public QObject
{
public:
    explicit Worker(LoopbackHttpServer *owner) : m_owner(owner) {}

    quint16 listen(const QElapsedTimer &clock, const std::optional<TlsIdentity> &tls)
    {
        // Drains every pending socket, as one signal can stand for several connections.
        const auto accept = [this, &clock] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                new Connection(socket, m_owner, clock, this);
        };
        if (tls) {
            auto *server = new QSslServer(this);
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(tls->certificate);
            configuration.setPrivateKey(tls->privateKey);
            // The server asks no certificate of its clients.
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(configuration);
            // Handed over once the handshake is done; a client that refuses the certificate
            // never becomes a connection.
            connect(server, &QTcpServer::pendingConnectionAvailable, this, accept);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, accept);
        }
        // Port 0 lets the system pick a free port; 0 is also returned when listening fails, which
        // isListening reports.
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

private:
    LoopbackHttpServer *m_owner;
    QTcpServer *m_server = nullptr;
};

LoopbackHttpServer::LoopbackHttpServer(std::optional<TlsIdentity> tls)
    : m_thread(std::make_unique<QThread>()), m_tls(tls.has_value())
{
    m_clock.start();
    m_thread->start();
    // The worker is made without a parent on this thread and only then moved, since an object with
    // a parent cannot change threads.
    m_worker = new Worker(this);
    m_worker->moveToThread(m_thread.get());
    QMetaObject::invokeMethod(
        m_worker, [this, &tls] { m_port = m_worker->listen(m_clock, tls); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Connections are children of the worker: all of them end with it, on their own thread, once
    // its event loop has stopped.
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    // wait() returns only once the event loop has stopped and the worker's deletion has run.
    m_thread->quit();
    m_thread->wait();
}

QString LoopbackHttpServer::url(const QString &pathAndQuery) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(m_port).arg(pathAndQuery);
}

void LoopbackHttpServer::route(const QByteArray &path, const QList<HttpResponse> &responses)
{
    QMutexLocker lock(&m_mutex);
    // Replaces any earlier list for the same path, along with what is left of it.
    m_routes.insert(path, responses);
}

QList<HttpRequest> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<HttpRequest> LoopbackHttpServer::requestsFor(const QByteArray &path) const
{
    QList<HttpRequest> matching;
    // Works on a copy taken under the lock, then matches the path without its query.
    for (const HttpRequest &request : requests()) {
        if (request.target.split('?').value(0) == path)
            matching.append(request);
    }
    return matching;
}

HttpResponse LoopbackHttpServer::nextResponse(const HttpRequest &request)
{
    QMutexLocker lock(&m_mutex);
    // Every request is recorded, including those answered with 404.
    m_requests.append(request);
    const QByteArray path = request.target.split('?').value(0);
    auto it = m_routes.find(path);
    if (it == m_routes.end() || it->isEmpty())
        return HttpResponse{404, {}, "not found"};
    // A list of more than one is consumed from the front and its last response repeats: [503, 200]
    // gives 503 once, then 200 for every later request.
    return it->size() > 1 ? it->takeFirst() : it->first();
}

std::optional<TlsIdentity> makeLoopbackTlsIdentity(const QString &folder)
{
    const QString certificatePath = QDir(folder).filePath(QStringLiteral("loopback-cert.pem"));
    const QString keyPath = QDir(folder).filePath(QStringLiteral("loopback-key.pem"));
    if (!run(QStringLiteral("openssl"),
             {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out",
              certificatePath}))
        return std::nullopt;
    TlsIdentity identity{QSslCertificate(readFile(certificatePath), QSsl::Pem),
                         QSslKey(readFile(keyPath), QSsl::Ec, QSsl::Pem)};
    // A file that does not parse yields no identity, just as a failed command does.
    if (identity.certificate.isNull() || identity.privateKey.isNull())
        return std::nullopt;
    return identity;
}

quint16 LoopbackHttpServer::closedPort()
{
    QTcpServer probe;
    // Binds a port picked by the system only to learn a free number, then closes it; 0 when
    // binding fails.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace testkit
