#pragma once

#include "externalprobe.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <thread>

namespace orvanel::packages {

class Registry;

// Games whose files stay outside the library: a media image, or an installed "igspc" game folder.
// The installed core of the chosen system identifies the content on a probe thread; the identity
// is shown as `preview` and, once confirmed, kept as the game's registration in the document
// "library/external" of the front end's document store. Registrations can be moved to other
// content of the same game and media revision, or removed. Lives on the GUI thread; every failure
// becomes `error` and `changed`, nothing throws to the caller.
class ExternalContent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    // Reads "library/external" once; a failure to read it becomes `error`.
    explicit ExternalContent(Registry *registry, QObject *parent = nullptr);
    // Stops a running probe (its helper is killed, or its service job cancelled) and waits for it;
    // its result is dropped.
    ~ExternalContent() override;

    // Why registrations of a system cannot change now, or empty; unset allows every change.
    std::function<QString(const QString &systemId)> importGuard;

    // One row per registration, in game identifier order: the registration's members plus "id",
    // "available" (its content exists), "active" (no installed game package is that game) and
    // "directoryUrl" (the content's folder). Read from the store on every call.
    QVariantList entries() const;
    QVariantMap preview() const { return m_preview; }
    QString error() const { return m_error; }
    bool busy() const { return m_busy; }

    // The "games" object of "library/external"; empty when there is none or it cannot be read.
    QJsonObject registeredGames() const;

    // Deadlines of the probes that start from now on (tests shorten them).
    void setProbeLimits(const ExternalProbeLimits &limits) { m_limits = limits; }

    // Identifies the content for the system; a success fills `preview`.
    Q_INVOKABLE void inspect(const QUrl &source, const QString &systemId);
    // Identifies new content for a registered game; a success replaces its registration.
    Q_INVOKABLE void relocate(const QString &gameId, const QUrl &source);
    // Identifies the previewed content again and registers it.
    Q_INVOKABLE void installPreview();
    // Deletes a registration.
    Q_INVOKABLE void remove(const QString &gameId);
    // Empties `preview` and `error`.
    Q_INVOKABLE void clearPreview();

signals:
    void changed();

private:
    void beginProbe(const QUrl &source, const QString &systemId, const QString &expectedGameId, bool store);
    void finishProbe(const QJsonObject &identity, const QString &failure, const QString &expectedGameId, bool store);
    void persist(const QJsonObject &identity, const QString &expectedGameId);
    void fail(const QString &message);
    bool isInstalledGame(const QString &gameId) const;

    Registry *m_registry;
    std::jthread m_worker;
    QVariantMap m_preview;
    QString m_error;
    bool m_busy = false;
    ExternalProbeLimits m_limits;
};

} // namespace orvanel::packages
