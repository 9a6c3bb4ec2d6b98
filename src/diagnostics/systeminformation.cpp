/*
 * Builds the JSON system snapshot. systemInformation gathers platform facts, plus the screens and
 * platform name only when the running application is a QGuiApplication, and hands them to
 * systemInformationRecord, which assembles a schema-1 object. The record nests os, cpu, graphics
 * and displays objects and lists at most 16 adapters and 16 displays. Optional fields appear only
 * when their facts are present. Without a GUI application the display list is empty and the
 * backend name is an empty string.
 */
#include "systeminformation.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QSysInfo>
#include <QThread>

namespace orvanel {
namespace {

// Cap on both adapters and displays. Entries past the sixteenth are dropped, and mid(0, 16)
// returns the whole list when it is shorter.
constexpr int kMaxListed = 16;

QString driverVersionText(quint64 version)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version >> 48 & 0xFFFF)
        .arg(version >> 32 & 0xFFFF)
        .arg(version >> 16 & 0xFFFF)
        .arg(version & 0xFFFF);
}

QJsonObject adapterObject(const platform::GraphicsAdapter &adapter)
{
    // Ids and memory size are converted to qint64 so each becomes a JSON number. The driver
    // version is added only when the platform reported one.
    QJsonObject object{
        {QStringLiteral("model"), adapter.model},
        {QStringLiteral("vendorId"), qint64(adapter.vendorId)},
        {QStringLiteral("deviceId"), qint64(adapter.deviceId)},
        {QStringLiteral("dedicatedMemoryBytes"), qint64(adapter.dedicatedMemoryBytes)},
        {QStringLiteral("software"), adapter.software},
    };
    if (adapter.driverVersion)
        object.insert(QStringLiteral("driverVersion"), driverVersionText(*adapter.driverVersion));
    return object;
}

QJsonObject displayObject(const DisplayFacts &display)
{
    return QJsonObject{
        {QStringLiteral("name"), display.name},
        {QStringLiteral("manufacturer"), display.manufacturer},
        {QStringLiteral("model"), display.model},
        {QStringLiteral("width"), display.geometry.width()},
        {QStringLiteral("height"), display.geometry.height()},
        {QStringLiteral("x"), display.geometry.x()},
        {QStringLiteral("y"), display.geometry.y()},
        {QStringLiteral("scale"), display.scale},
        {QStringLiteral("logicalDpi"), display.logicalDpi},
        {QStringLiteral("refreshRate"), display.refreshRate},
    };
}

QList<DisplayFacts> applicationDisplays()
{
    QList<DisplayFacts> displays;
    // Screens are queried only from a GUI application; in any other application the list stays
    // empty.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return displays;
    for (QScreen *screen : QGuiApplication::screens()) {
        displays.append(DisplayFacts{screen->name(), screen->manufacturer(), screen->model(), screen->geometry(),
                                     screen->devicePixelRatio(), screen->logicalDotsPerInch(), screen->refreshRate()});
    }
    return displays;
}

} // namespace

QJsonObject systemInformationRecord(const platform::SystemFacts &facts, const QList<DisplayFacts> &displays,
                                    const QString &windowBackend)
{
    QJsonObject os{
        {QStringLiteral("name"), QSysInfo::prettyProductName()},
        {QStringLiteral("productType"), QSysInfo::productType()},
        {QStringLiteral("productVersion"), QSysInfo::productVersion()},
        {QStringLiteral("kernelType"), QSysInfo::kernelType()},
        {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("architecture"), QSysInfo::currentCpuArchitecture()},
    };
    if (facts.nativeVersion) {
        os.insert(QStringLiteral("nativeMajor"), qint64(facts.nativeVersion->major));
        os.insert(QStringLiteral("nativeMinor"), qint64(facts.nativeVersion->minor));
        os.insert(QStringLiteral("build"), qint64(facts.nativeVersion->build));
    }

    // The processor count comes from Qt rather than the gathered facts, so it is present even when
    // the model is empty and left out.
    QJsonObject cpu{{QStringLiteral("logicalProcessors"), QThread::idealThreadCount()}};
    if (!facts.processorModel.isEmpty())
        cpu.insert(QStringLiteral("model"), facts.processorModel);

    QJsonArray graphics;
    for (const platform::GraphicsAdapter &adapter : facts.graphicsAdapters.mid(0, kMaxListed))
        graphics.append(adapterObject(adapter));
    QJsonArray screens;
    for (const DisplayFacts &display : displays.mid(0, kMaxListed))
        screens.append(displayObject(display));

    QJsonObject record{
        {QStringLiteral("schema"), 1},
        {QStringLiteral("capturedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("os"), os},
        {QStringLiteral("cpu"), cpu},
        {QStringLiteral("graphics"), graphics},
        {QStringLiteral("displays"), screens},
        {QStringLiteral("qtVersion"), QString::fromLatin1(qVersion())},
        {QStringLiteral("windowBackend"), windowBackend},
    };
    // Physical memory is omitted both when unknown and when reported as zero.
    if (facts.physicalMemoryBytes && *facts.physicalMemoryBytes > 0)
        record.insert(QStringLiteral("physicalMemoryBytes"), qint64(*facts.physicalMemoryBytes));
    return record;
}

QJsonObject systemInformation()
{
    // The same GUI test as applicationDisplays decides whether a backend name is recorded.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    return systemInformationRecord(platform::systemFacts(), applicationDisplays(),
                                   gui ? QGuiApplication::platformName() : QString());
}

} // namespace orvanel
