/*
 * Builds the editor's rows of actions and bindings and moves the selection through them. With a
 * real core, rebuildRows derives one BindingRow per document action, and its pads name binding
 * positions as "core/n". In preview, openPreview supplies rows whose pads are "device/control".
 * The selection is m_selectedId within m_group plus m_bindingIndex into that row's pads. select,
 * setGroup and setBindingIndex change it and emit changed; the selected* getters read it.
 * followDeviceInventory chooses the device the live runtime watches and settles that choice from
 * the stored preference.
 */
#include "inputbindingmodel.h"

#include "inputnames.h"
#include "windowplacement.h"

#include <QJsonArray>

namespace orvanel {

namespace {

// A missing or non-numeric value reads as 0.
int jsonInt(const QJsonObject &object, const QString &key)
{
    return object.value(key).toInt();
}

// Rebuilds the protocol element from a binding's JSON "element"; absent fields become 0.
protocol::InputElement elementOf(const QJsonObject &element)
{
    protocol::InputElement result;
    result.set_kind(quint32(element.value(QStringLiteral("kind")).toInt()));
    result.set_index(quint32(element.value(QStringLiteral("index")).toInt()));
    result.set_channel(quint32(element.value(QStringLiteral("channel")).toInt()));
    return result;
}

} // namespace

// Reads the decimal number after the first slash, so "core/3" gives 3. A pad without a slash or
// with a non-numeric tail gives 0.
int InputBindingModel::padIndex(const QString &pad)
{
    const int slash = pad.indexOf(QLatin1Char('/'));
    bool ok = false;
    const int index = (slash < 0 ? QString() : pad.mid(slash + 1)).toInt(&ok, 10);
    return ok ? index : 0;
}

// Linear search by id. It returns null when the id is not among the rows, e.g. after a rebuild
// dropped that action.
const BindingRow *InputBindingModel::selectedRow() const
{
    for (const BindingRow &row : rowsList) {
        if (row.id == m_selectedId)
            return &row;
    }
    return nullptr;
}

// The returned pointer is valid only until rowsList is next changed.
BindingRow *InputBindingModel::selectedRow()
{
    // Non-const iteration: the rows share their data with the saved copies until one is edited.
    for (BindingRow &row : rowsList) {
        if (row.id == m_selectedId)
            return &row;
    }
    return nullptr;
}

// Finds the first binding of the action whose element kind is the number 0; that binding supplies
// the row's key. It returns -1 when there is none, and a kind stored as text never matches.
int InputBindingModel::keyBindingIndex(const QString &action) const
{
    const QJsonArray bindings = session.document().bindings();
    for (qsizetype n = 0; n < bindings.size(); ++n) {
        const QJsonObject binding = bindings.at(n).toObject();
        const QJsonValue kind = binding.value(QStringLiteral("element")).toObject().value(QStringLiteral("kind"));
        if (binding.value(QStringLiteral("action")) == QJsonValue(action) && kind.isDouble() && kind.toDouble() == 0)
            return int(n);
    }
    return -1;
}

const CatalogDevice *InputBindingModel::catalogDevice(const QString &id) const
{
    for (const CatalogDevice &device : previewDevices) {
        if (device.id == id)
            return &device;
    }
    return nullptr;
}

void InputBindingModel::rebuildRows()
{
    // Digital states are cleared on every call. Without a real core, or with an empty draft, the
    // rows stay as they were.
    digitalStates.clear();
    if (!realCore())
        return;
    const InputBindingDocument &document = session.document();
    if (document.draft.isEmpty())
        return;

    // Runs only while the draft equals the saved document. legacy maps a window number, as text,
    // to a display; for example, a surface with window 2 and a non-empty display gives the key
    // "2".
    if (windowPlacement && document.draft == document.saved) {
        // Display choices older profiles kept per surface move to the window placement.
        QJsonObject legacy;
        const QVariantList surfaces = aimSurfaces();
        for (const QJsonValue &value : document.draft.value(QStringLiteral("displays")).toArray()) {
            const QJsonObject entry = value.toObject();
            const QString display = entry.value(QStringLiteral("display")).toString();
            for (const QVariant &surfaceValue : surfaces) {
                const QVariantMap surface = surfaceValue.toMap();
                if (surface.value(QStringLiteral("id")).toString() == entry.value(QStringLiteral("surface")).toString()
                    && surface.contains(QStringLiteral("window")) && !display.isEmpty())
                    legacy.insert(QString::number(surface.value(QStringLiteral("window")).toInt()),
                                  entry.value(QStringLiteral("display")));
            }
        }
        windowPlacement->importLegacy(m_gameId, legacy);
    }

    rowsList.clear();
    const QJsonArray bindings = document.bindings();
    for (const QJsonValue &value : document.actions) {
        const QJsonObject action = value.toObject();
        BindingRow row;
        row.id = action.value(QStringLiteral("id")).toString();
        const QJsonValue group = action.value(QStringLiteral("group"));
        // An action without a string group falls into "p1"; one without a string label shows its
        // id.
        row.group = group.isString() ? group.toString() : QStringLiteral("p1");
        const QJsonValue label = action.value(QStringLiteral("label"));
        row.name = label.isString() ? label.toString() : row.id;
        const int keyIndex = keyBindingIndex(row.id);
        // Every binding of the action becomes the pad "core/n", where n is its position in the
        // whole bindings array, so padIndex finds it again. The key binding also fills row.key
        // from its element index.
        for (qsizetype n = 0; n < bindings.size(); ++n) {
            const QJsonObject binding = bindings.at(n).toObject();
            if (binding.value(QStringLiteral("action")) != QJsonValue(row.id))
                continue;
            if (n == keyIndex)
                row.key = keyUsageName(
                    uint(jsonInt(binding.value(QStringLiteral("element")).toObject(), QStringLiteral("index"))));
            row.pads.append(QStringLiteral("core/%1").arg(n));
        }
        rowsList.append(row);
    }

    // If the previous selection vanished, the first row of the current group is chosen. Failing
    // that, the first row overall is chosen and the group switches to its group.
    if (!selectedRow()) {
        const auto inGroup = std::find_if(rowsList.cbegin(), rowsList.cend(),
                                          [this](const BindingRow &row) { return row.group == m_group; });
        if (inGroup != rowsList.cend()) {
            m_selectedId = inGroup->id;
        } else if (!rowsList.isEmpty()) {
            m_selectedId = rowsList.first().id;
            m_group = rowsList.first().group;
        }
    }
    const BindingRow *row = selectedRow();
    // Keeps the index within the selected row's pads, and at 0 for no row or no pads; for example,
    // index 4 with 3 pads becomes 2.
    m_bindingIndex = std::clamp(m_bindingIndex, 0, std::max(0, row ? int(row->pads.size()) - 1 : 0));
}

void InputBindingModel::abandonDeviceLearning()
{
    deviceLearningActionId.clear();
    deviceLearningSnapshot.clear();
    deviceLearningTicket = 0;
    session.live().cancel();
}

void InputBindingModel::select(const QString &id)
{
    // With a real core, any change of id stops device learning, even if the id is then rejected.
    if (realCore() && id != m_selectedId)
        abandonDeviceLearning();
    // Only a row of the current group can be selected. Any other id changes nothing and emits
    // nothing.
    const bool found = std::any_of(rowsList.cbegin(), rowsList.cend(),
                                   [&](const BindingRow &row) { return row.id == id && row.group == m_group; });
    if (!found)
        return;
    m_selectedId = id;
    m_listening = false;
    m_bindingIndex = 0;
    emit changed();
}

void InputBindingModel::setGroup(const QString &group)
{
    // Every call abandons learning, even for an unused group or the current one.
    if (realCore())
        abandonDeviceLearning();
    const auto row = std::find_if(rowsList.cbegin(), rowsList.cend(),
                                  [&](const BindingRow &candidate) { return candidate.group == group; });
    // A group without rows is ignored; otherwise its first row becomes selected.
    if (row == rowsList.cend())
        return;
    m_group = group;
    m_selectedId = row->id;
    m_bindingIndex = 0;
    m_listening = false;
    emit changed();
}

void InputBindingModel::setBindingIndex(int index)
{
    // In preview, the device part of the pad becomes the shown device when the catalog has it, so
    // "sample-xbox/a" selects "sample-xbox".
    if (!realCore()) {
        const BindingRow *row = selectedRow();
        if (!row || index < 0 || index >= row->pads.size())
            return;
        m_bindingIndex = index;
        const QString pad = row->pads.at(index);
        const int slash = pad.indexOf(QLatin1Char('/'));
        const QString device = slash < 0 ? pad : pad.left(slash);
        if (catalogDevice(device))
            m_deviceId = device;
        m_listening = false;
        emit changed();
        return;
    }
    if (index < 0 || index >= selectedBindings().size())
        return;
    // With a real core, learning is cancelled before the index moves.
    cancelLearning();
    m_bindingIndex = index;
    emit changed();
}

QVariantList InputBindingModel::availableGroups() const
{
    QVariantList groups;
    // Groups are listed in this fixed order, and only when some row uses them; "p2" is named
    // "Player 2".
    for (const QString &group : {QStringLiteral("cabinet"), QStringLiteral("p1"), QStringLiteral("p2"),
                                QStringLiteral("p3"), QStringLiteral("p4")}) {
        const bool used = std::any_of(rowsList.cbegin(), rowsList.cend(),
                                      [&](const BindingRow &row) { return row.group == group; });
        if (!used)
            continue;
        const QString name =
            group == QLatin1String("cabinet") ? QStringLiteral("Cabinet") : QStringLiteral("Player ") + group.mid(1);
        groups.append(QVariantMap{{QStringLiteral("id"), group}, {QStringLiteral("name"), name}});
    }
    return groups;
}

QVariantList InputBindingModel::rows() const
{
    QVariantList result;
    for (const BindingRow &row : rowsList) {
        if (row.group != m_group)
            continue;
        result.append(QVariantMap{
            {QStringLiteral("id"), row.id},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("key"), row.key},
            {QStringLiteral("pads"), row.pads},
            {QStringLiteral("bindings"), describeBindings(row.pads)},
        });
    }
    return result;
}

