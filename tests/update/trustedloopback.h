/*
 * Builds a loopback HTTPS server from a certificate made with a temporary folder's path, and adds
 * that certificate to the process-wide default TLS configuration. Call start() first: server() and
 * url() dereference the server pointer, which is null until then.
 */
#pragma once

#include "loopbackhttpserver.h"

#include <QSslConfiguration>
#include <QTemporaryDir>

#include <memory>

// An HTTPS server on 127.0.0.1 whose certificate, made for the test run, this process trusts.
class TrustedLoopback
{
public:
    bool start()
    {
        const std::optional<testkit::TlsIdentity> identity = testkit::makeLoopbackTlsIdentity(m_folder.path());
        if (!identity)
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(identity->certificate);
        // Later connections that use the default configuration, such as the update download, now
        // accept the server's certificate.
        QSslConfiguration::setDefaultConfiguration(configuration);
        m_server = std::make_unique<testkit::LoopbackHttpServer>(identity);
        return m_server->isListening();
    }

    testkit::LoopbackHttpServer &server() { return *m_server; }
    QString url(const QString &path) const { return m_server->url(path); }

private:
    // Keeps the certificate files for the object's lifetime; the folder is removed with it.
    QTemporaryDir m_folder;
    std::unique_ptr<testkit::LoopbackHttpServer> m_server;
};
