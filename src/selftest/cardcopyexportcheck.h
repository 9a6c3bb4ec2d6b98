#pragma once

#include "timedcheck.h"

#include <QPointer>

#include <optional>

namespace orvanel {
class GameCoreClient;
}

namespace orvanel::selftest {

// "--card-copy-export-check", every 160 ms, at most 240 ticks, on the cards of the game tools
// page ("--card-test-game", else PM1+): a card created in reader 0, cloned twice from the page
// (independent ids, the second clone numbered after the first), then the second clone and the
// source exported as raw BIN files into "--card-export-directory" that must be 256 bytes and
// equal, and an export with the stale view "0" that must be refused without touching the
// folder's "stale.bin". With "--card-export-fallback" or "--card-clone-only" the core must not
// offer raw export, and the check ends after the clones. A failure logs "Card copy/export", the
// step, the reason and the client's error, and ends the run with 1.
class CardCopyExportCheck : public TimedCheck
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 160;
    static constexpr int kTickLimit = 240;
    static constexpr int kFailureCode = 1;
    static constexpr qint64 kRawCardBytes = 256;
    static constexpr int kCreateRetryTicks = 6;

    CardCopyExportCheck(DriverContext context, GameCoreClient *client, SelfTestExit &exit, QObject *parent = nullptr);

    int currentStep() const { return m_step; }

protected:
    void step() override;

private:
    void fail(const char *reason);
    bool fallback() const;
    QString folderFile(const char *name) const;
    bool exportOpenCard(const QString &path, const QString &view) const;
    void exportFirstClone(const QVariantMap &document);
    void compareExports();

    QPointer<GameCoreClient> m_client;
    int m_step = 0;
    int m_clickTick = 0;
    QString m_source;
    QString m_firstClone;
    QString m_firstCloneLabel;
};

} // namespace orvanel::selftest