bool InputBindingModel::playerHasBindings() const
{
    return realCore() && session.document().hasGroupBindings(m_group);
}

QString InputBindingModel::selectedName() const
{
    const BindingRow *row = selectedRow();
    return row ? row->name : QString();
}

QString InputBindingModel::selectedKey() const
{
    const BindingRow *row = selectedRow();
    return row ? row->key : QString();
}

QStringList InputBindingModel::selectedBindings() const
{
    const BindingRow *row = selectedRow();
    return row ? row->pads : QStringList();
}

int InputBindingModel::selectedKind() const
{
    // Returns the kind stored for the selected action in the session document, or -1 when no
    // action has that id.
    for (const QJsonValue &value : session.document().actions) {
        const QJsonObject action = value.toObject();
        if (action.value(QStringLiteral("id")).toString() == m_selectedId
            && action.value(QStringLiteral("id")).isString())
            return action.value(QStringLiteral("kind")).toInt();
    }
    return -1;
}

QString InputBindingModel::selectedControl() const
{
    const QStringList pads = selectedBindings();
    if (m_bindingIndex < 0 || m_bindingIndex >= pads.size())
        return {};
    const QString pad = pads.at(m_bindingIndex);
    // In preview, the control is the pad text after the shown device's prefix; a pad of another
    // device gives an empty string.
    if (!realCore()) {
        const QString prefix = m_deviceId + QLatin1Char('/');
        return pad.startsWith(prefix) ? pad.mid(prefix.size()) : QString();
    }
    const QJsonArray bindings = session.document().bindings();
    // With a real core, the pad names a binding position, and its control is shown only when that
    // binding is on the live runtime's selected device.
    const int n = padIndex(pad);
    if (n < 0 || n >= bindings.size())
        return {};
    const QJsonObject binding = bindings.at(n).toObject();
    if (bindingDeviceId(binding) != session.live().selectedDevice())
        return {};
    return InputNames::elementKey(elementOf(binding.value(QStringLiteral("element")).toObject()));
}

