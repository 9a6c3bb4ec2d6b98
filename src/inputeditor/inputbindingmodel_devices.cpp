/*
 * Lets the input editor pick the device whose controls are being bound, in one of two modes. With
 * a real core it reads devices from the live session. Otherwise it works on a preview catalog
 * loaded from a list. The chosen id is kept in m_deviceId, and in real mode the live session's
 * selected token is switched with it. Control lists are built on demand and cached until the mode,
 * device, inventory revision, action kind or preview device changes. Device learning needs
 * deviceReady, records the action and a document snapshot, then asks the live session to start.
 */
#include "inputbindingmodel.h"

#include "inputnames.h"

#include <QCoreApplication>

namespace orvanel {

namespace {

// Parses the value as a base-10 unsigned number. Missing, negative or non-numeric text gives 0,
// the same value the live session uses for no selected device.
quint64 unsignedOf(const QVariant &text)
{
    bool ok = false;
    const quint64 value = text.toString().toULongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

// Replacing the catalog drops cached control lists so they rebuild from the new entries. The
// current id survives only if the new catalog still holds it; otherwise the first device is
// chosen, or none on an empty catalog.
void InputBindingModel::loadDeviceCatalog(const QVariantList &devices)
{
    previewDevices = parseDeviceCatalog(devices);
    controlCache = {};
    if (!catalogDevice(m_deviceId))
        m_deviceId = previewDevices.isEmpty() ? QString() : previewDevices.first().id;
    m_listening = false;
    emit changed();
}

// In preview mode each catalog device becomes a map with id, name and family, the keys that
// selectedDeviceEntry and deviceName read.
QVariantList InputBindingModel::devices() const
{
    if (realCore())
        return InputNames::deviceEntries(session.live());
    QVariantList entries;
    for (const CatalogDevice &device : previewDevices)
        entries.append(QVariantMap{{QStringLiteral("id"), device.id},
                                   {QStringLiteral("name"), device.name},
                                   {QStringLiteral("family"), device.family}});
    return entries;
}

// Linear search over devices() by id. An empty map means the selected device is absent, which
// deviceName reports as disconnected.
QVariantMap InputBindingModel::selectedDeviceEntry() const
{
    for (const QVariant &entry : devices()) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("id")).toString() == m_deviceId)
            return map;
    }
    return {};
}

// A live selection of 0 means the keyboard, with no device, so it yields null without a lookup.
const protocol::InputDevice *InputBindingModel::selectedLiveDevice() const
{
    const quint64 selected = session.live().selectedDevice();
    return selected == 0 ? nullptr : session.live().device(selected);
}

void InputBindingModel::selectDevice(const QString &id)
{
    // Preview mode accepts only ids in the catalog and does nothing when the id is already
    // selected, so a repeated choice fires no signal.
    if (!realCore()) {
        if (!catalogDevice(id) || id == m_deviceId)
            return;
        m_deviceId = id;
        m_listening = false;
        emit changed();
        return;
    }
    // An empty id chooses the keyboard: the preference is saved and learning cancelled before the
    // live selection goes to 0.
    if (id.isEmpty()) {
        saveDevicePreference({{QStringLiteral("keyboard"), true}});
        deviceChoiceSettled = true;
        cancelLearning();
        m_deviceId.clear();
        session.live().selectDevice(0);
        emit changed();
        emit liveStateChanged();
        return;
    }
    QVariantMap entry;
    for (const QVariant &candidate : devices()) {
        if (candidate.toMap().value(QStringLiteral("id")).toString() == id) {
            entry = candidate.toMap();
            break;
        }
    }
    // Unknown ids are ignored without saving a preference.
    if (entry.isEmpty())
        return;
    // The preference is saved and marked settled even when the same device is chosen again; only
    // the switch itself is skipped.
    saveDevicePreference(InputNames::deviceIdentity(entry));
    deviceChoiceSettled = true;
    if (id == m_deviceId)
        return;
    cancelLearning();
    m_deviceId = id;
    // The live session is switched by the entry's numeric token; an unparsable token becomes 0,
    // which clears the live selection.
    session.live().selectDevice(unsignedOf(entry.value(QStringLiteral("token"))));
    emit changed();
    emit liveStateChanged();
}

QString InputBindingModel::deviceName() const
{
    if (!realCore()) {
        const CatalogDevice *device = catalogDevice(m_deviceId);
        return device ? device->name : QString();
    }
    // In real mode an empty id is the keyboard, and an id missing from the live list is shown as
    // disconnected rather than blank.
    if (m_deviceId.isEmpty())
        return QCoreApplication::translate("Orvanel", "Keyboard");
    const QVariantMap entry = selectedDeviceEntry();
    return entry.isEmpty() ? QCoreApplication::translate("Orvanel", "Device disconnected") : entry.value(QStringLiteral("name")).toString();
}

QString InputBindingModel::layoutFamily() const
{
    if (!realCore()) {
        const CatalogDevice *device = catalogDevice(m_deviceId);
        // With no catalog device the preview layout family is "none".
        return device ? device->family : QStringLiteral("none");
    }
    return InputNames::layoutOf(selectedLiveDevice()).glyphFamily;
}

