#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantList>

namespace orvanel {

// Pointing devices the system reports but the user cannot read, and the system authorization
// that grants access to one of them until it is unplugged. This platform blocks no device and
// offers no authorization: `blocked` only ever becomes empty and `authorize` does nothing. The
// outcome handling of the authorization process stays so the editor reads the same texts
// wherever one is started.
class PointerAccess : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canAuthorize READ canAuthorize CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY changed)

public:
    explicit PointerAccess(QObject *parent = nullptr);

    QVariantList blocked() const { return m_blocked; }
    bool busy() const { return m_authorizer.state() != QProcess::NotRunning; }
    bool canAuthorize() const { return false; }
    QString status() const { return m_status; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void authorize(const QString &id);

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    // Test builds only: runs `program` as the authorization process, so tests see how each way it
    // ends is reported.
    void startAuthorizerForTesting(const QString &program, const QStringList &arguments);
#endif

signals:
    void changed();

private:
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError();

    QProcess m_authorizer;
    QVariantList m_blocked;
    QString m_status;
};

} // namespace orvanel
