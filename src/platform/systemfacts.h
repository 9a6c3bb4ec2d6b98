#pragma once

#include <QList>
#include <QString>

#include <optional>

// Facts about the machine that Qt does not offer: the operating system's own version numbers, the
// physical memory, the processor's model name and the graphics adapters. Each is optional: what
// the platform cannot tell is left out.
namespace orvanel::platform {

struct NativeOsVersion {
    quint32 major = 0;
    quint32 minor = 0;
    quint32 build = 0;
    friend bool operator==(const NativeOsVersion &, const NativeOsVersion &) = default;
};

struct GraphicsAdapter {
    QString model;
    quint32 vendorId = 0;
    quint32 deviceId = 0;
    quint64 dedicatedMemoryBytes = 0;
    bool software = false;
    std::optional<quint64> driverVersion; // four 16-bit parts, the most significant first
    friend bool operator==(const GraphicsAdapter &, const GraphicsAdapter &) = default;
};

struct SystemFacts {
    std::optional<NativeOsVersion> nativeVersion;
    std::optional<quint64> physicalMemoryBytes;
    QString processorModel; // "" when the processor does not name itself
    QList<GraphicsAdapter> graphicsAdapters;
};

// Reads the facts now; never fails.
SystemFacts systemFacts();

} // namespace orvanel::platform
