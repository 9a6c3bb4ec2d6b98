// The draft edits of the input editing session: each is a guarded call into the input binding
// document, with what only the session knows added (the device selected in live capture, the live
// inventory, the physical key catalogue and the session's role assignments).
#include "coreinputsession.h"

#include <QJsonObject>

namespace orvanel {

// The common guard: a loaded session whose core can take input now, with no load or save running.
bool CoreInputSession::editable() const
{
    // Refuses while a load or save is in progress, even when the core could take input.
    return isRunning() && !m_busy;
}

const protocol::InputDevice *CoreInputSession::selectedDevice() const
{
    // Callers treat a null result as no device to bind, and their edit returns false without an
    // error text.
    return m_live.device(m_live.selectedDevice());
}

// Identical devices (same backend, key and kind) cannot share a role: each needs one of its own.
// A MIDI input whose port is open beside it counts as a second device for bindings.
bool CoreInputSession::separateRole(const protocol::InputDevice &device, bool midiPorts) const
{
    // The count includes the device itself. Two pads with the same backend, key and kind give 2
    // and need separate roles, while a lone pad gives 1.
    int identical = 0;
    for (const protocol::InputDevice &entry : m_live.inventory().devices()) {
        if (entry.backend() == device.backend() && entry.key() == device.key() && entry.kind() == device.kind())
            ++identical;
    }
    if (identical > 1)
        return true;
    // Only bindControl asks for the MIDI check. The position and aim edits pass false.
    if (midiPorts) {
        for (const protocol::MidiPort &port : m_live.inventory().midi_ports()) {
            if (port.key() == device.key() && port.open())
                return true;
        }
    }
    return false;
}

void CoreInputSession::recordRole(const QString &role, const protocol::InputDevice &device)
{
    // An empty role means the document assigned none, so nothing is recorded. For an existing
    // role, insert replaces its earlier device id.
    if (!role.isEmpty())
        m_assignments.insert(role, device.id());
}

bool CoreInputSession::knownKey(uint usage) const
{
    // In running mode the running core's keyboard is the catalogue; in service mode it is the
    // client's physical keys. A usage found in neither is refused before any other check.
    const QVariantList &catalog = m_runningCore ? m_keyboard : m_client.physicalKeys();
    for (const QVariant &entry : catalog) {
        if (entry.toMap().value(QStringLiteral("usage")).toUInt() == usage)
            return true;
    }
    return false;
}

bool CoreInputSession::bindControl(const QString &action, int index, const protocol::InputElement &element,
                                   float value, float output)
{
    if (!editable())
        return false;
    const protocol::InputDevice *device = selectedDevice();
    if (!device)
        return false;
    const protocol::InputDevice selected = *device;
    QString role;
    // Passes the session's assignments completed from the live inventory. On failure the document
    // fills `m_error`, and `changed` is still emitted so views show that text.
    if (!m_document.bindInput(action, index, selected, element, value, separateRole(selected, true), devices(), role,
                              m_error, output)) {
        emit changed();
        return false;
    }
    recordRole(role, selected);
    m_error.clear();
    emit changed();
    return true;
}

bool CoreInputSession::setBindingKey(int index, uint usage)
{
    // An unknown key, a session that is not editable, and a refusal by the document all return
    // false without an error text.
    if (!knownKey(usage) || !editable() || !m_document.setKeyUsage(index, usage))
        return false;
    return editApplied();
}

bool CoreInputSession::bindPhysicalKey(const QString &action, int index, uint usage, float direction)
{
    if (!knownKey(usage) || !editable() || !m_document.bindKey(action, index, usage, direction))
        return false;
    return editApplied();
}

bool CoreInputSession::addKey(const QString &action, uint usage)
{
    // Uses index -1, the same index InputBindingDocument::appendKey passes to bindKey.
    return bindPhysicalKey(action, -1, usage, 1.0f);
}

bool CoreInputSession::tuneBinding(int index, const QVariantMap &changes)
{
    if (!editable())
        return false;
    // Unlike editApplied, this leaves any live capture running. The document sets or clears
    // `m_error`, and `changed` is emitted either way.
    const bool done = m_document.tuneBinding(index, QJsonObject::fromVariantMap(changes), m_error);
    emit changed();
    return done;
}

bool CoreInputSession::removeBinding(int index)
{
    if (!editable() || !m_document.removeBinding(index))
        return false;
    return editApplied();
}

bool CoreInputSession::setPositionConfiguration(const QJsonObject &group, const QVariantMap &values)
{
    if (!editable() || !m_client.positionSupported())
        return false;
    const protocol::InputDevice *device = selectedDevice();
    if (!device)
        return false;
    const protocol::InputDevice selected = *device;
    QString role;
    const bool done = m_document.setPositionConfiguration(group, selected, QJsonObject::fromVariantMap(values),
                                                          separateRole(selected, false), devices(), role, m_error);
    if (done)
        recordRole(role, selected);
    // The capture is cancelled whether or not the configuration was accepted.
    m_live.cancel();
    emit changed();
    return done;
}

bool CoreInputSession::resetPositionConfiguration(const QJsonObject &group)
{
    if (!editable() || !m_client.positionSupported())
        return false;
    // A reset leaves `m_error` unchanged and does not cancel live capture.
    const bool done = m_document.resetPosition(group);
    emit changed();
    return done;
}

bool CoreInputSession::setAimConfiguration(const QString &xAction, const QString &yAction, const QVariantMap &values)
{
    if (!editable() || !m_client.aimSupported())
        return false;
    const protocol::InputDevice *device = selectedDevice();
    if (!device)
        return false;
    const protocol::InputDevice selected = *device;
    QString role;
    const bool done = m_document.setAimConfiguration(xAction, yAction, selected, QJsonObject::fromVariantMap(values),
                                                     separateRole(selected, false), devices(), role, m_error);
    if (done)
        recordRole(role, selected);
    m_live.cancel();
    emit changed();
    return done;
}

bool CoreInputSession::resetAimConfiguration(const QString &xAction, const QString &yAction)
{
    if (!editable() || !m_client.aimSupported())
        return false;
    // Any refusal text from the document goes straight into `m_error`.
    const bool done = m_document.restoreWindowMouse(xAction, yAction, m_error);
    emit changed();
    return done;
}

bool CoreInputSession::clearPlayerBindings(const QString &group)
{
    if (!editable() || !m_document.clearPlayerBindings(group))
        return false;
    return editApplied();
}

bool CoreInputSession::useWindowMouse(const QString &action, const QString &backend)
{
    if (!editable() || !m_document.bindBackend(action, backend))
        return false;
    return editApplied();
}

bool CoreInputSession::clearConflictingSystemPointers(const QStringList &groups)
{
    if (!editable() || !m_document.clearSystemPointers(groups))
        return false;
    return editApplied();
}

void CoreInputSession::restoreDefaults()
{
    if (!editable())
        return;
    m_live.cancel();
    // Role assignments made for the old draft are dropped along with it. `saved` is untouched, so
    // dirty shows the difference from the stored profile.
    m_assignments.clear();
    m_document.draft = m_document.defaults;
    m_error.clear();
    emit changed();
}

bool CoreInputSession::importDraft(const QByteArray &profile, const QJsonArray &actions, QString *message)
{
    // Refused in running mode. A refusal by this guard leaves `message` unset.
    if (!editable() || m_runningCore)
        return false;
    QString reason;
    // On success checkCompatible has already replaced the draft, so the session only resets
    // capture, assignments and error.
    if (!m_document.checkCompatible(profile, actions, reason)) {
        if (message)
            *message = reason;
        return false;
    }
    m_live.cancel();
    m_assignments.clear();
    m_error.clear();
    emit changed();
    return true;
}

// An edit of the draft is done: a live capture in progress no longer applies and the last
// error is stale.
bool CoreInputSession::editApplied()
{
    // Shared by the edits that clear the error on success. Callers reach it only after the
    // document accepted the edit, so it always returns true.
    m_live.cancel();
    m_error.clear();
    emit changed();
    return true;
}

} // namespace orvanel
