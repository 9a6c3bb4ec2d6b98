/*
 * Builds and drives a preview runtime that turns keyboard input and live device readings into
 * action values for the editor. syncLiveRuntime is the entry point: it checks core, session and
 * focus, picks the profile text, chooses the monitored devices, and calls buildLiveRuntime only
 * when the profile, selected device, device descriptions, aim window size or displays changed.
 * feedLiveRuntime then pushes only the changed readings and copies the runtime's outputs into
 * previewActions by action order. The getters further down read the selected device's monitor
 * directly, and dropLiveRuntime clears the runtime so that the next sync builds it again.
 */
#include "inputbindingmodel.h"

#include "input_profile_codec.h"
#include "inputnames.h"
#include "live_input_state.h"
#include "liveruntimeinputs.h"
#include "monotonic_clock.h"

#include <QJsonDocument>

#include <algorithm>
#include <optional>

namespace orvanel {

const protocol::InputMonitor *InputBindingModel::selectedMonitor() const
{
    const LiveInput &live = session.live();
    // The observation counts only when it is for the selected device and both connected and
    // captured; any other case yields nullptr.
    const protocol::InputMonitor *monitor = live.observation(live.selectedDevice());
    // Field 4 is the service's capture mode, not a bound on the values: only the device and the
    // two flags decide.
    if (!monitor || monitor->device_id() != live.selectedDevice() || !monitor->connected() || !monitor->captured())
        return nullptr;
    return monitor;
}

namespace {

// The device element key: the live device id, "/", then the element key.
QString deviceElementKey(quint64 device, const protocol::InputElement &element)
{
    // For device 7 the key is "7/" followed by the element key.
    return QString::number(device) + QLatin1Char('/') + InputNames::elementKey(element);
}

harlix::input_event eventOf(quint64 runtimeId, const protocol::InputElement &element, float value, quint64 time)
{
    // Kind, index and channel are clamped to the widths of the runtime's fields, so an index of
    // 70000 becomes 65535 and does not wrap.
    return {runtimeId,
            {harlix::element_kind(std::min<quint32>(element.kind(), 255)),
             std::uint16_t(std::min<quint32>(element.index(), 65535)),
             std::uint8_t(std::min<quint32>(element.channel(), 255))},
            value,
            time};
}

QString textOf(const QVariant &value)
{
    return value.toString();
}

} // namespace

void InputBindingModel::dropLiveRuntime()
{
    // With liveState reset, the next sync always builds a new runtime.
    liveState.reset();
    liveProfileJson.clear();
    previewActions.clear();
    livePushedValues.clear();
}

void InputBindingModel::syncLiveRuntime(uint usage, int pressed)
{
    const bool testAlive = !aimTestWindow.isNull();
    // While the aim test is being tuned or shows a dialog, the runtime stands still so the
    // test's readings stay where the user left them.
    if (testAlive && aimTestTuning())
        return;
    LiveInput &live = session.live();
    // Without a real core, a running session or focus there is nothing to preview; dropping the
    // runtime clears stale action values.
    if (!realCore() || !session.isRunning() || !live.focused()) {
        dropLiveRuntime();
        return;
    }

    try {
        // While an aim preview profile is set, the draft cache is left alone; otherwise the draft
        // is serialized only when no text exists yet or the draft differs from the cached copy.
        if (aimPreviewJson.isEmpty() && (liveDraftJson.isEmpty() || session.document().draft != liveDraft)) {
            // An unchanged draft still shares its data with the copy, so the comparison costs
            // nothing; only an edit writes the text again.
            liveDraft = session.document().draft;
            liveDraftJson = session.document().toJson();
        }
        // The aim preview, when present, takes precedence over the draft.
        const QByteArray profile = aimPreviewJson.isEmpty() ? liveDraftJson : aimPreviewJson;
        const quint64 selected = live.selectedDevice();
        const protocol::InputDevice *selectedDevice = live.device(selected);

        QSet<quint64> monitored;
        // A selected id of 0 is not monitored.
        if (selected != 0)
            monitored.insert(selected);
        // During the aim test the devices of the test player's trigger, offscreen, reload and
        // recenter actions are watched as well, whichever device is selected.
        QSet<QString> aimActions;
        if (testAlive) {
            for (const QVariant &value : aimPlayers()) {
                const QVariantMap player = value.toMap();
                // Only the first player whose id equals m_group is used.
                if (textOf(player.value(QStringLiteral("id"))) != m_group)
                    continue;
                for (const char *name : {"trigger", "offscreen", "reload"})
                    aimActions.insert(textOf(player.value(QLatin1String(name))));
                // Group "p1" uses "recenter"; any other group uses its own name with "-recenter",
                // for example "p2-recenter".
                aimActions.insert(m_group == QLatin1String("p1") ? QStringLiteral("recenter")
                                                                 : m_group + QStringLiteral("-recenter"));
                break;
            }
            const QJsonArray bindings = QJsonDocument::fromJson(profile).object().value(QStringLiteral("bindings")).toArray();
            for (const QJsonValue &value : bindings) {
                const QJsonObject binding = value.toObject();
                if (!aimActions.contains(binding.value(QStringLiteral("action")).toString()))
                    continue;
                // Bindings whose device id is 0 add nothing.
                if (const quint64 device = bindingDeviceId(binding))
                    monitored.insert(device);
            }
        }
        live.setMonitors(monitored);
        // Sorting keeps the signature independent of set iteration order.
        QList<quint64> ordered(monitored.cbegin(), monitored.cend());
        std::sort(ordered.begin(), ordered.end());

        // The signature joins the id and serialized description of each monitored device that is
        // present, so a device that appears, disappears or changes its description forces a
        // rebuild.
        QByteArray signature;
        for (const quint64 id : std::as_const(ordered)) {
            if (const protocol::InputDevice *device = live.device(id)) {
                signature += QByteArray::number(id) + ':';
                signature += QByteArray::fromStdString(device->SerializeAsString());
            }
        }
        // -1 stands for no test window, so opening or closing the test also changes the
        // comparison.
        int width = -1;
        int height = -1;
        if (testAlive) {
            width = aimTestWindow->geometry().width();
            height = aimTestWindow->geometry().height();
        }
        const QByteArray displays = QByteArray::fromStdString(live.inventory().displays());

        // A changed reading alone never rebuilds: the runtime is kept across the syncs that follow
        // every monitor reply and only rebuilt when what it was built from changed.
        const bool reuse = liveState && profile == liveProfileJson && selected == liveSelectedDeviceId
            && signature == liveDeviceSignature && width == aimWindowWidth && height == aimWindowHeight
            && displays == liveSessionKey && (!selectedDevice || liveSelectedRuntimeId != 0);
        // The last condition rebuilds when a selected device exists but got no runtime id in the
        // previous build, for example because it was not present then.
        if (!reuse) {
            buildLiveRuntime(profile, ordered, aimActions);
            // These keys are stored only after a build returns; if it throws, dropLiveRuntime
            // resets liveState and the next sync rebuilds anyway.
            liveDeviceSignature = signature;
            liveSessionKey = displays;
            aimWindowWidth = width;
            aimWindowHeight = height;
        }
        // The runtime is fed on every sync, whether it was reused or rebuilt.
        feedLiveRuntime(usage, pressed, ordered);
    } catch (const std::exception &) {
        // A profile or device the runtime refuses only takes the action preview away; the editor
        // goes on and the next sync tries a full build again.
        dropLiveRuntime();
    }
}

void InputBindingModel::buildLiveRuntime(const QByteArray &profileText, const QList<quint64> &monitored,
                                         const QSet<QString> &aimActions)
{
    const LiveInput &live = session.live();
    const bool testAlive = !aimTestWindow.isNull();
    const quint64 selected = live.selectedDevice();
    const protocol::InputDevice *selectedDevice = live.device(selected);

    std::vector<harlix::catalog_action> catalog;
    QStringList actionOrder;
    // The catalog follows the document's action order, and actionOrder records the same order so
    // the outputs can later be matched by position.
    for (const QJsonValue &value : session.document().actions) {
        const QJsonObject action = value.toObject();
        const QString id = action.value(QStringLiteral("id")).toString();
        catalog.push_back({id.toStdString(), harlix::action_kind(std::uint8_t(action.value(QStringLiteral("kind")).toInt()))});
        actionOrder.append(id);
    }
    // Any std::exception thrown while decoding or applying reaches the catch in syncLiveRuntime.
    harlix::input_profile profile = harlix::decode_input_profile(
        std::string_view(profileText.constData(), std::size_t(profileText.size())), catalog);

    // Only the bindings the editor can show live: keyboard keys of the keyboard-wide roles, the
    // selected device's bindings, and during the aim test the test player's aim actions.
    const QJsonArray jsonBindings = QJsonDocument::fromJson(profileText).object().value(QStringLiteral("bindings")).toArray();
    const QSet<quint64> monitoredSet(monitored.cbegin(), monitored.cend());
    const auto roleOf = [&profile](const std::string &id) -> const harlix::device_role * {
        for (const harlix::device_role &role : profile.roles) {
            if (role.id == id)
                return &role;
        }
        return nullptr;
    };
    std::vector<harlix::input_binding> kept;
    // JSON bindings and decoded bindings are paired by index, and only the common prefix is
    // considered.
    const qsizetype paired = std::min<qsizetype>(jsonBindings.size(), qsizetype(profile.bindings.size()));
    for (qsizetype i = 0; i < paired; ++i) {
        const harlix::input_binding &binding = profile.bindings[std::size_t(i)];
        const QJsonObject object = jsonBindings.at(i).toObject();
        const harlix::device_role *role = roleOf(binding.role);
        const quint64 device = bindingDeviceId(object);
        // A binding is kept if it is a key of an aggregate role, belongs to the selected device,
        // or during the test is an aim action on a monitored device.
        if ((role && role->aggregate && binding.element.kind == harlix::element_kind::key)
            || (selectedDevice && device == selected)
            || (testAlive && aimActions.contains(object.value(QStringLiteral("action")).toString())
                && monitoredSet.contains(device)))
            kept.push_back(binding);
    }
    profile.bindings = std::move(kept);

    // Only the aims of the selected device.
    const RoleAssignments assignments = session.devices();
    std::vector<harlix::aim_mapping> aims;
    for (const harlix::aim_mapping &aim : profile.aims) {
        const harlix::device_role *role = roleOf(aim.role);
        // An aim is kept only when its role matches the selected device's backend and key; a
        // manual role must also be assigned to that same device.
        if (!role || !selectedDevice || role->backend != selectedDevice->backend() || role->key != selectedDevice->key())
            continue;
        if (role->manual && assignments.value(QString::fromStdString(role->id)) != selected)
            continue;
        aims.push_back(aim);
    }
    profile.aims = aims;
    // liveAbsoluteAim lets feedLiveRuntime remove the selected device when an absolute pointer
    // sample is invalid.
    liveAbsoluteAim = std::any_of(aims.cbegin(), aims.cend(),
                                  [](const harlix::aim_mapping &aim) { return aim.mode == harlix::aim_mode::absolute; });
    // The model routes every role itself, manual ones included.
    for (harlix::device_role &role : profile.roles)
        role.manual = false;

    // The profile is applied once on copies, because the profile and catalog are still needed: aim
    // surfaces and devices are added next, roles are re-keyed, and the final apply consumes the
    // originals.
    auto runtime = std::make_unique<harlix::LiveInputState>();
    {
        harlix::input_profile copy = profile;
        std::vector<harlix::catalog_action> catalogCopy = catalog;
        runtime->apply_profile(std::move(copy), std::move(catalogCopy));
    }
    const QVariantList displays = aimDisplays();
    liveruntime::AimTestView test;
    if (testAlive) {
        test.alive = true;
        test.width = aimTestWindow->geometry().width();
        test.height = aimTestWindow->geometry().height();
        test.displayId = aimTestDisplay.value(QStringLiteral("id")).toString();
    }
    for (const harlix::aim_mapping &aim : aims)
        runtime->set_aim_surface(aim.x_action, liveruntime::aimSurface(aim, displays, selectedDevice, test));

    // The keyboard device is added first and receives the keys from injectKey.
    liveKeyboardId = runtime->add_device(liveruntime::keyboardDescriptor());
    // This is reset before devices are added and set from liveDeviceIds after the loop.
    liveSelectedRuntimeId = 0;
    liveDeviceIds.clear();
    liveButtonKeys.clear();
    for (const quint64 id : monitored) {
        const protocol::InputDevice *device = live.device(id);
        if (!device)
            continue;
        harlix::device_descriptor descriptor = liveruntime::previewDescriptor(*device);
        // During the test, kind-1 elements present at build time are ignored until they read as
        // released.
        if (testAlive) {
            for (const protocol::InputElement &element : device->elements()) {
                if (element.kind() == 1)
                    liveButtonKeys.insert(deviceElementKey(id, element));
            }
        }
        // A role re-keyed to this device's runtime-only key binds to this device alone.
        for (harlix::device_role &role : profile.roles) {
            const QString roleId = QString::fromStdString(role.id);
            // A role is re-keyed to this device when a JSON binding names the role with this
            // device, or when this is the selected device and an aim uses the role.
            bool bound = std::any_of(jsonBindings.cbegin(), jsonBindings.cend(), [&](const QJsonValue &value) {
                const QJsonObject binding = value.toObject();
                return binding.value(QStringLiteral("role")).toString() == roleId && bindingDeviceId(binding) == id;
            });
            bound = bound
                || (id == selected && std::any_of(aims.cbegin(), aims.cend(), [&role](const harlix::aim_mapping &aim) {
                        return aim.role == role.id;
                    }));
            if (bound)
                role.key = descriptor.key;
        }
        // liveDeviceIds maps each live device id to its runtime id; devices missing at build time
        // get no entry.
        liveDeviceIds.insert(id, runtime->add_device(std::move(descriptor)));
    }
    runtime->apply_profile(std::move(profile), std::move(catalog));
    // This is 0 when the selected device was not added, which the reuse check in syncLiveRuntime
    // treats as a reason to rebuild.
    liveSelectedRuntimeId = liveDeviceIds.value(selected, 0);

    liveState = std::move(runtime);
    liveActionOrder = actionOrder;
    liveProfileJson = profileText;
    liveSelectedDeviceId = selected;
    // Clearing the pushed values makes every reading go into the new runtime again.
    livePushedValues.clear();
    liveAccumulated.clear();
    ++liveBuilds;
}

void InputBindingModel::feedLiveRuntime(uint usage, int pressed, const QList<quint64> &monitored)
{
    const LiveInput &live = session.live();
    const bool testAlive = !aimTestWindow.isNull();
    const quint64 selected = live.selectedDevice();
    const quint64 time = harlix::monotonic_nanoseconds();
    harlix::LiveInputState &runtime = *liveState;
    // The runtime is advanced to now first; all events of this sync then carry the same timestamp.
    runtime.advance(time);
    // Usage 0 or a negative pressed value sends no keyboard event; usages above 65535 are clamped.
    if (usage != 0 && pressed >= 0)
        runtime.push_event({liveKeyboardId,
                            {harlix::element_kind::key, std::uint16_t(std::min<uint>(usage, 65535)), 0},
                            float(pressed),
                            time});

    for (const quint64 id : monitored) {
        const quint64 runtimeId = liveDeviceIds.value(id, 0);
        const protocol::InputDevice *device = live.device(id);
        // Devices without a runtime id from the last build, or no longer present, are skipped.
        if (runtimeId == 0 || !device)
            continue;
        // The aim test drives the window pointer itself.
        if (testAlive && device->backend() == "viper-window")
            continue;
        const protocol::InputMonitor *monitor = live.observation(id);
        // Field 4 is the service's capture mode, not a bound on the values: only the device and
        // the two flags decide whether the readings count.
        if (!monitor || monitor->device_id() != id || !monitor->connected() || !monitor->captured()) {
            // Nothing to read: let go of whatever was held, once.
            for (const protocol::InputElement &element : device->elements()) {
                // Only elements of other kinds with a pushed non-zero value get a 0 event, and
                // their stored value becomes 0, so the release is sent once.
                if (element.kind() == 3 || element.kind() == 4)
                    continue;
                const QString key = deviceElementKey(id, element);
                const auto pushed = livePushedValues.find(key);
                if (pushed != livePushedValues.end() && pushed.value() != 0.0f) {
                    pushed.value() = 0.0f;
                    runtime.push_event(eventOf(runtimeId, element, 0.0f, time));
                }
            }
            continue;
        }

        const bool hasSamples = monitor->samples_size() > 0;
        for (const protocol::InputValue &value : monitor->values()) {
            const protocol::InputElement &element = value.element();
            // When samples are present, kinds 2 to 4 come from the samples below instead of the
            // values, so they are not pushed twice.
            if (hasSamples && element.kind() >= 2 && element.kind() <= 4)
                continue;
            const QString key = deviceElementKey(id, element);
            // A button held when the aim test began fires nothing until it was released once.
            if (liveButtonKeys.contains(key)) {
                if (value.value() > 0.0f)
                    continue;
                liveButtonKeys.remove(key);
            }
            const auto pushed = livePushedValues.constFind(key);
            // An unchanged value is not pushed again: a value read as 0.5 in two syncs in a row
            // sends one event.
            if (pushed != livePushedValues.cend() && pushed.value() == value.value())
                continue;
            livePushedValues.insert(key, value.value());
            runtime.push_event(eventOf(runtimeId, element, value.value(), time));
        }

        if (id == selected && liveAbsoluteAim) {
            // A single invalid kind-4 sample on the selected device removes its runtime device
            // while absolute aim is active.
            const bool offSurface = std::any_of(monitor->samples().cbegin(), monitor->samples().cend(),
                                                [](const protocol::InputCoordinateSample &sample) {
                                                    return sample.element().kind() == 4 && !sample.valid();
                                                });
            if (offSurface)
                runtime.remove_device(runtimeId);
        }

        for (const protocol::InputCoordinateSample &sample : monitor->samples()) {
            if (!sample.valid())
                continue;
            const protocol::InputElement &element = sample.element();
            // Samples of other kinds carry their value directly; kind 3 reports a running total,
            // turned into a delta against liveAccumulated, and nothing is pushed when
            // relativeDelta returns no value.
            if (element.kind() != 3) {
                runtime.push_event(eventOf(runtimeId, element, sample.value(), time));
                continue;
            }
            if (const std::optional<float> delta =
                    liveruntime::relativeDelta(liveAccumulated, deviceElementKey(id, element), sample.total()))
                runtime.push_event(eventOf(runtimeId, element, *delta, time));
        }
    }

    previewActions.clear();
    const std::vector<float> outputs = runtime.output_values();
    // Outputs are paired with liveActionOrder by index, up to the shorter of the two.
    const qsizetype count = std::min<qsizetype>(liveActionOrder.size(), qsizetype(outputs.size()));
    for (qsizetype i = 0; i < count; ++i)
        previewActions.insert(liveActionOrder.at(i), outputs[std::size_t(i)]);
}

void InputBindingModel::resetLiveRuntime()
{
    dropLiveRuntime();
    emit observationChanged();
}

QVariantMap InputBindingModel::rawLiveValues() const
{
    QVariantMap values;
    if (const protocol::InputMonitor *monitor = selectedMonitor()) {
        for (const protocol::InputValue &value : monitor->values())
            values.insert(InputNames::elementKey(value.element()), value.value());
    }
    return values;
}

QVariantMap InputBindingModel::liveValues() const
{
    QVariantMap values;
    if (const protocol::InputMonitor *monitor = selectedMonitor()) {
        // liveBindingValue is not const, so these const getters cast const away to call it.
        auto *self = const_cast<InputBindingModel *>(this);
        for (const protocol::InputValue &value : monitor->values())
            values.insert(InputNames::elementKey(value.element()),
                          float(self->liveBindingValue(value.element(), value.value(), false)));
    }
    return values;
}

QVariantMap InputBindingModel::analogValues() const
{
    QVariantMap values;
    if (const protocol::InputMonitor *monitor = selectedMonitor()) {
        auto *self = const_cast<InputBindingModel *>(this);
        for (const protocol::InputValue &value : monitor->values()) {
            // Only kind-2 elements are listed here, read with the third argument set to true.
            if (value.element().kind() == 2)
                values.insert(InputNames::elementKey(value.element()),
                              float(self->liveBindingValue(value.element(), value.value(), true)));
        }
    }
    return values;
}

QVariantList InputBindingModel::liveActivity() const
{
    QVariantList activity;
    const protocol::InputMonitor *monitor = selectedMonitor();
    if (!monitor)
        return activity;
    auto *self = const_cast<InputBindingModel *>(this);
    const ControlLists &lists = controlLists();
    const protocol::InputDevice *device = selectedLiveDevice();
    for (const protocol::InputValue &value : monitor->values()) {
        const protocol::InputElement &element = value.element();
        const QString key = InputNames::elementKey(element);
        const QString label = InputNames::elementKindLabel(element);
        // The channel is shown one-based, so channel 0 becomes 1.
        QVariantMap entry{
            {QStringLiteral("id"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("rawLabel"), label},
            {QStringLiteral("diagram"), false},
            {QStringLiteral("value"), float(self->liveBindingValue(element, value.value(), false))},
            {QStringLiteral("raw"), value.value()},
            {QStringLiteral("kind"), element.kind()},
            {QStringLiteral("index"), element.index()},
            {QStringLiteral("channel"), element.channel() + 1},
        };
        // A known control replaces label and diagram; rawLabel keeps the kind label.
        if (const auto found = lists.byId.constFind(key); found != lists.byId.cend()) {
            const QVariantMap map = lists.controls.at(*found).toMap();
            entry.insert(QStringLiteral("label"), map.value(QStringLiteral("label")));
            entry.insert(QStringLiteral("diagram"), map.value(QStringLiteral("diagram")));
        }
        // Kind-4 elements of a device in pointer domain 5 are always drawn, with a prefixed raw
        // label.
        if (device && device->pointer_domain() == 5 && element.kind() == 4) {
            entry.insert(QStringLiteral("diagram"), true);
            entry.insert(QStringLiteral("rawLabel"), QStringLiteral("Desktop proxy ") + label);
        }
        activity.append(entry);
    }
    return activity;
}

QString InputBindingModel::liveStatus() const
{
    const QString error = selectedDeviceEntry().value(QStringLiteral("error")).toString();
    // An error on the selected device entry takes precedence over the live status.
    return error.isEmpty() ? session.live().status() : error;
}

bool InputBindingModel::pressedFor(const QString &id, const QString &control) const
{
    if (control.isEmpty())
        return false;
    // Only the first row with this id is checked; its pads are looked up as m_deviceId, "/", then
    // the control.
    for (const BindingRow &row : rowsList) {
        if (row.id == id)
            return row.pads.contains(m_deviceId + QLatin1Char('/') + control);
    }
    return false;
}

} // namespace orvanel
