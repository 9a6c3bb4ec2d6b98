#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

namespace orvanel {

namespace platform {
class FileLock;
}

// One front end per user: the first start holds the lock file "launcher.lock" in the instance
// folder and listens for activation requests in its private folder of local connections, whose
// path it writes beside the lock ("launcher.endpoint"); a later start finds the lock taken, reads
// that path whatever its own environment, sends "activate\n" to the running instance (which then
// shows its window) and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // How long acquire() keeps trying to reach a running instance, and how long a connection may
    // stay silent. The defaults are the product's; tests shorten them.
    struct Timing {
        int attempts = 20;
        int connectMs = 100;
        int writeMs = 500;
        int pauseMs = 50;
        int idleConnectionMs = 1000;
    };

    enum AcquireResult { Acquired = 0, ActivatedOther = 1, Failed = 2 };

    // Touches no file and does not listen until acquire().
    explicit SingleInstance(QString instanceDirectory, QObject *parent = nullptr);
    // Stops listening, then releases the lock.
    ~SingleInstance() override;

    // ".orvanel/instance" in the user's home folder, which every copy of the program finds
    // whatever its storage roots and its session's runtime and temporary folders.
    static QString instanceDirectory();

    // Acquired: this process holds the lock and listens. ActivatedOther: another process holds it
    // and was sent the activation line. Failed: errorText() says why. Blocks for at most the
    // attempts of the timing.
    int acquire();

    // Why acquire() failed, translated when asked for: a start that fails here ends before the
    // interface's catalogue is installed, and installs it only to show this.
    QString errorText() const;

    // After a failed acquire(): another instance runs, but could not be reached. No second
    // instance may start then.
    bool runningElsewhere() const { return m_runningElsewhere; }

    // "orvanel-launcher-" and 32 hexadecimal digits of the instance directory's SHA-256.
    QString serverName() const { return m_serverName; }

    void setTiming(const Timing &timing) { m_timing = timing; }

signals:
    void activationRequested();

private:
    void acceptConnections();
    bool listen();
    bool activateRunningInstance();
    QString endpointRecordPath() const;

    // What acquire() ran into; the texts of the program's own are made by errorText().
    enum class Failure { None, InstanceDirectory, InstanceLock, RunningElsewhere, Described };

    void fail(Failure failure, const QString &description = QString());

    QString m_instanceDirectory;
    QString m_serverName;
    Failure m_failure = Failure::None;
    QString m_description; // the reason of a Described failure, as its source gave it
    Timing m_timing;
    bool m_runningElsewhere = false;
    std::unique_ptr<platform::FileLock> m_lock;
    QLocalServer m_server; // declared after the lock: destroyed, and so closed, before it is released
};

} // namespace orvanel
