#pragma once

// A running game's core as the input editing session and its client see it, played by the test:
// its state and flags are set directly, what the input side sends it is recorded, and its answers
// are emitted when the test says so.

#include "runninginputcore.h"

#include <QList>
#include <QSet>

namespace inputtest {

class FakeRunningCore : public orvanel::RunningInputCore
{
    Q_OBJECT

public:
    struct Save {
        QByteArray profile;
        quint64 revision = 0;
        QHash<QString, quint64> roles;
    };

    QString stateText = QStringLiteral("Running");
    bool isReady = true;
    bool isActive = true;
    bool busy = false;
    bool reloadSupported = true;
    QSet<QString> capabilities{QStringLiteral("game.input.live"), QStringLiteral("game.input.aim"),
                               QStringLiteral("input.aim.test"), QStringLiteral("game.input.position")};
    bool acceptLive = true;
    bool acceptRead = true;
    bool acceptSave = true;

    QList<orvanel::protocol::InputRequest> liveRequests;
    int reads = 0;
    QList<Save> saves;

    QString state() const override { return stateText; }
    bool ready() const override { return isReady; }
    bool active() const override { return isActive; }
    bool commandBusy() const override { return busy; }
    bool inputReloadSupported() const override { return reloadSupported; }
    bool inputCapability(const QString &id) const override { return capabilities.contains(id); }

    bool liveInput(const orvanel::protocol::InputRequest &request) override
    {
        if (!acceptLive)
            return false;
        liveRequests.append(request);
        return true;
    }
    bool readInput() override
    {
        if (!acceptRead)
            return false;
        ++reads;
        return true;
    }
    bool saveInput(const QByteArray &profile, quint64 revision, const QHash<QString, quint64> &roles) override
    {
        if (!acceptSave)
            return false;
        saves.append(Save{profile, revision, roles});
        return true;
    }

    // The core leaves "Running" (or any other change) and says so.
    void setState(const QString &state, bool stillActive)
    {
        stateText = state;
        isActive = stillActive;
        emit changed();
    }

    void answerLive(const orvanel::protocol::InputReply &reply) { emit inputLiveResult(reply); }

    void answerRead(const QByteArray &profile, const QByteArray &actions, const QByteArray &defaults,
                    const QVariantList &keyboard, quint64 revision)
    {
        emit inputDocumentResult(26, true, profile, actions, defaults, keyboard, revision, false, false, QString());
    }

    void answerSave(bool saved, bool applied, quint64 revision)
    {
        emit inputDocumentResult(27, true, {}, {}, {}, {}, revision, saved, applied, QString());
    }

    void answerFailure(int operation, const QString &error)
    {
        emit inputDocumentResult(operation, false, {}, {}, {}, {}, 0, false, false, error);
    }
};

} // namespace inputtest