const InputBindingModel::ControlLists &InputBindingModel::controlLists() const
{
    // These five values form the cache key. Preview mode zeroes the live ones and real mode blanks
    // the preview id, so switching modes always misses the cache.
    const bool real = realCore();
    const quint64 device = real ? session.live().selectedDevice() : 0;
    const quint64 revision = real ? session.live().inventoryRevision() : 0;
    const int kind = real ? selectedKind() : -1;
    const QString previewDevice = real ? QString() : m_deviceId;
    ControlLists &lists = controlCache;
    if (lists.valid && lists.real == real && lists.device == device && lists.revision == revision
        && lists.kind == kind && lists.previewDevice == previewDevice)
        return lists;

    // Rebuilding overwrites the cache in place and stamps it with a new build count. The returned
    // reference points at this cache, so its contents change when a later call rebuilds.
    lists = ControlLists{true, real, device, revision, kind, previewDevice, {}, {}, {}, ++controlListsBuilt};
    if (real) {
        lists.controls = InputNames::deviceControls(selectedLiveDevice(), kind);
    } else if (const CatalogDevice *catalogued = catalogDevice(m_deviceId)) {
        for (const CatalogControl &control : catalogued->controls)
            lists.controls.append(catalogControlMap(*catalogued, control));
    }
    // byId keeps the first position of each id, so a duplicate id resolves to its earliest
    // control.
    lists.byId.reserve(lists.controls.size());
    for (qsizetype i = 0; i < lists.controls.size(); ++i) {
        const QVariantMap control = lists.controls.at(i).toMap();
        const QString id = control.value(QStringLiteral("id")).toString();
        if (!lists.byId.contains(id))
            lists.byId.insert(id, i);
        // Diagram controls appear only in the full list, never in extra.
        if (control.value(QStringLiteral("diagram")).toBool())
            continue;
        // MIDI-like elements have their own page; hats stay with the buttons.
        const int elementKind = control.value(QStringLiteral("elementKind")).toInt();
        // Only live controls are filtered by kind, for example kind 6 is dropped while 9 is kept;
        // preview catalog controls always reach extra.
        if (real && elementKind > 5 && elementKind != 9)
            continue;
        lists.extra.append(control);
    }
    return lists;
}

QVariantList InputBindingModel::deviceControls() const
{
    return controlLists().controls;
}

QVariantList InputBindingModel::extraControls() const
{
    return controlLists().extra;
}

bool InputBindingModel::deviceReady() const
{
    // Ready means all of these hold: a running real core that is idle, no regional copy, no
    // pending command, a client that carries requests and supports live input, and a focused live
    // session with a device selected.
    if (!realCore() || !session.isRunning() || regionalCopyState != 0 || session.busy() || commandPending())
        return false;
    if (!clientCarriesRequests() || !session.client().liveSupported())
        return false;
    const LiveInput &live = session.live();
    const quint64 selected = live.selectedDevice();
    if (selected == 0 || !live.focused())
        return false;
    // The model's id must match the live selection in the form "d:<token>", so token 42 needs
    // "d:42", and the device must still exist.
    return m_deviceId == QStringLiteral("d:%1").arg(selected) && live.device(selected) && !commandPending();
}

bool InputBindingModel::canOpenMidi() const
{
    if (!realCore() || !session.isRunning() || regionalCopyState != 0 || session.busy() || commandPending())
        return false;
    const QVariantMap entry = selectedDeviceEntry();
    // MIDI can be opened only for an entry flagged midi whose token is zero, missing or
    // unparsable.
    if (!entry.value(QStringLiteral("midi")).toBool() || unsignedOf(entry.value(QStringLiteral("token"))) != 0)
        return false;
    return !commandPending() && session.live().focused();
}

bool InputBindingModel::openMidi()
{
    if (!canOpenMidi())
        return false;
    const QVariantMap entry = selectedDeviceEntry();
    // The entry's key and numeric endpoint go to the live session, whose answer is returned.
    return session.live().openMidi(entry.value(QStringLiteral("key")).toString(),
                                   unsignedOf(entry.value(QStringLiteral("endpoint"))));
}

bool InputBindingModel::beginDeviceLearning(bool append)
{
    if (!deviceReady())
        return false;
    // Any earlier device learning is abandoned first. Then the selected action, a JSON snapshot of
    // the document and the selected device are recorded.
    abandonDeviceLearning();
    deviceLearningActionId = m_selectedId;
    deviceLearningSnapshot = session.document().toJson();
    // -1 means learn a new binding. A replace takes the index from the current pad text after its
    // first '/', so "core/3" gives 3, and text that does not parse gives 0.
    deviceLearningBindingIndex = -1;
    deviceLearningTicket = session.live().selectedDevice();
    const QStringList pads = selectedBindings();
    if (!append && m_bindingIndex >= 0 && m_bindingIndex < pads.size()) {
        const QString pad = pads.at(m_bindingIndex);
        bool ok = false;
        const int index = pad.mid(pad.indexOf(QLatin1Char('/')) + 1).toInt(&ok, 10);
        deviceLearningBindingIndex = ok ? index : 0;
    }
    // If the live session refuses, the action id and snapshot are cleared again; the ticket and
    // binding index stay as set.
    if (session.live().beginLearning(selectedKind()))
        return true;
    deviceLearningActionId.clear();
    deviceLearningSnapshot.clear();
    return false;
}

void InputBindingModel::cancelDeviceLearning()
{
    // Only delegates; bindControl calls it before binding.
    abandonDeviceLearning();
}

} // namespace orvanel
