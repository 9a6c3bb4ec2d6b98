/*
 * Stands in for the input service, answering input protocol requests and game document requests
 * from files and built-in defaults, with named behaviour switches that alter or refuse answers.
 * Requests that arrive by envelope are queued by handle, released one by one by answerNext after
 * the configured delay, turned into replies by reply and then altered and sent by answer. The same
 * reply path serves live requests that arrive inside game requests, minus the session check.
 * Documents come from the state folder, then the package folder, then built-ins. Devices, roles,
 * MIDI ports and the pointer mode come from an inventory file and a control file, each re-read
 * only when its stat stamp changes.
 */
#include "mockinput.h"

#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sys/stat.h>

namespace orvanel::mockcore {

using protocol::InputReply;
using protocol::InputRequest;

namespace {

// Cap on how much of one input document or of control.json is read.
constexpr qint64 kMaxDocumentBytes = 262144;
// Cap on how much of the inventory file is read: 16 MiB, 16777216 bytes.
constexpr qint64 kMaxInventoryBytes = 16 * 1024 * 1024;
// Endpoint ids of opened MIDI ports count up from here: the first port opened gets 7001, the
// second 7002.
constexpr quint64 kMidiEndpointBase = 7000;

// Ids that name a folder and a file of their own: no separators, nothing hidden.
bool isGameId(const std::string &id)
{
    // Allows 1 to 64 characters. The first may not be a dot or a dash, so "." and ".." never
    // match, and no slash can appear anywhere.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$"));
    return pattern.match(QString::fromStdString(id)).hasMatch();
}

// Serialises without whitespace; used for the built-in documents and for a profile rewritten by
// withoutAim.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An input service from before aiming writes its profiles in the last format without it (version
// 5): no game screens, aims or head positions.
QByteArray withoutAim(const QByteArray &profile)
{
    constexpr int kLastVersionWithoutAim = 5;
    // A draft that is not a JSON object parses to an empty object, reads as version 0 and is
    // returned unchanged by the check below.
    QJsonObject object = QJsonDocument::fromJson(profile).object();
    if (object.value(QLatin1String("version")).toInt() <= kLastVersionWithoutAim)
        return profile;
    // For example the built-in profile at version 7 comes back as version 5, without its three
    // arrays.
    object.insert(QStringLiteral("version"), kLastVersionWithoutAim);
    for (const char *key : {"displays", "aims", "positions"})
        object.remove(QLatin1String(key));
    return compact(object);
}

// The built-in light-gun game: a cabinet, one gun player with aiming and a head position, a second
// gun player, bound to the keyboard and the game window's pointer.
QJsonObject action(const char *id, int kind, const char *group = nullptr)
{
    // The label is the id in upper case, so "p1-fire" gets the label "P1-FIRE"; the group is added
    // only when one is given.
    QJsonObject entry{{"id", id}, {"kind", kind}, {"label", QString::fromLatin1(id).toUpper()}};
    if (group)
        entry.insert("group", group);
    return entry;
}

// The aim players and the head position group refer to actions by their ids in the list below, so
// a renamed action must be renamed there too.
QJsonObject builtInActions()
{
    const QJsonArray actions{action("coin", 0, "cabinet"),    action("service", 0),
                             action("p1-fire", 0, "p1"),      action("p1-reload", 0, "p1"),
                             action("p1-offscreen", 0, "p1"), action("p1-x", 3, "p1"),
                             action("p1-y", 3, "p1"),         action("p1-lean", 1, "p1"),
                             action("p1-crouch", 4, "p1"),    action("p1-recenter", 0, "p1"),
                             action("p2-fire", 0, "p2"),      action("p2-x", 3, "p2"),
                             action("p2-y", 3, "p2")};
    const QJsonObject test{{"version", 1}, {"width", 640}, {"height", 480}, {"region", QJsonArray{0, 0, 1, 1}}};
    const QJsonObject aim{
        {"version", 1},
        {"surfaces", QJsonArray{QJsonObject{{"id", "main"}, {"name", "Main screen"}, {"test", test}}}},
        {"players", QJsonArray{QJsonObject{{"id", "p1"}, {"surface", "main"}, {"station", 0}, {"endpoint", 0},
                                           {"slot", 0}, {"x", "p1-x"}, {"y", "p1-y"}, {"trigger", "p1-fire"},
                                           {"offscreen", "p1-offscreen"}, {"reload", "p1-reload"}},
                               QJsonObject{{"id", "p2"}, {"surface", "main"}, {"station", 1}, {"endpoint", 1},
                                           {"slot", 1}, {"x", "p2-x"}, {"y", "p2-y"}, {"trigger", "p2-fire"}}}}};
    const QJsonObject head{{"id", "head-p1"}, {"label", "Head"},      {"group", "p1"},
                           {"x", "p1-lean"},  {"y", "p1-crouch"},     {"recenter", "p1-recenter"}};
    // Each part carries its own version field besides the document's own.
    return QJsonObject{
        {"version", 1},
        {"actions", actions},
        {"presentation", QJsonObject{{"version", 1}, {"layout", "gun-cabinet"},
                                     {"zones", QJsonObject{{"p1", QJsonArray{"p1-fire", "", "p1-reload"}}}},
                                     {"keypads", QJsonObject{{"cabinet", QJsonArray{"coin"}}}}}},
        {"aim", aim},
        {"position", QJsonObject{{"version", 1}, {"groups", QJsonArray{head}}}},
    };
}

// Every built-in binding uses channel 0, unit scale and output, no deadzone, press at 0.5, release
// at 0.25 and calibration switched off; only the action, role, element and mode differ.
QJsonObject builtInBinding(const char *actionId, const char *role, int kind, int index, int mode)
{
    return QJsonObject{{"action", actionId},
                       {"role", role},
                       {"element", QJsonObject{{"kind", kind}, {"index", index}, {"channel", 0}}},
                       {"mode", mode},
                       {"scale", 1.0},
                       {"deadzone", 0.0},
                       {"press", 0.5},
                       {"release", 0.25},
                       {"pulse_us", 0},
                       {"calibration", QJsonObject{{"enabled", false}, {"unipolar", false}, {"minimum", -1},
                                                   {"center", 0}, {"maximum", 1}}},
                       {"output", 1.0}};
}

// The bindings name the roles "keyboard" and "window" defined just above, and the three empty
// arrays exist so that withoutAim has something to strip.
QJsonObject builtInProfile(const std::string &game)
{
    const auto role = [](const char *id, const char *backend, const char *key, int kind, bool aggregate) {
        return QJsonObject{{"id", id},     {"backend", backend},     {"key", key},
                           {"kind", kind}, {"aggregate", aggregate}, {"manual", false}};
    };
    // Version 7 is above the last version without aim, so the "profile-before-aim" behaviour
    // rewrites this profile.
    return QJsonObject{
        {"version", 7},
        {"game", QString::fromStdString(game)},
        {"roles", QJsonArray{role("keyboard", "keyboard", "", 0, true), role("window", "viper-window", "main", 1, false)}},
        {"bindings", QJsonArray{builtInBinding("coin", "keyboard", 0, 34, 0),
                                builtInBinding("p1-fire", "window", 1, 0, 0),
                                builtInBinding("p1-reload", "window", 1, 1, 0),
                                builtInBinding("p1-offscreen", "window", 1, 2, 0),
                                builtInBinding("p1-x", "window", 4, 0, 3),
                                builtInBinding("p1-y", "window", 4, 1, 3),
                                builtInBinding("p2-fire", "keyboard", 0, 30, 0)}},
        {"displays", QJsonArray{}},
        {"aims", QJsonArray{}},
        {"positions", QJsonArray{}},
    };
}

void addKey(InputReply &reply, quint32 usage, const QString &name)
{
    protocol::InputKey *key = reply.add_keys();
    key->set_usage(usage);
    key->set_name(name.toStdString());
}

// Fills the reply's key list, used both by the open answer and by read.
void addKeyCatalog(InputReply &reply, bool oversized)
{
    // The "keys-257" behaviour instead gives 257 keys named "K1" to "K257".
    if (oversized) {
        for (quint32 usage = 1; usage <= 257; ++usage)
            addKey(reply, usage, QStringLiteral("K%1").arg(usage));
        return;
    }
    // The keyboard usages 4 to 231: letters, digits, F1 to F12 and the named keys by name, the
    // rest by number.
    static const QHash<quint32, QString> named{
        {40, QStringLiteral("Enter")}, {41, QStringLiteral("Escape")}, {42, QStringLiteral("Backspace")},
        {43, QStringLiteral("Tab")},   {44, QStringLiteral("Space")},  {74, QStringLiteral("Home")},
        {79, QStringLiteral("Right")}, {80, QStringLiteral("Left")},   {81, QStringLiteral("Down")},
        {82, QStringLiteral("Up")}};
    // 228 keys in all. Usages 4 to 29 give "A" to "Z". Usages 30 to 39 give "1" to "9" and then
    // "0", since (39 - 29) % 10 is 0. Usages 58 to 69 give "F1" to "F12". Any usage not in the
    // table gets a name such as "Key 45".
    for (quint32 usage = 4; usage <= 231; ++usage) {
        if (usage <= 29)
            addKey(reply, usage, QString(QChar(u'A' + (usage - 4))));
        else if (usage <= 39)
            addKey(reply, usage, QString::number((usage - 29) % 10));
        else if (usage >= 58 && usage <= 69)
            addKey(reply, usage, QStringLiteral("F%1").arg(usage - 57));
        else
            addKey(reply, usage, named.value(usage, QStringLiteral("Key %1").arg(usage)));
    }
}

// JSON has no NaN or infinity, so the inventory spells them as the strings "nan", "inf" and
// "-inf". Any other string, and any missing value, becomes 0.
double number(const QJsonValue &value)
{
    const QString text = value.toString();
    if (text == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    return value.toDouble();
}

// The value passes through a double, so integers above 2^53 can come back rounded.
quint64 unsignedNumber(const QJsonValue &value)
{
    return quint64(value.toDouble());
}

// A missing or non-object value gives kind, index and channel all 0.
void readElement(const QJsonValue &value, protocol::InputElement &element)
{
    const QJsonObject object = value.toObject();
    element.set_kind(quint32(object.value("kind").toInt()));
    element.set_index(quint32(object.value("index").toInt()));
    element.set_channel(quint32(object.value("channel").toInt()));
}

void readPort(const QJsonObject &object, protocol::MidiPort &port)
{
    port.set_key(object.value("key").toString().toStdString());
    port.set_name(object.value("name").toString().toStdString());
    port.set_error(object.value("error").toString().toStdString());
    port.set_device_id(unsignedNumber(object.value("deviceId")));
    // A port counts as connected unless the file says otherwise; open and virtual default to
    // false.
    port.set_connected(object.value("connected").toBool(true));
    port.set_open(object.value("open").toBool());
    port.set_endpoint_id(unsignedNumber(object.value("endpointId")));
    port.set_is_virtual(object.value("isVirtual").toBool());
}

// Inode, size and modification time in nanoseconds together tell a file swapped in whole from the
// one before. A file that cannot be stat'ed gives no stamp.
std::optional<MockInput::FileStamp> fileStamp(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // For example a time of 2 seconds and 500 nanoseconds gives 2000000500.
    return MockInput::FileStamp{quint64(status.st_ino), qint64(status.st_size),
                                qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

// When the variable ORVANEL_MOCK_INPUT_INVENTORY is unset or empty, inventoryFile stays empty and
// loadInventory never reads devices, roles or ports.
MockInput::MockInput(const MockBehaviour &behaviour, MockRecord &record, Output output, const QString &package,
                     const QString &state, bool nativeChoice)
    : behaviour(behaviour)
    , record(record)
    , output(std::move(output))
    , package(package)
    , state(state)
    , nativeChoice(nativeChoice)
    , inventoryFile(QProcessEnvironment::systemEnvironment().value(QStringLiteral("ORVANEL_MOCK_INPUT_INVENTORY")))
{
}

// Returns false only for envelopes that carry neither input focus nor an input request, so the
// caller can route those elsewhere.
bool MockInput::handle(const protocol::Envelope &envelope, std::uint64_t id)
{
    // Focus changes are only recorded; they get no answer.
    if (envelope.has_input_focus()) {
        record.inputFocus(envelope.input_focus());
        return true;
    }
    if (!envelope.has_input_request())
        return false;
    record.inputRequest(envelope.input_request());
    // The envelope id travels with the request so the reply can be sent under it later.
    held.emplace_back(envelope.input_request(), id);
    // With no delay the queue is drained at once, so the reply goes out before handle returns.
    if (behaviour.jobDelayMs <= 0) {
        answerNext();
        return true;
    }
    // Held back in order: each request waits its delay after the one before was answered.
    if (held.size() == 1)
        QTimer::singleShot(behaviour.jobDelayMs, &timers, [this] { answerNext(); });
    return true;
}

// Each call answers one request and then schedules or runs the next, so requests are always
// answered in arrival order.
void MockInput::answerNext()
{
    if (held.empty())
        return;
    // The request and id are copied out before pop_front destroys the queue's copy.
    const auto [request, id] = held.front();
    held.pop_front();
    answer(request, id);
    // The timers object is the context of each shot, so destroying it cancels any answer still
    // pending.
    if (!held.empty() && behaviour.jobDelayMs > 0)
        QTimer::singleShot(behaviour.jobDelayMs, &timers, [this] { answerNext(); });
    else if (!held.empty())
        answerNext();
}

// Replies to one queued request, then applies the fault behaviours on top of the normal answer in
// a fixed order.
void MockInput::answer(const InputRequest &request, std::uint64_t id)
{
    InputReply answer;
    // With this behaviour OPEN gives INVALID with no message, and no session is created.
    if (request.operation() == InputRequest::OPEN && behaviour.refusesSilently(QStringLiteral("OPEN"))) {
        // No session opens, and not a word why.
        answer.set_operation(InputRequest::OPEN);
        answer.set_status(InputReply::INVALID);
    } else {
        answer = reply(request, false);
    }
    // These behaviours act on the finished answer, so they override whatever reply produced,
    // including a refusal.
    if (behaviour.has("status-5"))
        answer.set_status(static_cast<InputReply::Status>(5));
    if (behaviour.has("wrong-operation"))
        answer.set_operation(answer.operation() == InputRequest::CLOSE ? InputRequest::DEVICE : InputRequest::CLOSE);
    if (behaviour.has("invalid-utf8"))
        answer.set_message("\xff\xfe"); // the protocol refuses such a string when it is read
    // Computed before the swap below, because the swap leaves answer holding the envelope's fresh,
    // empty reply.
    const bool closing = request.operation() == InputRequest::CLOSE && answer.status() == InputReply::OK;
    protocol::Envelope envelope;
    envelope.mutable_input_reply()->Swap(&answer);
    // "reply-wrong-id" sends the reply under the next id up, so it matches no pending request.
    output.send(envelope, behaviour.has("reply-wrong-id") ? id + 1 : id);

    // Exits only if a session exists, which may be one from an earlier open if this open failed.
    if (request.operation() == InputRequest::OPEN && behaviour.exitCode >= 0 && session != 0)
        output.exit(behaviour.exitCode);
    // The connection closes only after a successful CLOSE has been sent.
    if (closing && !behaviour.has("ignore-close"))
        output.close();
}

// Builds the normal answer for any operation. The attached flag marks requests that come inside a
// game request; those skip the session check and get no session id.
InputReply MockInput::reply(const InputRequest &request, bool attached)
{
    InputReply answer;
    answer.set_operation(request.operation());
    answer.set_status(InputReply::OK);
    if (request.operation() == InputRequest::OPEN) {
        open(request, answer);
        return answer;
    }
    // Session 0 always means none open, since open draws ids from 1 upward.
    if (!attached) {
        // The early return below leaves the revision unset, unlike every other answer.
        if (session == 0 || request.session_id() != session) {
            answer.set_status(InputReply::INVALID);
            answer.set_message(session == 0 ? "Open an input session first" : "Unknown input session");
            return answer;
        }
        answer.set_session_id(session);
    }

    // Document reads use the game stored by the last successful open.
    switch (request.operation()) {
    case InputRequest::PROFILE:
        answer.set_document(document(game, QStringLiteral("profile")).toStdString());
        break;
    case InputRequest::ACTIONS:
        answer.set_document(document(game, QStringLiteral("actions")).toStdString());
        break;
    case InputRequest::DEFAULTS:
        answer.set_document(document(game, QStringLiteral("defaults")).toStdString());
        break;
    // APPLY only holds the draft in memory; nothing reaches disk until SAVE.
    case InputRequest::APPLY: {
        const QByteArray draft = QByteArray::fromStdString(request.document());
        // Any valid JSON object is accepted; its fields are not checked.
        if (!QJsonDocument::fromJson(draft).isObject()) {
            answer.set_status(InputReply::INVALID);
            answer.set_message("Input draft is not a JSON object");
            break;
        }
        // A later APPLY replaces the draft, and a SAVE does not clear it, so the same draft can be
        // saved again.
        applied = draft;
        hasApplied = true;
        break;
    }
    // The checks run in order: nothing applied, then the conflict behaviour, then the write.
    case InputRequest::SAVE: {
        QString error;
        if (!hasApplied) {
            answer.set_status(InputReply::INVALID);
            answer.set_message("Nothing was applied");
        } else if (behaviour.has("save-conflict")) {
            answer.set_status(InputReply::CONFLICT);
            answer.set_message("Input profile changed elsewhere");
        } else if (!saveProfile(game, applied, &error)) {
            answer.set_status(InputReply::STORAGE_ERROR);
            answer.set_message(error.toStdString());
        } else {
            // The revision rises only on a successful write, and the durable flag follows
            // "save-not-durable".
            ++revision;
            answer.set_durable(!behaviour.has("save-not-durable"));
        }
        break;
    }
    case InputRequest::CLOSE:
        break;
    default:
        liveRequest(request, answer);
        break;
    }
    // Every answer that reaches this point carries the current revision, including refusals from
    // the live operations.
    answer.set_revision(revision);
    return answer;
}

// A successful open replaces the game and draws a new session id. A refused one leaves both as
// they were.
void MockInput::open(const InputRequest &request, InputReply &answer)
{
    if (!isGameId(request.game_id())) {
        answer.set_status(InputReply::INVALID);
        answer.set_message("Unknown game");
        return;
    }
    game = request.game_id();
    // Small enough to stay exact in the record's JSON numbers.
    session = QRandomGenerator::global()->bounded(1u, 1u << 30);
    answer.set_session_id(session);
    answer.set_revision(revision);
    addKeyCatalog(answer, behaviour.has("keys-257"));
    // Without nativeChoice the answer carries no native choice at all.
    if (!nativeChoice)
        return;
    protocol::NativeInputChoice *choice = answer.mutable_native_choice();
    // The request's choice is echoed; when it has none the region is "jp".
    if (request.has_native_choice())
        *choice = request.native_choice();
    else
        choice->set_region("jp");
    if (behaviour.has("native-choice-invalid"))
        choice->set_region("JPN");
    // Flips the region between "us" and "jp", and replaces a non-empty configuration with "other".
    if (behaviour.has("native-choice-other")) {
        choice->set_region(choice->region() == "us" ? "jp" : "us");
        choice->set_configuration(choice->configuration().empty() ? "" : "other");
    }
}

// Serves the operations on live devices, roles and MIDI ports. Each call first refreshes the
// inventory and control state, so changes to either file show at the next request.
void MockInput::liveRequest(const InputRequest &request, InputReply &answer)
{
    loadInventory();
    const auto refuse = [&](InputReply::Status status, const char *message) {
        answer.set_status(status);
        answer.set_message(message);
    };
    switch (request.operation()) {
    case InputRequest::CATALOG:
        *answer.mutable_catalog() = catalog();
        if (behaviour.has("catalog-native-choice"))
            answer.mutable_native_choice()->set_region("jp");
        return;
    case InputRequest::DEVICE:
        if (const LiveDevice *device = findDevice(request.handle()))
            *answer.mutable_device() = device->device;
        else
            refuse(InputReply::UNAVAILABLE, "Device is not connected");
        return;
    case InputRequest::MONITOR:
        if (LiveDevice *device = findDevice(request.handle()))
            *answer.mutable_monitor() = monitor(*device);
        else
            refuse(InputReply::UNAVAILABLE, "Device is not connected");
        return;
    // Tickets count up from 1 and map to the device handle, so polls and cancels name the ticket,
    // not the device.
    case InputRequest::LEARN_BEGIN:
        if (!findDevice(request.handle()))
            return refuse(InputReply::UNAVAILABLE, "Device is not connected");
        answer.set_ticket(++lastTicket);
        tickets.insert(lastTicket, request.handle());
        return;
    // Here the request's handle is a ticket number, not a device.
    case InputRequest::LEARN_POLL: {
        const auto ticket = tickets.constFind(request.handle());
        if (ticket == tickets.constEnd())
            return refuse(InputReply::INVALID, "Unknown learning ticket");
        protocol::InputLearn *learn = answer.mutable_learn();
        // If the device has gone since the ticket was issued, or has no learn entry, the poll
        // reports state 1.
        const LiveDevice *device = findDevice(*ticket);
        if (device && device->hasLearn)
            *learn = device->learn;
        else
            learn->set_state(1);
        learn->set_ticket(request.handle());
        learn->set_device_id(*ticket);
        return;
    }
    // Cancelling an unknown ticket still answers OK.
    case InputRequest::LEARN_CANCEL:
        tickets.remove(request.handle());
        return;
    // The selector is a role id; the assignment survives inventory reloads and raises the
    // revision.
    case InputRequest::ASSIGN:
        if (request.selector().empty() || !findDevice(request.handle()))
            return refuse(InputReply::UNAVAILABLE, "Device is not connected");
        assignedRoles.insert(QString::fromStdString(request.selector()), request.handle());
        ++revision;
        return;
    // Only enabling a known port succeeds; a request with enabled false falls through to "Unknown
    // MIDI port".
    case InputRequest::MIDI_PORT:
        for (const protocol::MidiPort &port : fileCatalog.midi_ports()) {
            if (port.key() == request.selector() && request.enabled()) {
                // The endpoint id is one past the number of ports already opened. Re-opening a
                // port already in the map leaves the count as it is, so the port gets a new id:
                // one open port at 7001, opened again, becomes 7002.
                openedPorts.insert(QString::fromStdString(port.key()), kMidiEndpointBase + quint64(openedPorts.size()) + 1);
                inventoryStamp = {}; // read again, so that the port's MIDI device appears
                return;
            }
        }
        return refuse(InputReply::UNAVAILABLE, "Unknown MIDI port");
    // Enabling a known endpoint answers OK but changes nothing; the endpoints include the opened
    // ports that catalog adds.
    case InputRequest::MIDI_ENDPOINT:
        for (const protocol::MidiPort &endpoint : catalog().midi_endpoints()) {
            if (endpoint.endpoint_id() == request.handle() && request.enabled())
                return;
        }
        return refuse(InputReply::UNAVAILABLE, "Unknown MIDI endpoint");
    // A valid preview stores the position for monitor; an invalid one removes it.
    case InputRequest::POINTER_PREVIEW: {
        const LiveDevice *device = findDevice(request.handle());
        if (!device)
            return refuse(InputReply::UNAVAILABLE, "Device is not connected");
        // Only devices whose pointer domain is 1 accept a preview.
        if (device->device.pointer_domain() != 1)
            return refuse(InputReply::INVALID, "Device does not drive the window pointer");
        if (request.valid())
            previews.insert(request.handle(), PointerPreview{request.x(), request.y()});
        else
            previews.remove(request.handle());
        return;
    }
    default:
        return refuse(InputReply::INVALID, "Unsupported input operation");
    }
}

// The "actions" document is never rewritten; profile and defaults lose their aim parts under
// "profile-before-aim".
QByteArray MockInput::document(const std::string &gameId, const QString &name) const
{
    const QByteArray bytes = currentDocument(gameId, name);
    // "profile-before-aim": an input service from before aiming, whose profiles have none.
    if (name == QLatin1String("actions") || !behaviour.has("profile-before-aim"))
        return bytes;
    return withoutAim(bytes);
}

// True only when a package folder is set and it holds actions.json for this game.
bool MockInput::hasDocuments(const std::string &gameId) const
{
    return !package.isEmpty()
           && QFileInfo(package + QStringLiteral("/input/") + QString::fromStdString(gameId) + QStringLiteral("/actions.json"))
                  .isFile();
}

// Looks for a document in a fixed order. A profile is taken from the state folder's saved copy,
// then the package. Other names come from the package, then the built-in actions or defaults. A
// profile found in neither place falls back to the defaults.
QByteArray MockInput::currentDocument(const std::string &gameId, const QString &name) const
{
    const QString folder = package + QStringLiteral("/input/") + QString::fromStdString(gameId);
    const auto readFile = [](const QString &path) -> QByteArray {
        QFile file(path);
        // Reads one byte past the limit, so an oversized document comes back longer than
        // kMaxDocumentBytes instead of cut to exactly that length. An unreadable file gives an
        // empty result.
        return file.open(QIODevice::ReadOnly) ? file.read(kMaxDocumentBytes + 1) : QByteArray();
    };
    // An empty saved file counts as no saved file.
    if (name == QLatin1String("profile")) {
        const QByteArray saved = readFile(state + QStringLiteral("/input/") + QString::fromStdString(gameId) + QStringLiteral(".json"));
        if (!saved.isEmpty())
            return saved;
    }
    const QByteArray given = readFile(folder + QLatin1Char('/') + name + QStringLiteral(".json"));
    if (!given.isEmpty())
        return given;
    if (name == QLatin1String("actions"))
        return compact(builtInActions());
    if (name == QLatin1String("defaults"))
        return compact(builtInProfile(gameId));
    // Recursion ends at once, because the "defaults" name either finds the package file or returns
    // the built-in profile.
    return currentDocument(gameId, QStringLiteral("defaults"));
}

// Writes the profile to the state folder under the game id, creating the folder if needed. On
// failure it fills error and returns false.
bool MockInput::saveProfile(const std::string &gameId, const QByteArray &profile, QString *error)
{
    const QString folder = state + QStringLiteral("/input");
    QSaveFile file(folder + QLatin1Char('/') + QString::fromStdString(gameId) + QStringLiteral(".json"));
    // Written beside the old one and swapped in whole: a failed write leaves the old one.
    if (!QDir().mkpath(folder) || !platform::openSaveFile(file) || file.write(profile) != profile.size()
        || !platform::commitSaveFile(file)) {
        *error = QStringLiteral("Cannot write input profile: ") + file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// Answers a game's document request with all three documents, the revision and the key catalog. An
// id that fails isGameId gets INVALID_PARAMETER and no documents.
void MockInput::read(const std::string &gameId, protocol::GameReply &answer)
{
    if (!isGameId(gameId)) {
        answer.set_status(protocol::ServiceResult::INVALID_PARAMETER);
        answer.set_message("Unknown game");
        return;
    }
    protocol::GameInputDocument *documents = answer.mutable_input_document();
    documents->set_profile(document(gameId, QStringLiteral("profile")).toStdString());
    documents->set_actions(document(gameId, QStringLiteral("actions")).toStdString());
    documents->set_defaults(document(gameId, QStringLiteral("defaults")).toStdString());
    documents->set_revision(revision);
    // A scratch reply is used only so addKeyCatalog can fill a key list to copy.
    InputReply keys;
    addKeyCatalog(keys, behaviour.has("keys-257"));
    *documents->mutable_keyboard() = keys.keys();
}

// Saves a game's profile only when the caller's revision matches the current one. On success it
// answers with the documents as read afterwards.
void MockInput::save(const protocol::GameRequest &request, protocol::GameReply &answer)
{
    QString error;
    // A bad game id is reported as a conflict, the same as a stale revision.
    if (!isGameId(request.game_id()) || request.input_revision() != revision) {
        answer.set_status(protocol::ServiceResult::CONFLICT);
        answer.set_message("Input profile changed elsewhere");
        return;
    }
    if (!saveProfile(request.game_id(), QByteArray::fromStdString(request.input_profile()), &error)) {
        answer.set_status(protocol::ServiceResult::IO_FAILURE);
        answer.set_message(error.toStdString());
        return;
    }
    // Refreshes the inventory before the new role assignments are recorded.
    loadInventory();
    for (const protocol::InputRoleAssignment &assignment : request.role_assignments())
        assignedRoles.insert(QString::fromStdString(assignment.role()), assignment.device_id());
    // Raised before read so that the answer carries the new revision.
    ++revision;
    // The documents as they now are, as a read after the save would give them.
    read(request.game_id(), answer);
    protocol::GameInputDocument *documents = answer.mutable_input_document();
    documents->set_saved(true);
    documents->set_applied(!behaviour.has("save-not-durable"));
}

// Serves a live input request that arrives inside a game request. It is recorded like a queued one
// but answered at once, with no session check and none of the fault behaviours in answer.
void MockInput::live(const InputRequest &request, protocol::GameReply &answer)
{
    record.inputRequest(request);
    InputReply inner = reply(request, true);
    *answer.mutable_input_reply() = inner;
}

// Reads the pointer mode from control.json in the state folder. The file is parsed again only when
// its stamp changes, and "relative" defaults to true when the key is missing.
void MockInput::loadControl()
{
    const QString path = state + QStringLiteral("/control.json");
    const std::optional<FileStamp> stamp = fileStamp(path);
    if (!stamp) {
        // No file (again): the pointer is a relative one.
        controlStamp = {};
        controlRelative = true;
        return;
    }
    // An unchanged file is not parsed again.
    if (*stamp == controlStamp)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error;
    const QJsonDocument control = QJsonDocument::fromJson(file.read(kMaxDocumentBytes), &error);
    if (error.error != QJsonParseError::NoError || !control.isObject())
        return; // half a file, or none of ours: the state before it holds, and the next change is read
    // The stamp is stored only after a good parse, so a file that failed to parse is tried again
    // on the next call even if it has not changed.
    controlStamp = *stamp;
    controlRelative = control.object().value("relative").toBool(true);
}

// Starts from the monitor read from the inventory, then adds synthetic motion or a pointer preview
// when they apply.
protocol::InputMonitor MockInput::monitor(LiveDevice &device)
{
    protocol::InputMonitor reply = device.monitor;
    if (device.followsControl && controlRelative) {
        // Small and steady: one count right or left in turn, so the totals stay near 0.
        ++motionSequence;
        // The sequence goes up on every call. Odd calls give +1 with a total of 1, even calls give
        // -1 with a total of 0, for both index 0 and index 1.
        const double total = motionSequence % 2 == 0 ? 0.0 : 1.0;
        for (quint32 index = 0; index < 2; ++index) {
            protocol::InputCoordinateSample *sample = reply.add_samples();
            sample->mutable_element()->set_kind(3);
            sample->mutable_element()->set_index(index);
            sample->set_value(motionSequence % 2 == 0 ? -1.0f : 1.0f);
            sample->set_sequence(motionSequence);
            sample->set_total(total);
            sample->set_valid(true);
        }
    }
    // Previews are keyed by device id, as POINTER_PREVIEW stored them.
    const auto preview = previews.constFind(device.device.id());
    if (preview == previews.constEnd())
        return reply;
    // The previewed position replaces whatever the absolute axes 0 and 1 said.
    const auto previewed = [](const protocol::InputValue &value) {
        return value.element().kind() == 4 && value.element().channel() == 0 && value.element().index() <= 1;
    };
    auto *values = reply.mutable_values();
    // Drops the absolute readings for indexes 0 and 1 on channel 0 before appending the preview's
    // x and y.
    values->erase(std::remove_if(values->begin(), values->end(), previewed), values->end());
    for (const auto &[index, position] : {std::pair{0u, preview->x}, std::pair{1u, preview->y}}) {
        protocol::InputValue *value = reply.add_values();
        value->mutable_element()->set_kind(4);
        value->mutable_element()->set_index(index);
        value->set_value(position);
    }
    return reply;
}

// Id 0 never matches a device. The pointer points into devices and stays usable only until
// loadInventory next rebuilds that list.
MockInput::LiveDevice *MockInput::findDevice(quint64 id)
{
    if (id == 0)
        return nullptr;
    for (LiveDevice &device : devices) {
        if (device.device.id() == id)
            return &device;
    }
    return nullptr;
}

// Builds the catalog from the inventory with the mock's own state laid over it: assigned roles,
// and opened ports with their endpoint ids.
protocol::InputCatalog MockInput::catalog()
{
    // Starts from a copy, so fileCatalog keeps the file's values for the next call.
    protocol::InputCatalog catalogue = fileCatalog;
    catalogue.clear_devices();
    for (const LiveDevice &device : std::as_const(devices)) {
        protocol::InputDevice *entry = catalogue.add_devices();
        *entry = device.device;
        // Catalog entries leave out the element lists; DEVICE answers still carry them.
        entry->clear_elements();
    }
    for (protocol::InputRole &role : *catalogue.mutable_roles()) {
        const auto assigned = assignedRoles.constFind(QString::fromStdString(role.id()));
        if (assigned != assignedRoles.constEnd())
            role.set_device_id(*assigned);
    }
    // Assignments to roles the inventory does not list are added as roles with only an id and a
    // device id.
    for (auto it = assignedRoles.constBegin(); it != assignedRoles.constEnd(); ++it) {
        const bool listed = std::any_of(catalogue.roles().begin(), catalogue.roles().end(),
                                        [&](const protocol::InputRole &role) { return role.id() == it.key().toStdString(); });
        if (!listed) {
            protocol::InputRole *role = catalogue.add_roles();
            role->set_id(it.key().toStdString());
            role->set_device_id(it.value());
        }
    }
    // Each opened port is marked open, gets its endpoint id, and is then copied into the endpoint
    // list after the endpoints the file gave.
    for (protocol::MidiPort &port : *catalogue.mutable_midi_ports()) {
        const auto opened = openedPorts.constFind(QString::fromStdString(port.key()));
        if (opened == openedPorts.constEnd())
            continue;
        port.set_open(true);
        port.set_endpoint_id(*opened);
        protocol::MidiPort *endpoint = catalogue.add_midi_endpoints();
        *endpoint = port;
    }
    return catalogue;
}

// Rebuilds the live devices and fileCatalog from the inventory file whenever its stamp changes.
// Opened ports and role assignments are kept across reloads.
void MockInput::loadInventory()
{
    // The control file is refreshed even when there is no inventory file.
    loadControl();
    if (inventoryFile.isEmpty())
        return;
    // Tests swap the file in whole; its node, size and time tell a new version from the old.
    const std::optional<FileStamp> stamp = fileStamp(inventoryFile);
    // A missing file keeps the last inventory that was read.
    if (!stamp || *stamp == inventoryStamp)
        return;
    QFile file(inventoryFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Input that does not parse yields an empty object. Its stamp is still stored, so devices and
    // catalog empty out and stay that way until the file changes.
    const QJsonObject root = QJsonDocument::fromJson(file.read(kMaxInventoryBytes)).object();
    inventoryStamp = *stamp;

    // Everything read from the file is replaced, so a device removed from the file vanishes here
    // too.
    devices.clear();
    fileCatalog.Clear();
    for (const QJsonValue &entry : root.value("devices").toArray()) {
        const QJsonObject object = entry.toObject();
        LiveDevice live;
        protocol::InputDevice &device = live.device;
        device.set_id(unsignedNumber(object.value("id")));
        device.set_backend(object.value("backend").toString().toStdString());
        device.set_key(object.value("key").toString().toStdString());
        device.set_name(object.value("name").toString().toStdString());
        device.set_kind(quint32(object.value("kind").toInt()));
        device.set_reported_type(object.value("reportedType").toString().toStdString());
        device.set_vendor_id(quint32(object.value("vendorId").toInt()));
        device.set_product_id(quint32(object.value("productId").toInt()));
        device.set_pointer_domain(quint32(object.value("pointerDomain").toInt()));
        for (const QJsonValue &element : object.value("elements").toArray())
            readElement(element, *device.add_elements());
        protocol::InputMonitor &monitor = live.monitor;
        monitor.set_device_id(device.id());
        monitor.set_connected(object.value("connected").toBool(true));
        monitor.set_captured(object.value("captured").toBool());
        monitor.set_mode(quint32(object.value("mode").toInt()));
        for (const QJsonValue &value : object.value("values").toArray()) {
            protocol::InputValue *reading = monitor.add_values();
            readElement(value.toObject().value("element"), *reading->mutable_element());
            reading->set_value(float(number(value.toObject().value("value"))));
        }
        for (const QJsonValue &value : object.value("samples").toArray()) {
            const QJsonObject sampleObject = value.toObject();
            protocol::InputCoordinateSample *sample = monitor.add_samples();
            readElement(sampleObject.value("element"), *sample->mutable_element());
            sample->set_value(float(number(sampleObject.value("value"))));
            sample->set_sequence(unsignedNumber(sampleObject.value("sequence")));
            sample->set_total(number(sampleObject.value("total")));
            sample->set_valid(sampleObject.value("valid").toBool(true));
        }
        // Only devices with "control" set get the motion samples from monitor, and only while the
        // pointer mode is relative.
        live.followsControl = object.value("control").toBool();
        // Without a learn entry a poll on this device reports state 1.
        if (object.contains("learn")) {
            const QJsonObject learn = object.value("learn").toObject();
            live.hasLearn = true;
            live.learn.set_state(quint32(learn.value("state").toInt()));
            readElement(learn.value("element"), *live.learn.mutable_element());
            live.learn.set_value(float(number(learn.value("value"))));
        }
        devices.append(live);
    }
    for (const QJsonValue &entry : root.value("roles").toArray()) {
        const QJsonObject object = entry.toObject();
        protocol::InputRole *role = fileCatalog.add_roles();
        role->set_id(object.value("id").toString().toStdString());
        role->set_kind(quint32(object.value("kind").toInt()));
        role->set_flags(quint32(object.value("flags").toInt()));
        role->set_device_id(unsignedNumber(object.value("deviceId")));
    }
    for (const QJsonValue &entry : root.value("midiPorts").toArray())
        readPort(entry.toObject(), *fileCatalog.add_midi_ports());
    for (const QJsonValue &entry : root.value("midiEndpoints").toArray())
        readPort(entry.toObject(), *fileCatalog.add_midi_endpoints());
    for (const QJsonValue &entry : root.value("providers").toArray()) {
        protocol::InputProvider *provider = fileCatalog.add_providers();
        provider->set_name(entry.toObject().value("name").toString().toStdString());
        provider->set_detail(entry.toObject().value("detail").toString().toStdString());
        provider->set_available(entry.toObject().value("available").toBool(true));
    }
    // Displays pass through as compact JSON text in the catalog.
    if (root.contains("displays"))
        fileCatalog.set_displays(QJsonDocument(root.value("displays").toArray()).toJson(QJsonDocument::Compact).toStdString());

    // An opened port shows its MIDI device beside the others.
    for (const protocol::MidiPort &port : fileCatalog.midi_ports()) {
        // Skipped when the port is not opened, has no device id, or its device is already listed.
        if (!openedPorts.contains(QString::fromStdString(port.key())) || port.device_id() == 0 || findDevice(port.device_id()))
            continue;
        LiveDevice midi;
        midi.device.set_id(port.device_id());
        midi.device.set_backend("midi");
        midi.device.set_key(port.key());
        midi.device.set_name(port.name());
        midi.device.set_kind(5);
        // The synthesised device gets one element for each of the 128 note numbers, 0 to 127.
        for (quint32 note = 0; note < 128; ++note) {
            protocol::InputElement *element = midi.device.add_elements();
            element->set_kind(6);
            element->set_index(note);
        }
        midi.monitor.set_device_id(port.device_id());
        midi.monitor.set_connected(true);
        devices.append(midi);
    }
}

} // namespace orvanel::mockcore
