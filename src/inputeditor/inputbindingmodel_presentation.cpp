#include "inputbindingmodel.h"

#include "inputnames.h"

// What the editor's drawings show: the arcade panel with the action of each zone, and the
// controller whose buttons the device page draws.

namespace orvanel {

namespace {

// The preview game is a two-player pm2008 cabinet; entry n is the action of the panel's zone n.
QVariantList previewZones(const QString &group)
{
    static const char *const zones[] = {"side.left", "side.right", "rim.left", "face.left", "face.right", "rim.right"};
    QVariantList list;
    for (const char *zone : zones)
        list.append(group + QLatin1Char('.') + QLatin1String(zone));
    return list;
}

} // namespace

QVariantMap InputBindingModel::cabinetPresentation() const
{
    if (realCore())
        return session.document().presentation.toVariantMap();
    return {
        {QStringLiteral("version"), 1},
        {QStringLiteral("layout"), QStringLiteral("pm2008")},
        {QStringLiteral("driving"), false},
        {QStringLiteral("zones"),
         QVariantMap{{QStringLiteral("p1"), previewZones(QStringLiteral("p1"))},
                     {QStringLiteral("p2"), previewZones(QStringLiteral("p2"))}}},
        {QStringLiteral("keypads"), QVariantMap()},
    };
}

QVariantMap InputBindingModel::controllerPresentation() const
{
    if (!realCore()) {
        const QString family = layoutFamily();
        return {{QStringLiteral("id"), QStringLiteral("preview")},
                {QStringLiteral("layout"), family},
                {QStringLiteral("family"), family}};
    }
    const InputNames::ControllerLayout layout = InputNames::layoutOf(selectedLiveDevice());
    return {{QStringLiteral("id"), layout.id},
            {QStringLiteral("alias"), layout.label},
            {QStringLiteral("layout"), layout.diagram},
            {QStringLiteral("family"), layout.glyphFamily}};
}

} // namespace orvanel
