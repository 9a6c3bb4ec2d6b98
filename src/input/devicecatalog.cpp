/*
 * Turns the preview device catalogue into the data the binding editor shows. builtInPreviewDevices
 * reads the bundled catalogue file, and previewCatalogDevices turns it into device maps, adding
 * the shared controls and applying the id filter. parseDeviceCatalog then checks those maps and
 * turns them into CatalogDevice values, and catalogControlMap describes one control for display.
 * The family found by familyOf does two jobs. It picks which glyph column faceLabel reads, and it
 * tells drawn whether the preview drawing can place the control.
 */
#include "devicecatalog.h"

#include "inputnames.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace orvanel {

namespace {

// The gamepad type a device reports, when the backend maps it to the standard layout.
QString familyOf(const QVariantMap &device)
{
    // A device without the standard mapping is "none" whatever type it reports. With the mapping,
    // "ps4" gives "playstation", and a type missing from the table, such as "steam", also gives
    // "none".
    if (!device.value(QStringLiteral("standardMapping")).toBool())
        return QStringLiteral("none");
    const QString type = device.value(QStringLiteral("reportedType")).toString();
    static const QHash<QString, QString> families = {
        {QStringLiteral("ps3"), QStringLiteral("playstation")},   {QStringLiteral("ps4"), QStringLiteral("playstation")},
        {QStringLiteral("ps5"), QStringLiteral("playstation")},   {QStringLiteral("switchpro"), QStringLiteral("switch")},
        {QStringLiteral("joyconpair"), QStringLiteral("switch")}, {QStringLiteral("xbox360"), QStringLiteral("xbox")},
        {QStringLiteral("xboxone"), QStringLiteral("xbox")},      {QStringLiteral("xinput"), QStringLiteral("xbox")},
        {QStringLiteral("standard"), QStringLiteral("xbox")},     {QStringLiteral("unknown"), QStringLiteral("xbox")},
    };
    return families.value(type, QStringLiteral("none"));
}

QString faceLabel(const QString &family, const QString &semantic)
{
    // Columns: PlayStation, Switch, every other family.
    static const QHash<QString, std::array<QString, 3>> perFamily = {
        {QStringLiteral("south"), {QStringLiteral("\u00D7"), QStringLiteral("B"), QStringLiteral("A")}},
        {QStringLiteral("east"), {QStringLiteral("\u25CB"), QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("west"), {QStringLiteral("\u25A1"), QStringLiteral("Y"), QStringLiteral("X")}},
        {QStringLiteral("north"), {QStringLiteral("\u25B3"), QStringLiteral("X"), QStringLiteral("Y")}},
        {QStringLiteral("leftshoulder"), {QStringLiteral("L1"), QStringLiteral("L"), QStringLiteral("LB")}},
        {QStringLiteral("rightshoulder"), {QStringLiteral("R1"), QStringLiteral("R"), QStringLiteral("RB")}},
        {QStringLiteral("lefttrigger"), {QStringLiteral("L2"), QStringLiteral("ZL"), QStringLiteral("LT")}},
        {QStringLiteral("righttrigger"), {QStringLiteral("R2"), QStringLiteral("ZR"), QStringLiteral("RT")}},
        {QStringLiteral("back"), {QStringLiteral("Create"), QStringLiteral("\u2212"), QStringLiteral("View")}},
        {QStringLiteral("start"), {QStringLiteral("Options"), QStringLiteral("+"), QStringLiteral("Menu")}},
    };
    static const QHash<QString, QString> common = {
        {QStringLiteral("leftstick"), QStringLiteral("L3")},
        {QStringLiteral("rightstick"), QStringLiteral("R3")},
        {QStringLiteral("leftx"), QStringLiteral("Left stick \u00B7 horizontal")},
        {QStringLiteral("lefty"), QStringLiteral("Left stick \u00B7 vertical")},
        {QStringLiteral("rightx"), QStringLiteral("Right stick \u00B7 horizontal")},
        {QStringLiteral("righty"), QStringLiteral("Right stick \u00B7 vertical")},
        {QStringLiteral("guide"), QStringLiteral("Guide")},
        {QStringLiteral("misc1"), QStringLiteral("Auxiliary button")},
        {QStringLiteral("paddle1"), QStringLiteral("Paddle 1")},
        {QStringLiteral("paddle2"), QStringLiteral("Paddle 2")},
        {QStringLiteral("paddle3"), QStringLiteral("Paddle 3")},
        {QStringLiteral("paddle4"), QStringLiteral("Paddle 4")},
        {QStringLiteral("dpup"), QStringLiteral("\u2191")},
        {QStringLiteral("dpdown"), QStringLiteral("\u2193")},
        {QStringLiteral("dpleft"), QStringLiteral("\u2190")},
        {QStringLiteral("dpright"), QStringLiteral("\u2192")},
        {QStringLiteral("touchpad"), QStringLiteral("Touchpad click")},
    };
    const auto row = perFamily.constFind(semantic);
    if (row != perFamily.constEnd()) {
        // The family picks the column. For example, family "switch" with semantic "lefttrigger"
        // reads column 1 and gives "ZL". Every family other than playstation and switch reads
        // column 2, including "none" if a caller passes it.
        const int column = family == QLatin1String("playstation") ? 0 : family == QLatin1String("switch") ? 1 : 2;
        return (*row)[column];
    }
    // A semantic found in neither table is shown as itself, so "foo" labels as "foo".
    return common.value(semantic, semantic);
}

// Whether the preview drawing has a place for the control; guide, misc1 and the paddles never do.
bool drawn(const QString &family, const QString &semantic)
{
    // A device without the standard mapping has no drawing at all. The touchpad has a place only
    // in the playstation drawing.
    if (family == QLatin1String("none"))
        return false;
    if (semantic == QLatin1String("touchpad"))
        return family == QLatin1String("playstation");
    static const QSet<QString> standard = {
        QStringLiteral("south"),        QStringLiteral("east"),         QStringLiteral("west"),
        QStringLiteral("north"),        QStringLiteral("leftshoulder"), QStringLiteral("rightshoulder"),
        QStringLiteral("lefttrigger"),  QStringLiteral("righttrigger"), QStringLiteral("back"),
        QStringLiteral("start"),        QStringLiteral("leftstick"),    QStringLiteral("rightstick"),
        QStringLiteral("leftx"),        QStringLiteral("lefty"),        QStringLiteral("rightx"),
        QStringLiteral("righty"),       QStringLiteral("dpup"),         QStringLiteral("dpdown"),
        QStringLiteral("dpleft"),       QStringLiteral("dpright"),
    };
    return standard.contains(semantic);
}

} // namespace

QList<CatalogDevice> parseDeviceCatalog(const QVariantList &devices)
{
    QList<CatalogDevice> result;
    QSet<QString> seenDevices;
    for (const QVariant &entry : devices) {
        const QVariantMap map = entry.toMap();
        CatalogDevice device;
        device.id = map.value(QStringLiteral("id")).toString();
        // The first entry with a given id wins, and later entries with the same id are skipped
        // whole along with their controls. Ids holding "/" are refused because preview bindings
        // join device and control with that character.
        if (device.id.isEmpty() || device.id.contains(QLatin1Char('/')) || seenDevices.contains(device.id))
            continue;
        device.name = map.value(QStringLiteral("name")).toString();
        device.family = familyOf(map);
        QSet<QString> seenControls;
        for (const QVariant &controlEntry : map.value(QStringLiteral("controls")).toList()) {
            const QVariantMap controlMap = controlEntry.toMap();
            CatalogControl control;
            control.id = controlMap.value(QStringLiteral("id")).toString();
            // Repeated control ids are checked only within one device. Two devices may each have a
            // control "a".
            if (control.id.isEmpty() || seenControls.contains(control.id))
                continue;
            control.semantic = controlMap.value(QStringLiteral("semantic")).toString();
            control.label = controlMap.value(QStringLiteral("label")).toString();
            control.kind = controlMap.value(QStringLiteral("kind")).toString();
            // The sample actions are digital: a stick axis has nothing to drive.
            control.bindable = controlMap.value(QStringLiteral("bindable"), true).toBool()
                && (control.kind == QLatin1String("button") || control.kind == QLatin1String("trigger"));
            seenControls.insert(control.id);
            device.controls.append(control);
        }
        seenDevices.insert(device.id);
        result.append(device);
    }
    return result;
}

QVariantMap catalogControlMap(const CatalogDevice &device, const CatalogControl &control)
{
    QString label = control.label;
    // An explicit label always wins. Without one, a "none" device shows the control id, and any
    // other family gets its face label. For example, family "xbox" with semantic "lefttrigger"
    // gives "LT".
    if (label.isEmpty())
        label = device.family == QLatin1String("none") ? control.id : faceLabel(device.family, control.semantic);
    // The map also carries the device's id, name and model alias, so each control can be shown on
    // its own. "available" is always true here.
    return {
        {QStringLiteral("id"), control.id},
        {QStringLiteral("semantic"), control.semantic},
        {QStringLiteral("kind"), control.kind},
        {QStringLiteral("label"), label},
        {QStringLiteral("family"), device.family},
        {QStringLiteral("deviceId"), device.id},
        {QStringLiteral("deviceName"), device.name},
        {QStringLiteral("deviceAlias"), InputNames::controllerModel(device.name)},
        {QStringLiteral("diagram"), drawn(device.family, control.semantic)},
        {QStringLiteral("bindable"), control.bindable},
        {QStringLiteral("available"), true},
    };
}

QVariantList previewCatalogDevices(const QByteArray &json, const QStringList &filter)
{
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    // A root without "commonControls" gives an empty list, so devices asking for them gain
    // nothing.
    const QVariantList common = root.value(QStringLiteral("commonControls")).toArray().toVariantList();
    QVariantList devices;
    for (const QJsonValue &value : root.value(QStringLiteral("devices")).toArray()) {
        QVariantMap device = value.toObject().toVariantMap();
        // With a non-empty filter, a device whose id is missing or not listed is skipped.
        if (!filter.isEmpty() && !filter.contains(device.value(QStringLiteral("id")).toString()))
            continue;
        if (device.value(QStringLiteral("useCommonControls")).toBool())
            device.insert(QStringLiteral("controls"), common + device.value(QStringLiteral("controls")).toList());
        devices.append(device);
    }
    return devices;
}

QByteArray builtInPreviewDevices()
{
    QFile file(QStringLiteral(":/input-data/devices-preview.json"));
    // A missing resource yields an empty array. previewCatalogDevices then parses no object and
    // returns no devices.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace orvanel
