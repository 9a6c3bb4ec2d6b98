// Live input's operations that change something at the input service: learning one element of the
// selected device, assigning a device to a role, opening MIDI input and previewing the game window
// pointer. Each only prepares state or a request; the poll tick sends it in its fixed order.
#include "liveinput.h"

#include "coreinputclient.h"

#include <algorithm>
#include <cmath>

namespace orvanel {

using protocol::InputReply;
using protocol::InputRequest;

namespace {

// Device kinds whose elements can be learned: mouse, controller, joystick and MIDI.
bool learnable(quint32 kind)
{
    return kind == 1 || kind == 2 || kind == 3 || kind == 5;
}

enum LearnState : quint32 { Listening = 1, Captured = 2, TimedOut = 4 };

} // namespace

bool LiveInput::beginLearning(int target)
{
    const protocol::InputDevice *details = device(m_selectedDevice);
    if (!m_mayCapture() || !m_client->liveSupported() || !m_focused || m_selectedDevice == 0 || !details
        || m_queuedRequest || m_busy || !learnable(details->kind()))
        return false;
    const quint32 kind = details->kind();
    abandon();
    m_capturing = true;
    m_beginPending = true;
    m_learnDevice = m_selectedDevice;
    ++m_generation;
    m_learnGeneration = m_generation;
    m_targetKind = (target == 2 || target == 3) ? quint32(target) : (kind == 1 ? 1 : 0);
    m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Preparing input capture"));
    emit stateChanged();
    return true;
}

bool LiveInput::assignRole(const QString &role, quint64 device)
{
    if (!m_mayCapture() || !m_focused || m_queuedRequest || m_busy)
        return false;
    if (!m_client->liveSupported() || role.isEmpty() || device == 0)
        return false;
    abandon();
    InputRequest request;
    request.set_operation(InputRequest::ASSIGN);
    request.set_handle(device);
    request.set_selector(role.toStdString());
    m_queuedRequest = std::move(request);
    emit stateChanged();
    return true;
}

bool LiveInput::openMidi(const QString &portKey, quint64 endpoint)
{
    if (!m_mayCapture() || !m_focused || m_queuedRequest || m_busy || !m_client->liveSupported())
        return false;
    abandon();
    InputRequest request;
    request.set_enabled(true);
    if (endpoint != 0) {
        request.set_operation(InputRequest::MIDI_ENDPOINT);
        request.set_handle(endpoint);
    } else {
        request.set_operation(InputRequest::MIDI_PORT);
        request.set_selector(portKey.toStdString());
    }
    m_queuedRequest = std::move(request);
    m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Opening MIDI input"));
    emit stateChanged();
    return true;
}

bool LiveInput::previewPointer(float x, float y, bool valid)
{
    const protocol::InputDevice *details = device(m_selectedDevice);
    if (!m_client->aimSupported() || !m_focused || !details || details->pointer_domain() != 1)
        return false;
    // A coordinate that is not a number has no place on the screen; it is not sent.
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    InputRequest request;
    request.set_operation(InputRequest::POINTER_PREVIEW);
    request.set_handle(m_selectedDevice);
    request.set_x(std::clamp(x, 0.0f, 1.0f));
    request.set_y(std::clamp(y, 0.0f, 1.0f));
    request.set_valid(valid);
    m_pointerPreview = std::move(request); // only the newest position is sent
    return true;
}

void LiveInput::acceptLearnBegin(const InputReply &reply)
{
    if (reply.ticket() == 0) {
        abandon();
        m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Invalid learning ticket"));
        emit stateChanged();
        return;
    }
    if (m_sentGeneration == m_generation && m_focused && m_capturing && m_selectedDevice == m_learnDevice) {
        m_ticket = reply.ticket();
        m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Listening for input"));
        emit stateChanged();
        return;
    }
    m_staleTicket = reply.ticket(); // a capture given up meanwhile: cancelled by the next tick
}

void LiveInput::acceptLearnPoll(const InputReply &reply)
{
    const protocol::InputLearn &learn = reply.learn();
    if (m_ticket == 0 || learn.ticket() != m_ticket || !m_capturing || m_generation != m_learnGeneration
        || !m_focused || m_selectedDevice != m_learnDevice || learn.state() == Listening)
        return;
    // The ticket is cancelled at the service by the next tick, after a capture as well.
    m_staleTicket = m_ticket;
    m_ticket = 0;
    m_capturing = false;
    if (learn.state() == Captured && learn.device_id() == m_selectedDevice) {
        m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Input captured"));
        emit captured(learn);
    } else if (learn.state() == TimedOut) {
        m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Input capture timed out"));
    } else {
        m_status = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Input capture cancelled"));
    }
    emit stateChanged();
}

void LiveInput::acceptQueuedReply(InputRequest::Operation operation)
{
    m_status = operation == InputRequest::ASSIGN
        ? QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Device assigned for this session"))
        : QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Waiting for MIDI input"));
    emit stateChanged();
}

} // namespace orvanel
