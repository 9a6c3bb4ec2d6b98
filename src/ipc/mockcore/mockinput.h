#pragma once

#include "mockbehaviour.h"
#include "mockrecord.h"
#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace orvanel::mockcore {

// The input mode: the mock core as a core's input configuration service ("--mock-service=input" or
// ORVANEL_MOCK_SERVICE=input), reached after an INITIALIZE of usage INPUT, or, without service
// initialisation, on "ORVANEL_INPUT_ENDPOINT" with the token of "ORVANEL_INPUT_TOKEN" and the paths
// of "ORVANEL_INPUT_PACKAGE" and "ORVANEL_INPUT_STATE". The game mode answers INPUT_READ,
// INPUT_SAVE and INPUT_LIVE from the same documents, saved profiles and inventory.
//
// Documents of a game: "actions.json", "defaults.json" and "profile.json" in
// "<package>/input/<game>/", each else a built-in light-gun game (a version 7 profile; a catalogue
// with presentation, aim and position sections). SAVE writes the applied draft atomically to
// "<state>/input/<game>.json", which PROFILE serves from then on; a failed write answers
// STORAGE_ERROR with the reason (ORVANEL_MOCK_FSIZE_LIMIT makes one).
//
// Live input comes from the JSON file named by "ORVANEL_MOCK_INPUT_INVENTORY", read again whenever
// it changes (tests rewrite it to plug, unplug and move controls):
//   {"devices": [{"id": 5, "backend": "sdl3", "key": "pad-0", "name": "Pad", "kind": 2,
//                 "reportedType": "xbox", "vendorId": 1, "productId": 2, "pointerDomain": 0,
//                 "elements": [{"kind": 2, "index": 0, "channel": 0}, ...],
//                 "connected": true, "captured": false, "mode": 0,
//                 "values": [{"element": {...}, "value": 0.5}],
//                 "samples": [{"element": {...}, "value": 0.1, "sequence": 1, "total": 12.5, "valid": true}],
//                 "learn": {"state": 2, "element": {...}, "value": 1.0}}],
//    "roles": [{"id": "p1", "kind": 2, "flags": 0, "deviceId": 0}],
//    "midiPorts": [{"key": "port-a", "name": "Keys", "error": "", "deviceId": 900, "connected": true,
//                   "open": false, "endpointId": 0, "isVirtual": false}],
//    "midiEndpoints": [...], "providers": [{"name": "sdl3", "detail": "", "available": true}],
//    "displays": [...]}
// A number may be given as "nan", "inf" or "-inf". A device with "control": true is a pointer
// whose nature the test sets at run time through "<state>/control.json": absent or
// {"relative": true}, a relative pointer that moves a little on every MONITOR (coordinate samples
// of its relative axes 0 and 1, going back and forth); {"relative": false}, an unidentified pointer
// that reports no motion. The file is read again when it changes; one that cannot be read or
// parsed keeps the state before it. CATALOG lists the devices without elements;
// DEVICE and MONITOR of a device that is not listed answer UNAVAILABLE. ASSIGN sets a role's device
// (adding the role); MIDI_PORT opens a port (an endpoint and a MIDI device whose id is the port's
// "deviceId" appear); MIDI_ENDPOINT accepts a listed endpoint; LEARN_BEGIN hands out tickets 1, 2,
// ...; LEARN_POLL answers state 1 until the device names a "learn" result; POINTER_PREVIEW accepts
// devices of pointer domain 1 only, and while the preview is valid the device's MONITOR shows its
// x and y as the values of its absolute axes 0 and 1 (an invalid preview takes them away); CLOSE answers and ends the program with code 0.
//
// Behaviour flags for input replies: reply-wrong-id, status-5, wrong-operation, stale-context,
// invalid-utf8 (a message that is not UTF-8),
// catalog-native-choice, native-choice-invalid, native-choice-other, keys-257, save-not-durable,
// save-conflict, exit:N (after the OPEN reply) and ignore-close; ORVANEL_MOCK_JOB_DELAY_MS holds
// back each request that long. Every request and focus notice goes to the record first.
class MockInput
{
public:
    struct Output {
        std::function<void(protocol::Envelope &envelope, std::uint64_t id)> send; // stamped and framed
        std::function<void(int code)> exit;                                         // at once, after a flush
        std::function<void()> close;                                                // the polite end
    };

    // How a file looked when it was last read: a new version has another node, size or time.
    struct FileStamp {
        quint64 node = 0;
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds
        bool operator==(const FileStamp &) const = default;
    };

    MockInput(const MockBehaviour &behaviour, MockRecord &record, Output output, const QString &package,
              const QString &state, bool nativeChoice);

    // Input mode: handles an envelope carrying an input request or focus notice; false for any other.
    bool handle(const protocol::Envelope &envelope, std::uint64_t id);

    // Game mode: the answers that go into a GameReply.
    void read(const std::string &game, protocol::GameReply &reply);
    void save(const protocol::GameRequest &request, protocol::GameReply &reply);
    void live(const protocol::InputRequest &request, protocol::GameReply &reply);

    // Whether the package holds the game's own input documents (its "actions.json").
    bool hasDocuments(const std::string &game) const;

private:
    struct LiveDevice {
        protocol::InputDevice device;
        protocol::InputMonitor monitor;
        bool hasLearn = false;
        protocol::InputLearn learn;
        bool followsControl = false; // "control": true
    };
    // The last valid POINTER_PREVIEW of a device.
    struct PointerPreview {
        float x = 0;
        float y = 0;
    };

    void answerNext();
    void answer(const protocol::InputRequest &request, std::uint64_t id);
    protocol::InputReply reply(const protocol::InputRequest &request, bool attached);
    void open(const protocol::InputRequest &request, protocol::InputReply &reply);
    void liveRequest(const protocol::InputRequest &request, protocol::InputReply &reply);
    bool saveProfile(const std::string &game, const QByteArray &document, QString *error);
    QByteArray document(const std::string &game, const QString &name) const;
    QByteArray currentDocument(const std::string &game, const QString &name) const;
    void loadInventory();
    void loadControl();
    protocol::InputMonitor monitor(LiveDevice &device);
    LiveDevice *findDevice(quint64 id);
    protocol::InputCatalog catalog();

    const MockBehaviour &behaviour;
    MockRecord &record;
    Output output;
    QString package;
    QString state;
    bool nativeChoice = false;
    std::string game;
    quint64 session = 0;
    quint64 revision = 1;
    QByteArray applied;
    bool hasApplied = false;
    quint64 lastTicket = 0;
    QHash<quint64, quint64> tickets; // ticket to device
    QHash<QString, quint64> assignedRoles;
    QHash<QString, quint64> openedPorts; // port key to its endpoint

    // The inventory file as last read, and how it looked then.
    QString inventoryFile;
    QList<LiveDevice> devices;
    protocol::InputCatalog fileCatalog;
    FileStamp inventoryStamp;

    // "<state>/control.json" as last read, and the motion of the pointers that follow it.
    FileStamp controlStamp;
    bool controlRelative = true;
    quint64 motionSequence = 0;
    QHash<quint64, PointerPreview> previews; // device id to its valid preview

    QObject timers; // context of the held-back answers
    std::deque<std::pair<protocol::InputRequest, std::uint64_t>> held;
};

} // namespace orvanel::mockcore
