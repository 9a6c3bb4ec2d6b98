#pragma once

#include "orvanel_protocol.pb.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace orvanel {

class CoreInputClient;

// The live picture of the input hardware for one input editing session, as the core's input service
// (or a running game's core) reports it: the inventory of devices, roles and MIDI ports, the details
// of single devices and the current values of the watched ones. It also runs live capture
// ("learning"), role assignment, MIDI opening and the window pointer preview. It builds no frames of
// its own: a poll timer hands at most one request per tick to the session's client, the most urgent
// first, and the replies come back through the client's `completed`. Oversized or malformed replies
// are dropped whole; the stored picture stays as it was. GUI thread only.
class LiveInput : public QObject
{
    Q_OBJECT

public:
    // Whether the session lets live work run now.
    using MayCapture = std::function<bool()>;

    LiveInput(CoreInputClient *client, MayCapture mayCapture, QObject *parent = nullptr);

    // The catalogue is asked for at most once per this interval (1 s; tests shorten it).
    void setCatalogIntervalMs(int milliseconds) { m_catalogIntervalMs = milliseconds; }

    // Forgets everything of the previous session; sends nothing (a held ticket is not cancelled).
    void reset();
    void setFocused(bool focused);
    void selectDevice(quint64 id);
    void setMonitors(QSet<quint64> ids);
    // Abandons the current capture.
    void cancel();

    // Starts learning one element of the selected device.
    bool beginLearning(int target);
    // Queues the assignment of a device to a role for the running session.
    bool assignRole(const QString &role, quint64 device);
    // Queues the opening of a MIDI endpoint (non-zero) or else of the port with that key.
    bool openMidi(const QString &portKey, quint64 endpoint);
    // Keeps the newest window pointer position of the selected device for the next suitable tick.
    bool previewPointer(float x, float y, bool valid);

    const protocol::InputCatalog &inventory() const { return m_inventory; }
    // The newest observation of a device: the selected one's own, else a watched one's; none otherwise.
    const protocol::InputMonitor *observation(quint64 id) const;
    // The details of a device from its DEVICE reply; none before it arrived.
    const protocol::InputDevice *device(quint64 id) const;
    // Counts the changes of the inventory and of the devices' details, so that what is built from
    // them can be kept while it stays the same.
    quint64 inventoryRevision() const { return m_inventoryRevision; }
    quint64 selectedDevice() const { return m_selectedDevice; }
    bool focused() const { return m_focused; }
    bool capturing() const { return m_capturing; }
    bool beginInFlight() const { return m_beginInFlight; }
    bool cancelPending() const { return m_staleTicket != 0; }
    bool requestQueued() const { return m_queuedRequest.has_value(); }
    bool busy() const { return m_busy; }
    const QString &status() const { return m_status; }

    // The session sets 0 after a confirmed save so the inventory is fetched at the next chance.
    void setNextCatalogAt(qint64 at) { m_nextCatalogAt = at; }
    qint64 nextCatalogAt() const { return m_nextCatalogAt; }

public slots:
    void poll();
    void handleReply(orvanel::protocol::InputRequest::Operation operation,
                     orvanel::protocol::InputReply::Status status, const QByteArray &document,
                     const QString &message);

signals:
    void inventoryChanged();
    void observationChanged();
    void stateChanged();
    void captured(const orvanel::protocol::InputLearn &learn);

private:
    friend struct LiveInputProbe; // tests and the reply fuzzer look inside

    bool clientRefuses() const;
    bool send(protocol::InputRequest::Operation operation, quint64 target,
              const std::function<void(protocol::InputRequest &)> &fill = {});
    bool sendRequest(const protocol::InputRequest &request);
    void abandon();
    void clientFailed(const QString &message);
    void failedReply(protocol::InputRequest::Operation operation, const QString &message);
    void acceptCatalog(const protocol::InputReply &reply);
    void acceptDevice(const protocol::InputReply &reply);
    void acceptMonitor(const protocol::InputReply &reply);
    // Learning, assignment and MIDI replies (liveinput_capture.cpp).
    void acceptLearnBegin(const protocol::InputReply &reply);
    void acceptLearnPoll(const protocol::InputReply &reply);
    void acceptQueuedReply(protocol::InputRequest::Operation operation);

    CoreInputClient *m_client;
    MayCapture m_mayCapture;
    QTimer m_pollTimer;
    QElapsedTimer m_clock;
    protocol::InputCatalog m_inventory;
    protocol::InputMonitor m_currentObservation;
    QHash<quint64, protocol::InputMonitor> m_observations;
    QSet<quint64> m_monitoredDevices;
    quint64 m_rotation = 0;
    QHash<quint64, protocol::InputDevice> m_deviceDetails;
    QSet<quint64> m_failedDevices;
    std::optional<protocol::InputRequest> m_queuedRequest;
    std::optional<protocol::InputRequest> m_pointerPreview;
    quint64 m_selectedDevice = 0;
    quint64 m_ticket = 0;
    quint64 m_staleTicket = 0;
    quint64 m_generation = 0;
    quint64 m_inventoryRevision = 0;
    quint64 m_learnGeneration = 0;
    quint64 m_learnDevice = 0;
    quint64 m_pendingSubject = 0;
    quint64 m_sentGeneration = 0;
    qint64 m_nextCatalogAt = 0;
    quint32 m_targetKind = 0;
    bool m_focused = false;
    bool m_capturing = false;
    bool m_beginPending = false;
    bool m_beginInFlight = false;
    bool m_alternate = false;
    bool m_busy = false;
    QString m_status;
    int m_catalogIntervalMs = 1000;
};

} // namespace orvanel
