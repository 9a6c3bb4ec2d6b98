#pragma once

// Shared by the overlay and statistics tests: a game core client whose overlay file is mapped
// without a core process, and the core's end of that file played by the test.

#include "gamecoreclient.h"
#include "gamecoreprobe.h"
#include "overlay_surface.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <optional>

namespace overlaytest {

using namespace orvanel;
namespace header = harlix::overlay_header;
namespace layout = harlix::overlay_layout;

// A client whose file is mapped as after a launch; its state text says whether its game runs.
struct SurfaceClient {
    explicit SurfaceClient(const QString &system = QStringLiteral("igspc"), bool running = true)
    {
        probe.systemName() = system;
        probe.currentGameId() = system + QStringLiteral(".test-game");
        path = folder.filePath(QStringLiteral("overlay.surface"));
        mapped = probe.overlaySurface().open(path.toStdString(), true) && core.open(path.toStdString(), false);
        setRunning(running);
    }
    void setRunning(bool running) { probe.stateText() = running ? QStringLiteral("Running") : QStringLiteral("Stopped"); }

    QTemporaryDir folder;
    GameCoreClient client;
    GameCoreClientProbe probe{client};
    QString path;
    // The core's own mapping of the same file.
    harlix::overlay_surface core;
    bool mapped = false;
};

// The core asks for the overlay: size, scale, a new generation, then the request word.
inline void requestOverlay(harlix::overlay_surface &core, quint32 width, quint32 height, quint32 scaleMilli = 1000)
{
    core.store(header::surface_width, width);
    core.store(header::surface_height, height);
    core.store(header::scale_milli, scaleMilli);
    core.store(header::overlay_generation, core.load(header::overlay_generation) + 1);
    core.store(header::overlay_requested, 1);
}

inline bool casState(harlix::overlay_surface &core, std::size_t slot, quint32 from, quint32 to)
{
    std::uint32_t expected = from;
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t *>(core.view() + slot))
        .compare_exchange_strong(expected, to, std::memory_order_acq_rel);
}

inline quint32 word(harlix::overlay_surface &core, std::size_t offset)
{
    return core.load(offset);
}

struct OverlayFrame {
    quint32 generation = 0;
    quint32 frameNumber = 0;
    QSize content;
    QImage image; // RGBA8888, straight alpha, as the slot holds it
};

// Takes a ready overlay slot as the core does: 2 to 3, copy, 0.
inline std::optional<OverlayFrame> takeOverlaySlot(harlix::overlay_surface &core, int index)
{
    const std::size_t slot = layout::overlay_slot(index);
    if (!casState(core, slot, harlix::overlay_slot_word::ready, harlix::overlay_slot_word::reading))
        return std::nullopt;
    OverlayFrame frame;
    frame.generation = core.load(slot + 4);
    const quint32 width = core.load(slot + 8);
    const quint32 height = core.load(slot + 12);
    frame.frameNumber = core.load(slot + 16);
    frame.content = QSize(int(core.load(slot + 20)), int(core.load(slot + 24)));
    frame.image = QImage(int(width), int(height), QImage::Format_RGBA8888);
    const unsigned char *pixels = core.view() + slot + layout::overlay_pixels_offset;
    for (quint32 y = 0; y < height; ++y)
        std::memcpy(frame.image.scanLine(int(y)), pixels + std::size_t(y) * width * 4, std::size_t(width) * 4);
    core.store(slot, harlix::overlay_slot_word::free);
    return frame;
}

struct StatisticsSlot {
    quint32 sequence = 0;
    quint32 scaleMilli = 0;
    quint32 mode = 0;
    quint32 corner = 0;
    QByteArray title;
    QImage image;
};

inline std::optional<StatisticsSlot> takeStatisticsSlot(harlix::overlay_surface &core, int index)
{
    const std::size_t slot = layout::statistics_slot(index);
    if (!casState(core, slot, harlix::overlay_slot_word::ready, harlix::overlay_slot_word::reading))
        return std::nullopt;
    StatisticsSlot taken;
    taken.sequence = core.load(slot + 4);
    const quint32 width = core.load(slot + 8);
    const quint32 height = core.load(slot + 12);
    taken.scaleMilli = core.load(slot + 16);
    taken.mode = core.load(slot + 20);
    taken.corner = core.load(slot + 24);
    const char *title = reinterpret_cast<const char *>(core.view() + slot + layout::statistics_title_offset);
    taken.title = QByteArray(title, int(qstrnlen(title, layout::statistics_title_capacity)));
    taken.image = QImage(int(width), int(height), QImage::Format_RGBA8888);
    const unsigned char *pixels = core.view() + slot + layout::statistics_pixels_offset;
    for (quint32 y = 0; y < height; ++y)
        std::memcpy(taken.image.scanLine(int(y)), pixels + std::size_t(y) * width * 4, std::size_t(width) * 4);
    core.store(slot, harlix::overlay_slot_word::free);
    return taken;
}

// The overlay scene's off-screen window and root item, found among the application's windows.
inline QQuickItem *sceneRoot()
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window)) {
            for (QQuickItem *item : quick->contentItem()->childItems()) {
                if (item->objectName() == QLatin1String("gameOverlay"))
                    return item;
            }
        }
    }
    return nullptr;
}

} // namespace overlaytest
