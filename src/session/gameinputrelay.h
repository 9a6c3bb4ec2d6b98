#pragma once

#include "runninginputcore.h"

namespace orvanel {

class GameCoreClient;

// The input side of a game core client while its game runs: the input editing session and its
// client read and save the game's input documents and send live input requests through it, over
// the client's own connection (INPUT_READ, INPUT_SAVE, INPUT_LIVE), and get the core's answers
// back through the interface's signals. The client owns one and forwards its changed and closed.
class GameInputRelay final : public RunningInputCore
{
    Q_OBJECT

public:
    // Limits of what the relay carries to a core.
    static constexpr qsizetype kMaxProfileBytes = 262144;
    static constexpr qsizetype kMaxRoleAssignments = 64;
    static constexpr size_t kMaxLiveRequestBytes = 4096;

    explicit GameInputRelay(GameCoreClient &client);

    QString state() const override;
    bool ready() const override;
    bool active() const override;
    bool commandBusy() const override;
    bool inputReloadSupported() const override;
    bool inputCapability(const QString &id) const override;

    bool liveInput(const protocol::InputRequest &request) override;
    bool readInput() override;
    bool saveInput(const QByteArray &profile, quint64 revision, const QHash<QString, quint64> &roles) override;

private:
    // A running game whose core said it reloads input, its event stream begun, a command slot free.
    bool documentsAllowed() const;

    GameCoreClient &client;
};

} // namespace orvanel
