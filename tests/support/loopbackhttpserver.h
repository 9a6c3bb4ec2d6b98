#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>
#include <optional>

class QThread;

// A small HTTP/1.1 server on 127.0.0.1 for tests of code that fetches over the network. It runs on
// its own thread (the code under test blocks the test's thread in a local event loop) and answers
// each request from a script: per path, a list of responses used in turn, the last one repeating.
// A response can lie about its length, stream slowly, stall or cut the connection. Given a TLS
// identity it speaks HTTPS instead.
namespace testkit {

// A certificate for the address 127.0.0.1 with its private key.
struct TlsIdentity
{
    QSslCertificate certificate;
    QSslKey privateKey;
};

// A fresh self-signed identity for 127.0.0.1, made by the openssl command in `folder`; nothing
// when the command fails.
std::optional<TlsIdentity> makeLoopbackTlsIdentity(const QString &folder);

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 contentLength = -2; // -2: the body's size; -1: no Content-Length (the body ends at close)
    int chunkBytes = 0;        // 0: the whole body at once
    int chunkDelayMs = 0;      // pause before each chunk after the first
    qint64 stallAfter = -1;    // stop sending after this many body bytes and keep the connection open
    int headerDelayMs = 0;     // pause before the status line

    static HttpResponse ok(const QByteArray &body) { return HttpResponse{200, {}, body}; }
    static HttpResponse withStatus(int code, QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        return HttpResponse{code, std::move(headers), {}};
    }
    static HttpResponse redirect(int code, const QByteArray &location)
    {
        return HttpResponse{code, {{"Location", location}}, {}};
    }
};

struct HttpRequest
{
    QByteArray method;
    QByteArray target;                  // path and query as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case
    qint64 atMs = 0;                    // since the server started
};

class LoopbackHttpServer
{
public:
    explicit LoopbackHttpServer(std::optional<TlsIdentity> tls = std::nullopt);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or "https://...") followed by the path.
    QString url(const QString &pathAndQuery) const;

    // The responses for a path (query ignored); unknown paths get 404.
    void route(const QByteArray &path, const QList<HttpResponse> &responses);
    void route(const QByteArray &path, const HttpResponse &response) { route(path, QList<HttpResponse>{response}); }

    QList<HttpRequest> requests() const;
    QList<HttpRequest> requestsFor(const QByteArray &path) const;

    // A loopback port on which nothing listens (connections are refused).
    static quint16 closedPort();

    // Called on the server thread.
    HttpResponse nextResponse(const HttpRequest &request);

private:
    class Worker;
    mutable QMutex m_mutex;
    QHash<QByteArray, QList<HttpResponse>> m_routes;
    QList<HttpRequest> m_requests;
    QElapsedTimer m_clock;
    std::unique_ptr<QThread> m_thread;
    Worker *m_worker = nullptr;
    quint16 m_port = 0;
    bool m_tls = false;
};

} // namespace testkit
