/*
 * Edits the bindings of the selected action, in two modes. Preview mode changes in-memory rows
 * whose pads are "device/control" strings. Real mode maps each pad to a document binding index and
 * asks the session to bind, tune, remove or rekey it. beginBinding starts learning by recording
 * the action, direction and a document snapshot, and may also start device learning; most edits
 * cancel learning first. Queries report actions that share an input, manual roles a device can
 * take, and player groups whose window mouse clashes with an independent pointer.
 */
#include "inputbindingmodel.h"

#include "inputnames.h"

#include <QJsonArray>

#include <vector>

namespace orvanel {

namespace {

// Preview rows stand for a sample device's buttons; more than this would not fit the chips.
constexpr int kMaxPreviewPads = 8;

// The four player groups, built once. clearPlayerBindings and the pointer checks accept only these
// ids.
const QStringList &playerGroups()
{
    static const QStringList groups = {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
                                       QStringLiteral("p4")};
    return groups;
}

} // namespace

bool InputBindingModel::bindControl(const QString &control, bool append)
{
    if (!realCore()) {
        BindingRow *row = selectedRow();
        const CatalogDevice *device = catalogDevice(m_deviceId);
        if (!row || !device)
            return false;
        // In preview a control is bindable only if the catalog lists it with the bindable flag.
        const bool bindable = std::any_of(device->controls.cbegin(), device->controls.cend(),
                                          [&](const CatalogControl &entry) { return entry.id == control && entry.bindable; });
        if (!bindable)
            return false;
        // If this pad already exists it is only selected. Appending, or binding into an empty row,
        // adds it unless eight pads are already there. Otherwise it replaces the selected pad.
        const QString pad = m_deviceId + QLatin1Char('/') + control;
        const qsizetype existing = row->pads.indexOf(pad);
        if (existing >= 0) {
            m_bindingIndex = int(existing);
        } else if (append || row->pads.isEmpty()) {
            if (row->pads.size() >= kMaxPreviewPads)
                return false;
            row->pads.append(pad);
            m_bindingIndex = int(row->pads.size()) - 1;
        } else {
            // The selection is clamped into range, so index 5 on a row of 3 pads replaces position
            // 2.
            const int position = std::clamp(m_bindingIndex, 0, int(row->pads.size()) - 1);
            row->pads[position] = pad;
            m_bindingIndex = position;
        }
        m_listening = false;
        emit changed();
        return true;
    }

    // Real mode needs a ready live device and takes the first element whose key matches and which
    // is bindable for the action's kind.
    const protocol::InputDevice *device = selectedLiveDevice();
    if (!device || !deviceReady())
        return false;
    const int actionKind = selectedKind();
    const protocol::InputElement *taken = nullptr;
    for (const protocol::InputElement &element : device->elements()) {
        if (InputNames::elementKey(element) == control && InputNames::elementBindable(*device, element, actionKind)) {
            taken = &element;
            break;
        }
    }
    if (!taken)
        return false;
    // The device may go while the session works; keep the element itself.
    const protocol::InputElement element = *taken;
    const QStringList pads = selectedBindings();
    int target = -1;
    // A replace targets the document index of the selected pad; -1 asks the session to add a new
    // binding.
    if (!append && m_bindingIndex >= 0 && m_bindingIndex < pads.size())
        target = padIndex(pads.at(m_bindingIndex));
    // The sign of the control's current raw value picks the direction: a negative reading binds
    // -1, and anything else, including zero or no reading, binds +1.
    const float direction = rawLiveValues().value(control).toFloat() < 0 ? -1.0f : 1.0f;
    cancelDeviceLearning();
    const bool bound = session.bindControl(m_selectedId, target, element, direction, learningDirection);
    if (bound) {
        const QStringList now = selectedBindings();
        // After an append the last pad is selected. After a replace the pad "core/<target>" is
        // looked up again, falling back to 0 if it is not in the new list.
        m_bindingIndex = target < 0 ? std::max(int(now.size()) - 1, 0)
                                    : std::max(int(now.indexOf(QStringLiteral("core/%1").arg(target))), 0);
        emit changed();
    }
    return bound;
}

bool InputBindingModel::beginBinding(int index, float direction)
{
    // Preview mode only starts key listening and reports whether it took.
    if (!realCore()) {
        beginLearning();
        return m_listening;
    }
    // Index -1 means a new binding, otherwise an existing pad; direction must be exactly +1 or -1.
    if (!selectedRow() || !session.isRunning() || busy() || index < -1 || index >= selectedBindings().size()
        || (direction != 1.0f && direction != -1.0f))
        return false;
    cancelLearning();
    learningDirection = direction;
    // Key capture is decided here and applied to m_listening once the rest of the setup is done.
    const bool takesKeys = canSetKey();
    if (index == -1) {
        learningBindingIndex = -1;
    } else {
        m_bindingIndex = index;
        learningBindingIndex = padIndex(selectedBindings().at(index));
        const QJsonArray bindings = session.document().bindings();
        if (learningBindingIndex >= 0 && learningBindingIndex < bindings.size()) {
            const QJsonObject binding = bindings.at(learningBindingIndex).toObject();
            // A fixed-output binding keeps its direction when it is learned again.
            if (binding.value(QStringLiteral("mode")).toInt() == 5)
                learningDirection = float(binding.value(QStringLiteral("output")).toDouble(1.0));
        }
    }
    // When a device is ready, device learning starts too, appending for index -1 and replacing
    // otherwise. Its result is not checked here; it shows in the return value through
    // deviceLearning().
    if (deviceReady())
        beginDeviceLearning(index == -1);
    learningActionId = m_selectedId;
    learningSnapshot = session.document().toJson();
    m_listening = takesKeys;
    m_keyCaptureHint.clear();
    emit changed();
    return m_listening || deviceLearning();
}

void InputBindingModel::removeBinding(int index)
{
    // Bounds are checked against the selected action's pads before removePad uses m_bindingIndex.
    if (index < 0 || index >= selectedBindings().size())
        return;
    cancelLearning();
    m_bindingIndex = index;
    removePad();
}

void InputBindingModel::removePad()
{
    BindingRow *row = selectedRow();
    if (!row || m_bindingIndex < 0 || m_bindingIndex >= row->pads.size())
        return;
    // Real mode hands the removal to the session without moving the selection or emitting changed
    // here.
    if (realCore()) {
        session.removeBinding(padIndex(row->pads.at(m_bindingIndex)));
        return;
    }
    row->pads.removeAt(m_bindingIndex);
    // The selection steps back one, staying at 0 when the first pad goes.
    m_bindingIndex = std::max(m_bindingIndex - 1, 0);
    emit changed();
}

bool InputBindingModel::tuneBinding(int index, const QVariantMap &changes)
{
    if (!realCore() || index < 0 || index >= selectedBindings().size())
        return false;
    cancelLearning();
    // Only real mode can tune; the pad position is mapped to its document binding before the
    // change is sent.
    return session.tuneBinding(padIndex(selectedBindings().at(index)), changes);
}

QVariant InputBindingModel::rawBindingValue(int index) const
{
    const QStringList pads = selectedBindings();
    if (!realCore() || index < 0 || index >= pads.size())
        return {};
    const QJsonArray bindings = session.document().bindings();
    const int n = padIndex(pads.at(index));
    if (n < 0 || n >= bindings.size())
        return {};
    const QJsonObject binding = bindings.at(n).toObject();
    // A value is reported only in this case: the binding belongs to the selected device, that
    // device has a monitor, and the monitor holds a value for the same element kind, index and
    // channel. Otherwise the result is empty.
    const quint64 selected = session.live().selectedDevice();
    if (bindingDeviceId(binding) != selected)
        return {};
    const protocol::InputMonitor *monitor = session.live().observation(selected);
    if (!monitor)
        return {};
    const QJsonObject element = binding.value(QStringLiteral("element")).toObject();
    for (const protocol::InputValue &value : monitor->values()) {
        if (int(value.element().kind()) == element.value(QStringLiteral("kind")).toInt()
            && int(value.element().index()) == element.value(QStringLiteral("index")).toInt()
            && int(value.element().channel()) == element.value(QStringLiteral("channel")).toInt())
            return QVariant(value.value());
    }
    return {};
}

void InputBindingModel::clearKey()
{
    cancelLearning();
    if (realCore()) {
        // Real mode removes the action's key binding only where keys can be set; preview clears
        // the row's key text.
        const int k = keyBindingIndex(m_selectedId);
        if (canSetKey() && k >= 0)
            session.removeBinding(k);
        return;
    }
    if (BindingRow *row = selectedRow()) {
        row->key.clear();
        emit changed();
    }
}

bool InputBindingModel::setPhysicalKey(uint usage)
{
    if (!canSetKey())
        return false;
    const int k = keyBindingIndex(m_selectedId);
    // Usage 0 means unbind: it removes an existing key binding and returns false if there is none.
    // A non-zero usage adds a key binding or changes the existing one.
    if (usage != 0)
        return k < 0 ? session.addKey(m_selectedId, usage) : session.setBindingKey(k, usage);
    return k >= 0 && session.removeBinding(k);
}

QVariantList InputBindingModel::keyChoices() const
{
    const QVariantList &source = session.runningCore() ? session.keyboard() : session.client().physicalKeys();
    if (source.isEmpty())
        return {};
    // An empty source gives no choices at all. Otherwise an "Unbound" entry with usage 0 comes
    // first, matching setPhysicalKey's use of 0 for removal.
    QVariantList choices{QVariantMap{{QStringLiteral("usage"), 0u}, {QStringLiteral("name"), QStringLiteral("Unbound")}}};
    choices.append(source);
    return choices;
}

bool InputBindingModel::canSetKey() const
{
    if (!realCore() || !session.isRunning() || busy())
        return false;
    for (const QJsonValue &value : session.document().actions) {
        const QJsonObject action = value.toObject();
        // Only the first action whose id is a string equal to the selection decides; keys apply
        // only to numeric kinds 0, 1 and 4.
        if (action.value(QStringLiteral("id")).toString() != m_selectedId || !action.value(QStringLiteral("id")).isString())
            continue;
        const QJsonValue kind = action.value(QStringLiteral("kind"));
        return kind.isDouble() && (kind.toDouble() == 0 || kind.toDouble() == 1 || kind.toDouble() == 4);
    }
    return false;
}

bool InputBindingModel::canUseWindowMouse() const
{
    // Both the check and the switch use the "viper-window" backend for the selected action.
    return realCore() && session.document().usesBackend(m_selectedId, QStringLiteral("viper-window"));
}

bool InputBindingModel::useWindowMouse()
{
    return session.useWindowMouse(m_selectedId, QStringLiteral("viper-window"));
}

QVariantList InputBindingModel::manualRoles() const
{
    QVariantList result;
    const protocol::InputDevice *device = selectedLiveDevice();
    if (!device)
        return result;
    const InputBindingDocument &document = session.document();
    QSet<QString> listed;
    for (const protocol::InputRole &role : session.live().inventory().roles())
        listed.insert(QString::fromStdString(role.id()));
    QSet<QString> named;
    for (const QJsonArray &entries : {document.bindings(), document.aims(),
                                      document.draft.value(QStringLiteral("positions")).toArray()}) {
        for (const QJsonValue &value : entries)
            named.insert(value.toObject().value(QStringLiteral("role")).toString());
    }
    const RoleAssignments assignments = session.devices();
    // A role is offered when it meets all of these: it is manual, it matches the device's backend,
    // key and kind, it is listed in the live inventory, it is used by some binding, aim or draft
    // position, and it is not already assigned to this device.
    for (const QJsonValue &value : document.roles()) {
        const QJsonObject role = value.toObject();
        const QString id = role.value(QStringLiteral("id")).toString();
        if (!role.value(QStringLiteral("manual")).toBool()
            || role.value(QStringLiteral("backend")).toString().toStdString() != device->backend()
            || role.value(QStringLiteral("key")).toString().toStdString() != device->key()
            || role.value(QStringLiteral("kind")).toInt() != int(device->kind()))
            continue;
        if (!listed.contains(id) || !named.contains(id) || assignments.value(id) == device->id())
            continue;
        result.append(id);
    }
    return result;
}

bool InputBindingModel::assignRole(const QString &role)
{
    const protocol::InputDevice *device = selectedLiveDevice();
    // A role is assigned only when the device is ready and the role is among the current
    // manualRoles.
    if (!deviceReady() || !device || !manualRoles().contains(role))
        return false;
    return session.live().assignRole(role, device->id());
}

bool InputBindingModel::clearPlayerBindings(const QString &group)
{
    // Only the group now shown, and only one of p1 to p4, can be cleared. The aim preview and live
    // runtime are reset before the session clears it.
    if (group != m_group || !playerGroups().contains(group))
        return false;
    aimPreviewJson.clear();
    resetLiveRuntime();
    return session.clearPlayerBindings(group);
}

QStringList InputBindingModel::conflicts() const
{
    QStringList result;
    // Preview conflicts: any other row with the same non-empty key or at least one shared pad,
    // each id listed once.
    if (!realCore()) {
        const BindingRow *selected = selectedRow();
        if (!selected)
            return result;
        for (const BindingRow &row : rowsList) {
            if (&row == selected || result.contains(row.id))
                continue;
            const bool sameKey = !selected->key.isEmpty() && selected->key == row.key;
            const bool sharedPad = std::any_of(selected->pads.cbegin(), selected->pads.cend(),
                                               [&](const QString &pad) { return row.pads.contains(pad); });
            if (sameKey || sharedPad)
                result.append(row.id);
        }
        return result;
    }
    // Every binding's action and input, read once: the editor asks on every change of the model,
    // and a profile may hold hundreds of bindings.
    struct Input {
        QJsonValue action;
        QJsonValue role;
        QJsonValue element;
    };
    const QJsonArray bindings = session.document().bindings();
    std::vector<Input> inputs;
    inputs.reserve(size_t(bindings.size()));
    for (const QJsonValue &value : bindings) {
        const QJsonObject binding = value.toObject();
        inputs.push_back({binding.value(QStringLiteral("action")), binding.value(QStringLiteral("role")),
                          binding.value(QStringLiteral("element"))});
    }
    const QJsonValue selected(m_selectedId);
    // Each binding of the selected action is compared with every binding of other actions. Equal
    // role and element JSON make a conflict, and each action id is listed once.
    for (const Input &first : inputs) {
        if (first.action != selected)
            continue;
        for (const Input &other : inputs) {
            if (other.action == selected || other.role != first.role || other.element != first.element)
                continue;
            if (!result.contains(other.action.toString()))
                result.append(other.action.toString());
        }
    }
    return result;
}

QVariantList InputBindingModel::pointerConflicts() const
{
    QVariantList result;
    if (!realCore() || !aimSupported() || aimPlayers().isEmpty())
        return result;
    const InputBindingDocument &document = session.document();
    QHash<QString, QString> groupOf;
    for (const QJsonValue &value : document.actions) {
        const QJsonObject action = value.toObject();
        groupOf.insert(action.value(QStringLiteral("id")).toString(), action.value(QStringLiteral("group")).toString());
    }
    QHash<QString, QJsonObject> roles;
    for (const QJsonValue &value : document.roles())
        roles.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
    QSet<QString> windowMouse;
    bool independent = false;
    // Groups outside p1 to p4 are ignored. A "viper-window" role marks the group as using the
    // window mouse. A kind-1 role with any other non-empty backend records that an independent
    // pointer exists.
    auto examine = [&](const QString &action, const QString &roleId) {
        const QString group = groupOf.value(action);
        if (!playerGroups().contains(group))
            return;
        const QJsonObject role = roles.value(roleId);
        const QString backend = role.value(QStringLiteral("backend")).toString();
        if (backend == QLatin1String("viper-window"))
            windowMouse.insert(group);
        else if (role.value(QStringLiteral("kind")).toInt() == 1 && !backend.isEmpty())
            independent = true;
    };
    for (const QJsonValue &value : document.bindings())
        examine(value.toObject().value(QStringLiteral("action")).toString(),
                value.toObject().value(QStringLiteral("role")).toString());
    // Aims are counted under their x action.
    for (const QJsonValue &value : document.aims())
        examine(value.toObject().value(QStringLiteral("xAction")).toString(),
                value.toObject().value(QStringLiteral("role")).toString());
    // Window-mouse groups conflict only when some independent pointer is bound. Each is reported
    // with its player number, so "p3" gives 3.
    if (!independent)
        return result;
    for (const QString &group : playerGroups()) {
        if (windowMouse.contains(group))
            result.append(QVariantMap{{QStringLiteral("id"), group}, {QStringLiteral("player"), group.mid(1).toInt()}});
    }
    return result;
}

bool InputBindingModel::clearConflictingSystemPointers(const QStringList &groups)
{
    // Real mode needs a running, idle session; preview needs rows and no busy state.
    if (realCore() ? (!session.isRunning() || busy()) : (rowsList.isEmpty() || busy()))
        return false;
    QStringList targets;
    // Only requested groups that still conflict are cleared; if none remain, nothing is reset.
    for (const QVariant &entry : pointerConflicts()) {
        const QString id = entry.toMap().value(QStringLiteral("id")).toString();
        if (groups.contains(id))
            targets.append(id);
    }
    if (targets.isEmpty())
        return false;
    aimPreviewJson.clear();
    resetLiveRuntime();
    return session.clearConflictingSystemPointers(targets);
}

void InputBindingModel::removeDefaultPointerButtons()
{
    if (busy() || (realCore() ? !session.isRunning() : rowsList.isEmpty()))
        return;
    // The default pointer buttons are looked up from the aim player's x and y entries.
    const QVariantMap player = aimConfiguration().value(QStringLiteral("player")).toMap();
    const QList<int> indices = session.document().defaultPointerButtons(player.value(QStringLiteral("x")).toString(),
                                                                        player.value(QStringLiteral("y")).toString());
    // From the last, so the earlier positions stay where they are.
    for (auto it = indices.crbegin(); it != indices.crend(); ++it)
        session.removeBinding(*it);
}

} // namespace orvanel
