#pragma once

// Shared by the tests that run orvanel_mock_core: where it is, how to ask it for a behaviour, and
// how to tell that it is gone.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cerrno>
#include <initializer_list>
#include <stop_token>
#include <thread>
#include <utility>

namespace mocktest {

inline QString mockCorePath()
{
    return QStringLiteral(ORVANEL_BINARY_DIR "/bin/orvanel_mock_core");
}

// Sets the mock core's variables for the lifetime of the object (the cores the code under test
// starts inherit our environment) and records the ids of every mock process started meanwhile.
class MockEnvironment
{
public:
    explicit MockEnvironment(std::initializer_list<std::pair<const char *, QByteArray>> settings = {})
    {
        pidFile = folder.filePath(QStringLiteral("pids"));
        set("ORVANEL_MOCK_PID_FILE", QFile::encodeName(pidFile));
        for (const auto &[name, value] : settings)
            set(name, value);
    }
    ~MockEnvironment()
    {
        for (const QByteArray &name : std::as_const(names))
            qunsetenv(name.constData());
    }
    MockEnvironment(const MockEnvironment &) = delete;
    MockEnvironment &operator=(const MockEnvironment &) = delete;

    void set(const char *name, const QByteArray &value)
    {
        qputenv(name, value);
        names.append(name);
    }

    QList<qint64> startedProcesses() const
    {
        QList<qint64> pids;
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    pids.append(line.toLongLong());
            }
        }
        return pids;
    }

    // True when none of the mock processes started so far still exists (reaped, not a zombie).
    bool allGone() const
    {
        for (const qint64 pid : startedProcesses()) {
            if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
                return false;
        }
        return true;
    }

private:
    QTemporaryDir folder;
    QString pidFile;
    QList<QByteArray> names;
};

// The mock core's record of what reached it ("ORVANEL_MOCK_RECORD"), one object per line.
class MockRecordLog
{
public:
    QByteArray variable() const { return QFile::encodeName(folder.filePath("record.jsonl")); }

    QList<QJsonObject> lines(const QString &event) const
    {
        QList<QJsonObject> found;
        QFile file(folder.filePath("record.jsonl"));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                const QJsonObject entry = QJsonDocument::fromJson(line).object();
                if (entry.value("event").toString() == event)
                    found.append(entry);
            }
        }
        return found;
    }

    QList<QJsonObject> requests(const char *operation) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &request : lines("request")) {
            if (request.value("operation").toString() == QLatin1String(operation))
                found.append(request);
        }
        return found;
    }

private:
    QTemporaryDir folder;
};

// Requests a stop after a delay, from another thread, as an owner cancelling an operation would.
class DelayedStop
{
public:
    explicit DelayedStop(int ms)
        : thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            source.request_stop();
        })
    {
    }
    std::stop_token token() const { return source.get_token(); }

private:
    std::stop_source source;
    std::jthread thread;
};

} // namespace mocktest
