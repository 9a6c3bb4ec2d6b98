/*
 * Builds the aim settings view of the player being edited and writes the dialog's changes back. It
 * reads aim players and game screens from the session's document, the host's displays from the
 * live inventory and the window placement, and merges in the draft's aim mappings, bindings and
 * roles. aimConfiguration is the central read: it picks the stored aim or defaults, falls back to
 * two plain bindings, then adds a source name, buttons and display choices. setAimConfiguration
 * reads that view first, writes through the session, and stages display choices for windowed
 * screens in stagedDisplays, which aimDisplayBindings reads back.
 */
#include "inputbindingmodel.h"

#include "windowplacement.h"

#include <QCoreApplication>
#include <QJsonDocument>

// The aim of the player being edited as the aim settings dialog sees it: the core's aim players
// and game screens, the host's displays, and the aim written into or reset in the draft.

namespace orvanel {

namespace {

// The input service's display list is outside input: a huge or long one is not shown at all.
constexpr qsizetype kMaxDisplayJson = 65536;
// Unlike the byte limit, which is checked before parsing, this count can only be checked on the
// parsed array.
constexpr qsizetype kMaxDisplays = 32;

// Each array element becomes one map, so the output keeps the input's order and length; an element
// that is not an object gives an empty map.
QVariantList mapsOf(const QJsonArray &array)
{
    QVariantList maps;
    for (const QJsonValue &value : array)
        maps.append(value.toObject().toVariantMap());
    return maps;
}

// A missing key, or a value with no string form, gives an empty string, which callers treat as
// absent.
QString text(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

} // namespace

QVariantList InputBindingModel::aimPlayers() const
{
    // Both aim lists are empty when aim is unsupported, so every method built on them sees no
    // players and no screens.
    if (!aimSupported())
        return {};
    return mapsOf(session.document().aim.value(QStringLiteral("players")).toArray());
}

QVariantList InputBindingModel::aimSurfaces() const
{
    if (!aimSupported())
        return {};
    return mapsOf(session.document().aim.value(QStringLiteral("surfaces")).toArray());
}

QVariantMap InputBindingModel::aimPlayer() const
{
    // Only the first player whose id equals m_group is returned; an empty map means there is no
    // aim player to edit, and the setters and reset stop on it.
    for (const QVariant &entry : aimPlayers()) {
        const QVariantMap player = entry.toMap();
        if (text(player, "id") == m_group)
            return player;
    }
    return {};
}

QVariantList InputBindingModel::aimDisplays() const
{
    if (!aimSupported())
        return {};
    // Invalid JSON gives a null document whose array() is empty, so a bad display list yields no
    // displays rather than an error.
    const std::string &json = session.live().inventory().displays();
    if (qsizetype(json.size()) > kMaxDisplayJson)
        return {};
    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
    if (array.size() > kMaxDisplays)
        return {};
    const QVariantList placed = windowPlacement ? windowPlacement->displays() : QVariantList();
    QVariantList displays;
    // Displays are numbered from 1 in the service's order: a third display named " Left " becomes
    // number 3 with the label "Display 3 · Left".
    int number = 0;
    for (const QJsonValue &value : array) {
        QVariantMap display = value.toObject().toVariantMap();
        ++number;
        display.insert(QStringLiteral("number"), number);
        const QString name = text(display, "name").trimmed();
        display.insert(QStringLiteral("label"),
                       name.isEmpty() ? QCoreApplication::translate("Orvanel", "Display %1").arg(number)
                                      : QCoreApplication::translate("Orvanel", "Display %1 \u00B7 %2").arg(number).arg(name));
        // When the window placement knows a display with the same id, its number and label replace
        // the ones just made, so both dialogs name a display the same way.
        for (const QVariant &entry : placed) {
            const QVariantMap known = entry.toMap();
            if (known.value(QStringLiteral("id")) == display.value(QStringLiteral("id"))) {
                display.insert(QStringLiteral("number"), known.value(QStringLiteral("number")));
                display.insert(QStringLiteral("label"), known.value(QStringLiteral("label")));
                break;
            }
        }
        displays.append(display);
    }
    return displays;
}

QVariantMap InputBindingModel::aimConfiguration() const
{
    const QVariantMap player = aimPlayer();
    if (player.isEmpty())
        return {};
    const QString xAction = text(player, "x");
    const QString yAction = text(player, "y");
    const InputBindingDocument &document = session.document();
    const QJsonArray roles = document.roles();
    const QJsonArray bindings = document.bindings();

    QVariantMap result;
    bool mapped = false;
    // Only the first aim mapping whose xAction matches the player's x action is used; its axis
    // indexes come from the nested x and y objects, and a missing index reads as 0.
    for (const QJsonValue &value : document.aims()) {
        const QJsonObject aim = value.toObject();
        if (aim.value(QStringLiteral("xAction")).toString() != xAction)
            continue;
        result = aim.toVariantMap();
        result.insert(QStringLiteral("xIndex"), aim.value(QStringLiteral("x")).toObject().value(QStringLiteral("index")).toInt());
        result.insert(QStringLiteral("yIndex"), aim.value(QStringLiteral("y")).toObject().value(QStringLiteral("index")).toInt());
        mapped = true;
        break;
    }
    if (!mapped) {
        // With no mapping, the defaults use axes 0 and 1 and the player's own game screen; no role
        // is set, so the fallback below still runs.
        result = {
            {QStringLiteral("mode"), 0},
            {QStringLiteral("xIndex"), 0},
            {QStringLiteral("yIndex"), 1},
            {QStringLiteral("sensitivityX"), 0.0025},
            {QStringLiteral("sensitivityY"), 0.0025},
            {QStringLiteral("speedX"), 1},
            {QStringLiteral("speedY"), 1},
            {QStringLiteral("deadzone"), 0.12},
            {QStringLiteral("exponent"), 1},
            {QStringLiteral("reverseX"), false},
            {QStringLiteral("reverseY"), false},
            {QStringLiteral("display"), QString()},
            {QStringLiteral("surface"), player.value(QStringLiteral("surface"))},
        };
    }

    QString role = text(result, "role");
    bool configured = !role.isEmpty();
    if (!configured) {
        // Profiles before aim mappings drove the aim through two ordinary bindings of one role.
        QJsonObject xBinding;
        QJsonObject yBinding;
        // A later binding of the same action replaces an earlier one, so the last binding for each
        // axis is the one compared.
        for (const QJsonValue &value : bindings) {
            const QJsonObject binding = value.toObject();
            const QString action = binding.value(QStringLiteral("action")).toString();
            if (action == xAction)
                xBinding = binding;
            if (action == yAction)
                yBinding = binding;
        }
        // The pair counts only when both axes are bound to the same role; their element indexes
        // then replace the default axis indexes.
        if (!xBinding.isEmpty() && !yBinding.isEmpty()
            && xBinding.value(QStringLiteral("role")) == yBinding.value(QStringLiteral("role"))) {
            role = xBinding.value(QStringLiteral("role")).toString();
            result.insert(QStringLiteral("xIndex"),
                          xBinding.value(QStringLiteral("element")).toObject().value(QStringLiteral("index")).toInt());
            result.insert(QStringLiteral("yIndex"),
                          yBinding.value(QStringLiteral("element")).toObject().value(QStringLiteral("index")).toInt());
            configured = true;
        }
    }
    result.insert(QStringLiteral("configured"), configured);
    // legacy is true whenever the chosen aim has no role key, which includes the defaults and any
    // aim found through plain bindings.
    result.insert(QStringLiteral("legacy"), !result.contains(QStringLiteral("role")));

    QString deviceId;
    if (configured) {
        // The role is wrapped in a bare binding object so the same device lookup used for real
        // bindings applies; 0 means no device, and id 7 becomes "d:7", matching the ids in
        // devices().
        const quint64 id = bindingDeviceId(QJsonObject{{QStringLiteral("role"), role}});
        if (id != 0)
            deviceId = QStringLiteral("d:") + QString::number(id);
    }
    result.insert(QStringLiteral("deviceId"), deviceId);

    QString sourceName;
    for (const QVariant &entry : devices()) {
        const QVariantMap device = entry.toMap();
        if (device.value(QStringLiteral("id")) == QVariant(deviceId)) {
            sourceName = text(device, "name");
            break;
        }
    }
    bool systemCursor = false;
    bool named = false;
    // systemCursor follows the last role with this id, but the fallback name is set at most once,
    // and only when configured and no connected device gave a name.
    for (const QJsonValue &value : roles) {
        const QJsonObject draftRole = value.toObject();
        if (draftRole.value(QStringLiteral("id")).toString() != role)
            continue;
        const bool window = draftRole.value(QStringLiteral("backend")).toString() == QLatin1String("viper-window");
        systemCursor = window;
        if (!named && sourceName.isEmpty() && configured) {
            sourceName = window ? QCoreApplication::translate("Orvanel", "System cursor")
                                : QCoreApplication::translate("Orvanel", "Disconnected");
        }
        named = true;
    }
    result.insert(QStringLiteral("sourceName"), sourceName);
    result.insert(QStringLiteral("systemCursor"), systemCursor);
    // Only the number of default pointer buttons for the two axis actions is passed on, not the
    // buttons themselves.
    result.insert(QStringLiteral("defaultPointerButtons"), int(document.defaultPointerButtons(xAction, yAction).size()));
    result.insert(QStringLiteral("buttons"), aimButtons(player));
    result.insert(QStringLiteral("displays"), aimDisplayBindings());
    result.insert(QStringLiteral("player"), player);
    return result;
}

QVariantList InputBindingModel::aimButtons(const QVariantMap &player) const
{
    const InputBindingDocument &document = session.document();
    const QJsonArray roles = document.roles();
    const QJsonArray bindings = document.bindings();
    QVariantList buttons;
    // At most three rows, in the fixed order trigger, offscreen, reload; a key the player leaves
    // empty gets no row.
    for (const char *key : {"trigger", "offscreen", "reload"}) {
        const QString action = text(player, key);
        if (action.isEmpty())
            continue;
        QString label = action;
        // The last catalogue entry with this id decides the label, translated in the Orvanel
        // context.
        for (const QJsonValue &value : document.actions) {
            const QJsonObject entry = value.toObject();
            const QString named = entry.value(QStringLiteral("label")).toString();
            // An action the catalogue gives no label keeps its id: an empty button name says nothing.
            if (entry.value(QStringLiteral("id")).toString() == action)
                label = named.isEmpty() ? action : QCoreApplication::translate("Orvanel", named.toUtf8().constData());
        }
        QStringList sources;
        for (const QJsonValue &value : bindings) {
            const QJsonObject binding = value.toObject();
            if (binding.value(QStringLiteral("action")).toString() != action)
                continue;
            // Each binding of the action is named by its role: kind 0 is the keyboard, the window
            // backend is the system cursor, and any other role is named by the live device with
            // the binding's device id, or Disconnected when none matches.
            for (const QJsonValue &roleValue : roles) {
                const QJsonObject draftRole = roleValue.toObject();
                if (draftRole.value(QStringLiteral("id")) != binding.value(QStringLiteral("role")))
                    continue;
                QString name;
                if (draftRole.value(QStringLiteral("kind")).toInt() == 0) {
                    name = QCoreApplication::translate("Orvanel", "Keyboard");
                } else if (draftRole.value(QStringLiteral("backend")).toString() == QLatin1String("viper-window")) {
                    name = QCoreApplication::translate("Orvanel", "System cursor");
                } else {
                    name = QCoreApplication::translate("Orvanel", "Disconnected");
                    const quint64 id = bindingDeviceId(binding);
                    for (const protocol::InputDevice &device : session.live().inventory().devices()) {
                        if (device.id() == id)
                            name = QString::fromStdString(device.name());
                    }
                }
                // Names are kept once each, in first-seen order, so two keyboard bindings and one
                // pad give "Keyboard / <pad name>".
                if (!sources.contains(name))
                    sources.append(name);
            }
        }
        buttons.append(QVariantMap{
            {QStringLiteral("action"), action},
            {QStringLiteral("label"), label},
            {QStringLiteral("sources"), sources.isEmpty() ? QCoreApplication::translate("Orvanel", "Not assigned")
                                                          : sources.join(QStringLiteral(" / "))},
        });
    }
    return buttons;
}

QVariantList InputBindingModel::aimDisplayBindings() const
{
    // Without a window placement the draft's own display list is returned unchanged.
    QVariantList displays = session.document().draft.value(QStringLiteral("displays")).toArray().toVariantList();
    if (!windowPlacement)
        return displays;
    // Game screens that are windows take their display from the window placement, or from a
    // choice staged for the next save.
    QVariantList placed;
    for (const QVariant &entry : aimSurfaces()) {
        const QVariantMap surface = entry.toMap();
        if (!surface.contains(QStringLiteral("window")))
            continue;
        const int screen = surface.value(QStringLiteral("window")).toInt();
        const QString key = QString::number(screen);
        // Staged choices are keyed by the window number as text, and a staged choice overrides the
        // placement's current display for that screen.
        const QString display = stagedDisplays.contains(key) ? stagedDisplays.value(key).toString()
                                                             : windowPlacement->effectiveDisplay(m_gameId, screen);
        placed.append(QVariantMap{{QStringLiteral("surface"), surface.value(QStringLiteral("id"))},
                                  {QStringLiteral("display"), display}});
    }
    // If no game screen is a window, the draft's list is used even when a placement exists.
    return placed.isEmpty() ? displays : placed;
}

bool InputBindingModel::setAimConfiguration(const QVariantMap &values)
{
    const QVariantMap configuration = aimConfiguration();
    const QVariantMap player = configuration.value(QStringLiteral("player")).toMap();
    if (player.isEmpty())
        return false;
    // The old display choices are read before the session write, because afterwards
    // aimConfiguration would already show the new values and every choice would look unchanged.
    const QVariantList old = configuration.value(QStringLiteral("displays")).toList();
    aimPreviewJson.clear();
    // The preview is cleared before the write, so it is gone even if the session rejects the
    // values; on rejection nothing is staged and changed is not emitted.
    if (!session.setAimConfiguration(text(player, "x"), text(player, "y"), values))
        return false;
    if (windowPlacement) {
        const QVariantList surfaces = aimSurfaces();
        for (const QVariant &entry : values.value(QStringLiteral("displays")).toList()) {
            const QVariantMap choice = entry.toMap();
            const QVariant surfaceId = choice.value(QStringLiteral("surface"));
            const QVariant display = choice.value(QStringLiteral("display"));
            bool unchanged = false;
            // A choice is skipped only when the old list has the same screen with the same
            // display; any other choice is staged.
            for (const QVariant &current : old) {
                const QVariantMap binding = current.toMap();
                if (binding.value(QStringLiteral("surface")) == surfaceId
                    && binding.value(QStringLiteral("display")) == display)
                    unchanged = true;
            }
            if (unchanged)
                continue;
            // Only screens that are windows are staged, keyed by their window number; choices for
            // other screens are left to the session write.
            for (const QVariant &surfaceEntry : surfaces) {
                const QVariantMap surface = surfaceEntry.toMap();
                if (surface.contains(QStringLiteral("window")) && surface.value(QStringLiteral("id")) == surfaceId)
                    stagedDisplays.insert(QString::number(surface.value(QStringLiteral("window")).toInt()),
                                          display.toString());
            }
        }
    }
    emit changed();
    return true;
}

bool InputBindingModel::resetAimConfiguration()
{
    const QVariantMap player = aimPlayer();
    if (player.isEmpty())
        return false;
    aimPreviewJson.clear();
    // The result is the session's own; staged display choices are left as they are.
    return session.resetAimConfiguration(text(player, "x"), text(player, "y"));
}

} // namespace orvanel
