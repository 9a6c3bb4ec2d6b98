// Live input's inventory, observation and request scheduling: the poll tick that picks the most
// urgent request, the handling of catalogue, device and monitor replies with their limits, and the
// selection, focus and watch set the editor changes.
#include "liveinput.h"

#include "coreinputclient.h"
#include "runninginputcore.h"

#include <cmath>

namespace orvanel {

using protocol::InputReply;
using protocol::InputRequest;

namespace {

// Poll period while no devices are watched; setMonitors and reset switch between this and
// kWatchPollMs.
constexpr int kIdlePollMs = 50;
constexpr int kWatchPollMs = 10; // while devices are watched
// acceptCatalog drops a catalogue reply whole if any of its four lists is longer than this.
constexpr int kMaxInventoryEntries = 64;
// A device reply with more elements is handled like a refused one.
constexpr int kMaxDeviceElements = 8192;
// A monitor reply with more samples, or with any sample failing sampleIsSound, is dropped whole.
constexpr int kMaxSamples = 32;
constexpr quint32 kMaxSampleIndex = 4095;
constexpr quint32 kMaxChannel = 15;
constexpr double kMaxRelativeValue = 1e12;

// The status of a live request the core refused without a reason.
const char *refusalText(InputRequest::Operation operation)
{
    switch (operation) {
    case InputRequest::CATALOG:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to list the input devices.");
    case InputRequest::DEVICE:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to describe the input device.");
    case InputRequest::MONITOR:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to read the input device.");
    case InputRequest::LEARN_BEGIN:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to listen for input.");
    case InputRequest::LEARN_POLL:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to report the captured input.");
    case InputRequest::ASSIGN:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to assign the device.");
    case InputRequest::MIDI_PORT:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to open the MIDI port.");
    case InputRequest::MIDI_ENDPOINT:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to open the MIDI input.");
    case InputRequest::POINTER_PREVIEW:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused to move the pointer preview.");
    default:
        return QT_TRANSLATE_NOOP("Orvanel", "The core refused the input request.");
    }
}

bool inventoryHas(const protocol::InputCatalog &inventory, quint64 id)
{
    for (const protocol::InputDevice &device : inventory.devices()) {
        if (device.id() == id)
            return true;
    }
    return false;
}

// Coordinate samples of an axis, relative or absolute element with a usable value.
bool sampleIsSound(const protocol::InputCoordinateSample &sample)
{
    const protocol::InputElement &element = sample.element();
    // Only kinds 2 to 4 are accepted, and value and total must be finite with |total| at most
    // 1e12. A total of 2e12, or a NaN value, rejects the sample and with it the monitor reply.
    return element.kind() >= 2 && element.kind() <= 4 && element.index() <= kMaxSampleIndex
        && element.channel() <= kMaxChannel && std::isfinite(sample.value()) && std::isfinite(sample.total())
        && std::abs(sample.total()) <= kMaxRelativeValue;
}

} // namespace

// The timer starts at once at the idle interval, and the client's completed and failed signals
// route every reply through handleReply or clientFailed.
LiveInput::LiveInput(CoreInputClient *client, MayCapture mayCapture, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_mayCapture(std::move(mayCapture))
{
    m_pollTimer.setInterval(kIdlePollMs);
    m_clock.start();
    connect(&m_pollTimer, &QTimer::timeout, this, &LiveInput::poll);
    connect(client, &CoreInputClient::completed, this, &LiveInput::handleReply);
    connect(client, &CoreInputClient::failed, this, &LiveInput::clientFailed);
    m_pollTimer.start();
}

// The selected device is answered from m_currentObservation, and only when that observation is for
// it; other ids come from the watch map.
const protocol::InputMonitor *LiveInput::observation(quint64 id) const
{
    if (id != 0 && id == m_selectedDevice)
        return m_currentObservation.device_id() == id ? &m_currentObservation : nullptr;
    const auto it = m_observations.constFind(id);
    return it == m_observations.constEnd() ? nullptr : &*it;
}

const protocol::InputDevice *LiveInput::device(quint64 id) const
{
    const auto it = m_deviceDetails.constFind(id);
    return it == m_deviceDetails.constEnd() ? nullptr : &*it;
}

// Returns to the state of a fresh session. m_generation and m_inventoryRevision are increased
// rather than zeroed, so values taken before reset no longer compare equal. m_nextCatalogAt = 0
// makes the next tick ask for a catalogue.
void LiveInput::reset()
{
    m_inventory.Clear();
    m_currentObservation.Clear();
    m_deviceDetails.clear();
    ++m_inventoryRevision;
    m_observations.clear();
    m_failedDevices.clear();
    m_monitoredDevices.clear();
    m_queuedRequest.reset();
    m_pointerPreview.reset();
    m_rotation = 0;
    m_pollTimer.setInterval(kIdlePollMs);
    ++m_generation;
    m_staleTicket = 0;
    m_nextCatalogAt = 0;
    m_busy = false;
    m_focused = false;
    m_capturing = false;
    m_beginPending = false;
    m_beginInFlight = false;
    m_selectedDevice = 0;
    m_ticket = 0;
    m_status.clear();
    emit inventoryChanged();
    emit observationChanged();
    emit stateChanged();
}

// Losing focus drops the pending preview, cancels any capture and clears every observation, since
// acceptMonitor ignores replies while unfocused.
void LiveInput::setFocused(bool focused)
{
    m_focused = focused;
    m_client->setFocus(focused);
    if (!focused) {
        m_pointerPreview.reset();
        abandon();
        m_currentObservation.Clear();
        m_observations.clear();
        emit observationChanged();
    }
    emit stateChanged();
}

// Choosing the same id does nothing. A new selection cancels capture and preview first, so neither
// carries over to the new device.
void LiveInput::selectDevice(quint64 id)
{
    if (id == m_selectedDevice)
        return;
    m_pointerPreview.reset();
    abandon();
    m_selectedDevice = id;
    m_currentObservation.Clear();
    m_status.clear();
    emit observationChanged();
    emit stateChanged();
}

// Id 0 is never watched. A changed set restarts the round robin, forgets observations of devices
// no longer watched, and switches between kWatchPollMs and kIdlePollMs.
void LiveInput::setMonitors(QSet<quint64> ids)
{
    ids.remove(0);
    if (ids == m_monitoredDevices)
        return;
    m_monitoredDevices = std::move(ids);
    m_rotation = 0;
    for (auto it = m_observations.begin(); it != m_observations.end();) {
        if (m_monitoredDevices.contains(it.key()))
            ++it;
        else
            it = m_observations.erase(it);
    }
    m_pollTimer.setInterval(m_monitoredDevices.isEmpty() ? kIdlePollMs : kWatchPollMs);
}

void LiveInput::cancel()
{
    abandon();
}

// Cancels capture locally. An active learn ticket moves to m_staleTicket, and poll sends
// LEARN_CANCEL for it before any other request. The status is set only if some capture was under
// way.
void LiveInput::abandon()
{
    const bool wasCapturing = m_capturing || m_beginPending || m_beginInFlight;
    ++m_generation;
    if (m_ticket != 0) {
        m_staleTicket = m_ticket; // cancelled at the service by a later tick
        m_ticket = 0;
    }
    m_capturing = false;
    m_beginPending = false; // a LEARN_BEGIN already sent stays in flight: its reply is still due
    if (wasCapturing)
        m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Input capture cancelled"));
    emit stateChanged();
}

void LiveInput::clientFailed(const QString &message)
{
    abandon();
    m_currentObservation.Clear();
    m_status = message;
    emit observationChanged();
    emit stateChanged();
}

// The refusal test of the client's request, without the document limit: known in advance so that
// a tick that cannot send changes nothing.
bool LiveInput::clientRefuses() const
{
    // One request at a time: a pending request, or a closing or failed client, refuses. With an
    // attached core, the core must be ready, Running and not busy; without one, a session and a
    // running service are needed.
    if (m_client->pendingRequestId() != 0 || m_client->closing() || m_client->hasFailed())
        return true;
    if (const RunningInputCore *core = m_client->attachedCore())
        return !core->ready() || core->state() != QLatin1String("Running") || core->commandBusy();
    return m_client->sessionId() == 0 || !m_client->serviceRunning();
}

// fill, if given, adds the operation's own fields. Callers change their state only when this
// returns true, so a refused send is retried on a later tick.
bool LiveInput::send(InputRequest::Operation operation, quint64 target,
                     const std::function<void(InputRequest &)> &fill)
{
    InputRequest request;
    request.set_operation(operation);
    request.set_handle(target);
    if (fill)
        fill(request);
    return sendRequest(request);
}

bool LiveInput::sendRequest(const InputRequest &request)
{
    return m_client->request(request);
}

// Each tick tries at most one request, in priority order. The order is: a stale learn cancel, a
// queued request, details of the selected device, a pending learn begin, a due catalogue, details
// of a watched device, and then alternately a preview or learn poll and a monitor read. Every
// branch returns after trying, even when the send is refused.
void LiveInput::poll()
{
    if (clientRefuses() || !m_client->liveSupported())
        return;

    // The cancel goes out even when m_mayCapture says no, since it only releases a ticket.
    if (m_staleTicket != 0) {
        if (send(InputRequest::LEARN_CANCEL, m_staleTicket)) {
            m_pendingSubject = m_staleTicket;
            m_staleTicket = 0;
        }
        return;
    }
    if (!m_mayCapture())
        return;

    // m_busy is cleared in handleReply once a MIDI_PORT, MIDI_ENDPOINT or ASSIGN reply arrives.
    if (m_queuedRequest) {
        if (sendRequest(*m_queuedRequest)) {
            m_queuedRequest.reset();
            m_busy = true;
        }
        return;
    }
    // A device whose details were refused or dropped waits for the next catalogue, so that a bad
    // reply cannot take every tick.
    if (m_selectedDevice != 0 && !m_deviceDetails.contains(m_selectedDevice)
        && !m_failedDevices.contains(m_selectedDevice)) {
        if (send(InputRequest::DEVICE, m_selectedDevice))
            m_pendingSubject = m_selectedDevice;
        return;
    }
    // m_sentGeneration keeps the m_learnGeneration value that was current when this LEARN_BEGIN
    // went out.
    if (m_beginPending && m_focused) {
        if (send(InputRequest::LEARN_BEGIN, m_learnDevice,
                 [this](InputRequest &request) { request.set_learn_target(m_targetKind); })) {
            m_pendingSubject = m_learnDevice;
            m_beginPending = false;
            m_beginInFlight = true;
            m_sentGeneration = m_learnGeneration;
        }
        return;
    }
    if (m_clock.elapsed() >= m_nextCatalogAt) {
        if (send(InputRequest::CATALOG, 0)) {
            m_pendingSubject = 0;
            // The deadline is counted from this send; acceptCatalog sets it again from the reply.
            m_nextCatalogAt = m_clock.elapsed() + m_catalogIntervalMs;
        }
        return;
    }
    // Details of watched devices are fetched only outside capture, in inventory order, one per
    // tick.
    if (!m_capturing && !m_beginInFlight) {
        for (const protocol::InputDevice &device : m_inventory.devices()) {
            const quint64 id = device.id();
            if (m_monitoredDevices.contains(id) && !m_deviceDetails.contains(id) && !m_failedDevices.contains(id)) {
                if (send(InputRequest::DEVICE, id))
                    m_pendingSubject = id;
                return;
            }
        }
    }
    if (!m_focused || m_selectedDevice == 0)
        return;

    // m_alternate flips on every tick that gets this far, so a preview or learn poll takes at most
    // every other tick and monitor reads take the rest. A preview for a device no longer selected
    // is dropped without being sent.
    m_alternate = !m_alternate;
    if (m_pointerPreview && m_alternate) {
        if (m_pointerPreview->handle() != m_selectedDevice)
            m_pointerPreview.reset();
        else if (sendRequest(*m_pointerPreview))
            m_pointerPreview.reset();
        return;
    }
    if (!m_pointerPreview && m_ticket != 0 && m_alternate) {
        if (send(InputRequest::LEARN_POLL, m_ticket))
            m_pendingSubject = m_ticket;
        return;
    }

    // With watched devices, the targets are the watched ids plus the selection, sorted, and
    // m_rotation walks them in turn. For example, watched {7, 3} with 5 selected gives [3, 5, 7],
    // and rotations 0 to 3 read 3, 5, 7, 3.
    quint64 target = m_selectedDevice;
    if (!m_monitoredDevices.isEmpty()) {
        QList<quint64> ids(m_monitoredDevices.begin(), m_monitoredDevices.end());
        if (!m_monitoredDevices.contains(m_selectedDevice))
            ids.append(m_selectedDevice);
        std::sort(ids.begin(), ids.end());
        target = ids.at(qsizetype(m_rotation % quint64(ids.size())));
        ++m_rotation;
    }
    if (send(InputRequest::MONITOR, target))
        m_pendingSubject = target;
}

// Replies to document operations are left to others. m_pendingSubject names the subject of the
// last request sent, and with one request at a time it belongs to this reply.
void LiveInput::handleReply(InputRequest::Operation operation, InputReply::Status status, const QByteArray &,
                            const QString &message)
{
    switch (operation) {
    case InputRequest::UNSPECIFIED:
    case InputRequest::OPEN:
    case InputRequest::PROFILE:
    case InputRequest::DEFAULTS:
    case InputRequest::ACTIONS:
    case InputRequest::APPLY:
    case InputRequest::SAVE:
    case InputRequest::CLOSE:
        return;
    // Cleared whatever the status, so poll may send another LEARN_BEGIN.
    case InputRequest::LEARN_BEGIN:
        m_beginInFlight = false;
        break;
    case InputRequest::MIDI_PORT:
    case InputRequest::MIDI_ENDPOINT:
    case InputRequest::ASSIGN:
        // Whoever sent it: new endpoints and assignments show in the next catalogue.
        m_busy = false;
        m_nextCatalogAt = 0;
        break;
    default:
        break;
    }

    if (status != InputReply::OK) {
        // A refused cancel changes nothing, because the ticket was already dropped locally.
        if (operation == InputRequest::LEARN_CANCEL)
            return;
        if (operation == InputRequest::DEVICE || operation == InputRequest::MONITOR) {
            // A failure on a watched device only marks it failed until the next catalogue. A
            // failure on the selected device deselects it, asks for a catalogue at once, and goes
            // on to set the status.
            if (m_pendingSubject != m_selectedDevice) {
                m_observations.remove(m_pendingSubject);
                emit observationChanged();
                m_failedDevices.insert(m_pendingSubject);
                return;
            }
            selectDevice(0);
            m_currentObservation.Clear();
            emit observationChanged();
            m_nextCatalogAt = 0;
        }
        failedReply(operation, message);
        return;
    }

    const InputReply &reply = m_client->lastReply();
    switch (operation) {
    case InputRequest::CATALOG:
        acceptCatalog(reply);
        break;
    case InputRequest::DEVICE:
        acceptDevice(reply);
        break;
    case InputRequest::MONITOR:
        acceptMonitor(reply);
        break;
    case InputRequest::LEARN_BEGIN:
        acceptLearnBegin(reply);
        break;
    case InputRequest::LEARN_POLL:
        acceptLearnPoll(reply);
        break;
    case InputRequest::MIDI_PORT:
    case InputRequest::MIDI_ENDPOINT:
    case InputRequest::ASSIGN:
        acceptQueuedReply(operation);
        break;
    default: // LEARN_CANCEL and POINTER_PREVIEW need nothing
        break;
    }
}

void LiveInput::failedReply(InputRequest::Operation operation, const QString &message)
{
    abandon();
    // A refusal without a reason still says which request failed. Like every live status it stays
    // in English here; the pages show it through the catalogue.
    m_status = message.isEmpty() ? QString::fromLatin1(refusalText(operation)) : message;
    emit stateChanged();
}

void LiveInput::acceptCatalog(const InputReply &reply)
{
    const protocol::InputCatalog &catalog = reply.catalog();
    // An oversized catalogue is ignored whole: the old inventory stays, and the deadline set at
    // sending stands.
    if (catalog.devices_size() > kMaxInventoryEntries || catalog.roles_size() > kMaxInventoryEntries
        || catalog.midi_ports_size() > kMaxInventoryEntries || catalog.midi_endpoints_size() > kMaxInventoryEntries)
        return;
    // Serialised bytes are compared so that inventoryChanged is emitted only for a real change.
    const bool unchanged = catalog.SerializeAsString() == m_inventory.SerializeAsString();
    m_inventory = catalog;
    // A new catalogue gives every failed device another chance.
    m_failedDevices.clear();
    const qsizetype detailsBefore = m_deviceDetails.size();

    QSet<quint64> present;
    for (const protocol::InputDevice &device : m_inventory.devices()) {
        present.insert(device.id());
        const auto details = m_deviceDetails.constFind(device.id());
        // Cached details whose pointer domain differs from the catalogue's are dropped, so a later
        // tick fetches them again.
        if (details != m_deviceDetails.constEnd() && details->pointer_domain() != device.pointer_domain())
            m_deviceDetails.remove(device.id()); // fetched again
    }
    for (auto it = m_observations.begin(); it != m_observations.end();)
        it = present.contains(it.key()) ? std::next(it) : m_observations.erase(it);
    for (auto it = m_deviceDetails.begin(); it != m_deviceDetails.end();)
        it = present.contains(it.key()) ? std::next(it) : m_deviceDetails.erase(it);
    // The revision also rises when cached details were dropped, even if the catalogue itself is
    // unchanged.
    if (!unchanged || m_deviceDetails.size() != detailsBefore)
        ++m_inventoryRevision;

    // The status is set after selectDevice, because selectDevice clears it.
    if (m_selectedDevice != 0 && !present.contains(m_selectedDevice)) {
        selectDevice(0);
        m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Device disconnected"));
        emit stateChanged();
    }
    m_nextCatalogAt = m_clock.elapsed() + m_catalogIntervalMs;
    if (!unchanged)
        emit inventoryChanged();
}

void LiveInput::acceptDevice(const InputReply &reply)
{
    const protocol::InputDevice &device = reply.device();
    // Accepted only for a device in the current inventory, for the id last asked about, and within
    // the element limit.
    if (!inventoryHas(m_inventory, device.id()) || device.id() != m_pendingSubject
        || device.elements_size() > kMaxDeviceElements) {
        // Asked for again only after the next catalogue, so that it cannot starve the others.
        if (m_pendingSubject != 0)
            m_failedDevices.insert(m_pendingSubject);
        return;
    }
    m_deviceDetails.insert(device.id(), device);
    ++m_inventoryRevision;
    emit inventoryChanged();
}

void LiveInput::acceptMonitor(const InputReply &reply)
{
    const protocol::InputMonitor &monitor = reply.monitor();
    const quint64 id = monitor.device_id();
    // Ignored unless focused and the reply is for the id last asked about; a device that is
    // neither selected nor watched any more is dropped as well.
    if (!m_focused || id != m_pendingSubject)
        return;
    if (id != m_selectedDevice && !m_monitoredDevices.contains(id))
        return;
    if (monitor.samples_size() > kMaxSamples)
        return;
    for (const protocol::InputCoordinateSample &sample : monitor.samples()) {
        if (!sampleIsSound(sample))
            return;
    }
    // A device that is both selected and watched updates both stores.
    if (id == m_selectedDevice)
        m_currentObservation = monitor;
    if (m_monitoredDevices.contains(id))
        m_observations.insert(id, monitor);
    emit observationChanged();
}

} // namespace orvanel
