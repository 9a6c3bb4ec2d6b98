#pragma once

#include "processtreesampler.h"
#include "statisticspanel.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <functional>

namespace orvanel {

class GameCoreClient;
class SettingsModel;

// Gives each running game its performance panel. Once a second it samples the memory and CPU of
// each running core's process tree, has the panel painted and hands picture, text, corner and
// display mode to the core through a statistics slot of that core's overlay file; the core draws
// it in the game or shows the text in its window title. The sampled memory also goes to the
// client's memoryMiB. A settings or language change publishes at once with the last samples.
//
// Everything runs on the GUI thread. The controller never waits for a slot and never writes one it
// has not claimed.
class StatisticsController : public QObject
{
public:
    using Sampler = std::function<ProcessTreeSample(ProcessTreeState &, qint64 rootPid)>;
    using Painter = std::function<StatisticsPanel(const QVariantMap &settings, const StatisticsValues &values)>;

    // The clients in this order: "igspc", then "konami-viper". None is owned.
    StatisticsController(SettingsModel *settings, GameCoreClient *igsCore, GameCoreClient *viperCore,
                         QObject *parent = nullptr);
    // Writes nothing into any slot.
    ~StatisticsController() override;

    // One pass over both cores: the timer's with a new sample, a settings change's without.
    void publish(bool sample);

    // Tests measure and paint with their own.
    void setSampler(Sampler sampler) { m_sampler = std::move(sampler); }
    void setPainter(Painter painter) { m_painter = std::move(painter); }

private:
    void publishTo(int index, bool sample, const QVariantMap &settings, quint32 mode, int corner);

    SettingsModel *m_settings;
    std::array<GameCoreClient *, 2> m_cores;
    QTimer m_timer;
    quint32 m_sequence = 0;
    std::array<ProcessTreeState, 2> m_processStates;
    std::array<ProcessTreeSample, 2> m_lastSamples;
    Sampler m_sampler;
    Painter m_painter;
};

// The title of a statistics slot: the caption's UTF-8, cut to at most 383 bytes before a character
// that would not fit whole.
QByteArray statisticsTitle(const QString &caption);

} // namespace orvanel