void InputBindingModel::followDeviceInventory()
{
    if (!realCore())
        return;
    if (!deviceChoiceSettled) {
        // The choice is made only while not listening, not capturing and without unsaved edits.
        // Otherwise it is settled as it stands, so the device never switches under the user.
        if (!m_listening && !session.live().capturing() && !dirty()) {
            const QVariantList entries = devices();
            if (!entries.isEmpty()) {
                // The hint is the device of the selected action's first binding.
                quint64 hint = 0;
                for (const QJsonValue &value : session.document().bindings()) {
                    const QJsonObject binding = value.toObject();
                    if (binding.value(QStringLiteral("action")).toString() == m_selectedId) {
                        hint = bindingDeviceId(binding);
                        break;
                    }
                }
                m_deviceId = InputNames::resolveDeviceId(entries, devicePreference, hint);
                // The choice settles with no preference, with a keyboard preference, or once the
                // resolved device matches the stored identity. Otherwise later inventory changes
                // can still find the preferred device.
                if (devicePreference.isEmpty())
                    deviceChoiceSettled = true;
                else if (devicePreference.value(QStringLiteral("keyboard")).toBool())
                    deviceChoiceSettled = true;
                else if (!m_deviceId.isEmpty())
                    deviceChoiceSettled = InputNames::deviceIdentity(selectedDeviceEntry()) == devicePreference;
            }
        } else {
            deviceChoiceSettled = true;
        }
    }
    bool ok = false;
    // The entry's token is decimal text; a missing or unparsable token selects device 0.
    const quint64 token = selectedDeviceEntry().value(QStringLiteral("token")).toString().toULongLong(&ok, 10);
    session.live().selectDevice(ok ? token : 0);
    syncLiveRuntime(0, -1);
    emit changed();
    emit liveStateChanged();
}

} // namespace orvanel
