#pragma once

#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace orvanel {

// The input side of the core of a running game, as the input editing session and its client ride
// it: the game core client relays input document reads and saves and live input requests over the
// game's own connection and hands the answers back through the signals below. The input area
// depends only on this, so the game session side implements it and tests put a fake in its place.
class RunningInputCore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The runtime state text; input work goes on only while it is "Running".
    virtual QString state() const = 0;
    // A session is open, not being released, and can take commands now.
    virtual bool ready() const = 0;
    // The game is active: from the start of a launch until it has ended.
    virtual bool active() const = 0;
    // A game command is outstanding (a pending status query or live input request does not count).
    virtual bool commandBusy() const = 0;
    // The core can read and replace the input document of a running game.
    virtual bool inputReloadSupported() const = 0;
    // Whether the core's hello declared this input capability at version 1: "game.input.live",
    // "game.input.aim", "input.aim.test" or "game.input.position".
    virtual bool inputCapability(const QString &id) const = 0;

    // Sends one live input request; false when nothing was sent. The answer comes as inputLiveResult.
    virtual bool liveInput(const protocol::InputRequest &request) = 0;
    // Asks for the input documents; the answer comes as inputDocumentResult with operation 26.
    virtual bool readInput() = 0;
    // Saves a profile with the revision it was edited from and the session's role assignments; the
    // answer comes as inputDocumentResult with operation 27.
    virtual bool saveInput(const QByteArray &profile, quint64 revision, const QHash<QString, quint64> &roles) = 0;

signals:
    void changed();
    void inputLiveResult(const orvanel::protocol::InputReply &reply);
    void inputDocumentResult(int operation, bool success, const QByteArray &profile, const QByteArray &actions,
                             const QByteArray &defaults, const QVariantList &keyboard, qulonglong revision, bool saved,
                             bool applied, const QString &error);
    void closed();
};

} // namespace orvanel
