/*
 * Publishes each core's statistics panel into that core's overlay surface. publish reads the
 * settings once, turns the mode and corner text into numbers and calls publishTo for both cores.
 * publishTo refreshes or clears the cached process sample, passes the sampled memory to the
 * client, claims a free statistics slot, writes its words, title and pixel rows, and only then
 * publishes it. statisticsTitle cuts a caption to the slot's title room without splitting a UTF-8
 * character.
 */
#include "statisticscontroller.h"

#include "statisticspanel.h"

#include "session/gamecoreclient.h"
#include "storage/settingsmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvanel {
namespace {

namespace layout = harlix::overlay_layout;

namespace panelWord = harlix::statistics_panel_word;

// These numbers go into the slot's mode word. Any unrecognised mode text is treated as in-game.
constexpr quint32 kModeOff = 0;
constexpr quint32 kModeInGame = 1;
constexpr quint32 kModeWindowTitle = 2;

quint32 displayMode(const QString &text)
{
    if (text == QLatin1String("Off"))
        return kModeOff;
    if (text == QLatin1String("Window title"))
        return kModeWindowTitle;
    return kModeInGame;
}

// Unknown corner text gives -1, which the clamp in publishTo turns into 0, the first corner.
int cornerIndex(const QString &text)
{
    static const QStringList corners{QStringLiteral("Top left"), QStringLiteral("Top right"),
                                     QStringLiteral("Bottom left"), QStringLiteral("Bottom right")};
    return int(corners.indexOf(text));
}

} // namespace

QByteArray statisticsTitle(const QString &caption)
{
    // Never half a character: the core shows the title as it is.
    QByteArray bytes = caption.toUtf8();
    // One byte of the capacity is kept for the terminating zero that publishTo writes.
    const qsizetype room = qsizetype(layout::statistics_title_capacity) - 1;
    if (bytes.size() <= room)
        return bytes;
    qsizetype end = room;
    // UTF-8 continuation bytes have the top bits 10. Stepping back until the byte at end is not
    // one puts the cut before the character that would overflow. Example: with room 383 and a
    // three-byte character at bytes 382 to 384, byte 383 is a continuation and 382 is its lead, so
    // end becomes 382.
    while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

StatisticsController::StatisticsController(SettingsModel *settings, GameCoreClient *igsCore, GameCoreClient *viperCore,
                                           QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_cores{igsCore, viperCore}
    , m_sampler([](ProcessTreeState &state, qint64 pid) { return sampleProcessTree(state, pid); })
    , m_painter(renderStatistics)
{
    // The one-second interval is only the sampling pace; CPU percent comes from the elapsed time
    // that the sampler measures.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { publish(true); });
    // Settings and language changes republish with the cached samples, so a new corner or language
    // shows without waiting for the timer.
    connect(m_settings, &SettingsModel::statisticsChanged, this, [this] { publish(false); });
    connect(m_settings, &SettingsModel::languageChanged, this, [this] { publish(false); });
    m_timer.start();
}

StatisticsController::~StatisticsController() = default;

void StatisticsController::publish(bool sample)
{
    const QVariantMap settings = m_settings->statistics();
    const quint32 mode = displayMode(settings.value(QStringLiteral("mode")).toString());
    const int corner = cornerIndex(settings.value(QStringLiteral("corner")).toString());
    for (int index = 0; index < 2; ++index)
        publishTo(index, sample, settings, mode, corner);
}

void StatisticsController::publishTo(int index, bool sample, const QVariantMap &settings, quint32 mode, int corner)
{
    GameCoreClient *client = m_cores[index];
    if (!client)
        return;
    // A core is sampled only while it is active and display is on. When its process is not
    // running, pid 0 is passed; the default sampler answers that with a cleared state and every
    // value -1.
    if (client->active() && mode != kModeOff) {
        if (sample)
            m_lastSamples[index] = m_sampler(m_processStates[index], client->processRunning() ? client->coreProcessId() : 0);
    } else {
        // Clearing the state here stops the next CPU figure from spanning the time the panel was
        // off.
        m_processStates[index].clear();
        m_lastSamples[index] = {};
    }
    // The client gets the memory figure even on passes where no slot is written.
    client->setMemoryMiB(m_lastSamples[index].memoryMiB);

    harlix::overlay_surface &surface = client->surface();
    if (!surface.is_open())
        return;
    std::size_t slot = layout::statistics_slot(0);
    // Two slots take turns. When both are still held by the reader, this core is skipped until the
    // next pass instead of waited for.
    if (!surface.claim_slot(slot)) {
        slot = layout::statistics_slot(1);
        if (!surface.claim_slot(slot))
            return;
    }

    // The slot belongs to this writer until its state says ready; the words go in with release
    // stores, the title and pixels as plain bytes of the claimed slot.
    const quint32 slotMode = client->active() ? mode : kModeOff;
    surface.store(slot + panelWord::mode, slotMode);
    surface.store(slot + panelWord::corner, quint32(std::clamp(corner, 0, 3)));
    surface.store(slot + panelWord::sequence, ++m_sequence);
    // Size, scale and title are reset first, so a slot published as off carries no stale picture
    // or text.
    surface.store(slot + panelWord::width, 0);
    surface.store(slot + panelWord::height, 0);
    surface.store(slot + panelWord::scale_milli, 1000);
    unsigned char *title = surface.view() + slot + layout::statistics_title_offset;
    title[0] = 0;
    if (slotMode == kModeOff) {
        surface.publish_slot(slot);
        return;
    }

    StatisticsValues values;
    values.fps = client->fps();
    values.speed = client->simulationSpeed();
    values.memory = m_lastSamples[index].memoryMiB;
    values.cpu = m_lastSamples[index].cpuPercent;
    values.frameIntervals = client->frameIntervals();
    const StatisticsPanel panel = m_painter(settings, values);
    const QImage &image = panel.image;
    const std::size_t rowBytes = std::size_t(image.width()) * 4;
    // The painter keeps within the slot's room; a picture that did not would go out as nothing
    // rather than run past the slot.
    if (image.isNull() || image.format() != QImage::Format_RGBA8888
        || rowBytes * std::size_t(image.height()) > layout::statistics_pixel_capacity) {
        surface.store(slot + panelWord::mode, kModeOff);
        surface.publish_slot(slot);
        return;
    }
    const QByteArray text = statisticsTitle(panel.caption);
    // The title holds at most 383 bytes, so it and its zero fit within the title room.
    std::memcpy(title, text.constData(), std::size_t(text.size()));
    title[text.size()] = 0;
    // The scale is stored in thousandths; 1.5 becomes 1500.
    surface.store(slot + panelWord::scale_milli, quint32(std::lround(panel.scale * 1000.0)));
    surface.store(slot + panelWord::width, quint32(image.width()));
    surface.store(slot + panelWord::height, quint32(image.height()));
    unsigned char *pixels = surface.view() + slot + layout::statistics_pixels_offset;
    // Rows are copied one by one from constScanLine, so the slot gets rows of exactly width times
    // four bytes whatever the image's line stride is.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(pixels + std::size_t(y) * rowBytes, image.constScanLine(y), rowBytes);
    // Publishing comes last, after every word, byte and pixel row of the slot has been written.
    surface.publish_slot(slot);
}

} // namespace orvanel
