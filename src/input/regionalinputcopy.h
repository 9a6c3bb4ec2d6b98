#pragma once

#include "coreinputclient.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace orvanel {

class CoreInputSession;

// Copies the input profile the user has just saved for one regional variant of a game to the other
// variants, one after another: for each it opens a fresh editing session on the core's input
// service, imports the profile into the draft, saves it and closes the session, and records a
// result ("saved", "shared", "unchanged", "skipped" or "failed"). Every target ends in one result
// within its time limit; `finished` reports them all in target order. GUI thread only.
class RegionalInputCopy : public QObject
{
    Q_OBJECT

public:
    // How every target's session is opened: handed unchanged to the session and its client.
    struct Source {
        QString program;
        QString package;
        QString state;
        QString expectedCoreId;
        QString context;
    };

    struct Target {
        QString gameId;        // reported in the result
        QString sessionGameId; // the id the variant's session opens
        bool nativeGameIds = false;
        QJsonObject requestedChoice;
        QString label;
    };

    // The waits of a copy. The defaults are the real ones; tests shorten them.
    struct Timings {
        int stepMs = 20;
        int targetMs = 30000; // to open, import and save one target; again to close it
        CoreInputClient::Timings client;
    };

    explicit RegionalInputCopy(QObject *parent = nullptr);
    // Destroys the current session; emits nothing.
    ~RegionalInputCopy() override;

    void setTimings(const Timings &timings);

    bool start(Source source, QList<Target> targets, QByteArray sourceDocument, QJsonArray sourceControls);
    bool running() const { return m_phase != Idle; }

signals:
    // {"regions": [{"game", "label", "result", "reason"}, ...]} in target order.
    void finished(const QVariantMap &result);

private:
    enum Phase { Idle, Opening, SavingToStart, AwaitingConfirmation, Closing };

    void startNextTarget();
    void finishTarget(const QString &result, const QString &reason);
    void appendResult(const QString &result, const QString &reason);
    void step();
    void sessionSaved();

    Source m_source;
    QList<Target> m_targets;
    QByteArray m_sourceDocument;
    QJsonArray m_sourceControls;
    QVariantList m_results;
    std::unique_ptr<CoreInputSession> m_session;
    QTimer m_stepTimer;
    QElapsedTimer m_clock;
    Phase m_phase = Idle;
    int m_index = -1;
    bool m_stepping = false;
    Timings m_timings;
};

} // namespace orvanel
