/*
 * Plays a game core: handle() takes each game request, lets a script step override the reply or
 * events, and then sends them through the Output callbacks. reply() moves the session's state
 * forward in a fixed order (scope, settings timer, audio, settings, tools, cards, snapshot) and
 * builds the answer. events() produces the runtime events for START, STOP and WINDOW. Two timers
 * send events on their own: the frame timer while a game runs, and the settings timer in a
 * core-wide session. All events share one id counter. The card mode, tools and settings are
 * separate objects whose state every snapshot reports.
 */
#include "mockgame.h"

#include "mockcapabilities.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace orvanel::mockcore {

using protocol::GameRequest;

namespace {

// read() stops at this size, so a longer file is cut short, stops parsing as JSON, and yields no
// games.
constexpr qint64 kMaxCatalogBytes = 8 * 1024 * 1024;
// An evidence file larger than this is refused as a whole.
constexpr qint64 kMaxEvidenceBytes = 16 * 1024 * 1024;
// Size of one evidence chunk. A 150,000-byte file is read at offsets 0, 65536 and 131072, giving
// 65536, 65536 and 18464 bytes.
constexpr qint64 kEvidenceChunkBytes = 65536;
constexpr std::uint64_t kEvidenceSession = 1;
// Frame id that events are sent under when "event-wrong-id" is set; otherwise they go under 0.
constexpr std::uint64_t kWrongEventId = 7;
constexpr int kFrameEventMs = 100;
constexpr int kSettingsEventMs = 250;
// Source frames are derived from elapsed time: 2500 ms gives 2500 * 60 / 1000 = 150 frames, the
// controls threshold.
constexpr std::uint64_t kFramesPerSecond = 60;
constexpr std::uint64_t kControlsAfterFrames = 150;
// overlay-presenter: the overlay it asks for, and how long it waits to ask again once the front
// end has ended one.
constexpr std::uint32_t kOverlayWidth = 1024;
constexpr std::uint32_t kOverlayHeight = 768;
constexpr std::uint32_t kOverlayScaleMilli = 1000;
constexpr qint64 kOverlayReopenMs = 500;

// A missing member or one that is not a string gives an empty string.
std::string text(const QJsonObject &game, const char *key)
{
    return game.value(QLatin1String(key)).toString().toStdString();
}

// A member that is an object, as the compact JSON text the protocol carries; empty otherwise.
std::string metadata(const QJsonObject &game, const char *key)
{
    const QJsonValue value = game.value(QLatin1String(key));
    return value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString() : std::string();
}

} // namespace

// Audio starts at volume 100, writable and open, and the tools may then change it. Raw export is
// on only when the capability level is exactly 1. The timer slots use `timers` as their context,
// so their connections end with this object.
MockGame::MockGame(const MockBehaviour &behaviour, MockScript &script, Output output, const QString &workFolder,
                   MockInput *input, const QString &stateFolder)
    : behaviour(behaviour)
    , script(script)
    , output(std::move(output))
    , workFolder(workFolder)
    , input(input)
    , tools(behaviour.toolsFile, behaviour.has("patches-fail"), stateFolder)
    , settings(behaviour, stateFolder)
{
    audio.set_volume(100);
    audio.set_writable(true);
    audio.set_playback_open(true);
    tools.seedAudio(audio);
    const bool rawExport = mockCapabilities(behaviour).value(QStringLiteral("cards.raw-export")) == 1;
    if (!behaviour.cardsFile.isEmpty()) {
        cards = std::make_unique<MockCardDocuments>(behaviour.cardsFile, stateFolder, rawExport);
    } else {
        // Cards that the tools state names are seeded into the kept cards before the first request
        // arrives.
        auto kept = std::make_unique<MockCards>(rawExport, behaviour.has("clone-image-off-by-one"));
        for (const auto &[id, label] : tools.seededCards())
            kept->seed(id, label);
        cards = std::move(kept);
    }
    frameTimer.setInterval(kFrameEventMs);
    QObject::connect(&frameTimer, &QTimer::timeout, &timers, [this] { sendFrameEvent(); });
    settingsEventTimer.setInterval(kSettingsEventMs);
    QObject::connect(&settingsEventTimer, &QTimer::timeout, &timers, [this] { sendSettingsEvent(); });
}

// Each idle event takes the next id from the counter shared with frame and request events, so ids
// keep rising across all of them.
void MockGame::sendSettingsEvent()
{
    protocol::Envelope envelope;
    protocol::GameEvent *event = envelope.mutable_game_event();
    event->set_native_session(++lastEventId);
    event->set_state(protocol::RUNTIME_STATE_STOPPED);
    output.send(envelope, behaviour.has("event-wrong-id") ? kWrongEventId : 0);
}

void MockGame::sendFrameEvent()
{
    protocol::Envelope envelope;
    protocol::GameEvent *event = envelope.mutable_game_event();
    event->set_native_session(++lastEventId);
    event->set_state(protocol::RUNTIME_STATE_RUNNING);
    event->set_window_ready(true);
    event->set_fullscreen(fullscreen);
    event->set_fps(60.0);
    // Frames count from the moment START restarted the clock.
    const std::uint64_t frames = std::uint64_t(frameClock.elapsed()) * kFramesPerSecond / 1000;
    event->set_source_frames(frames);
    // controlsRequests is reset only by START and is raised here, so this asks at most once per
    // START, with request id 1.
    if (frames >= kControlsAfterFrames && controlsRequests == 0 && behaviour.has("controls-after-150-frames")) {
        event->set_controls_request(++controlsRequests);
        event->set_controls_action(1);
    }
    output.send(envelope, behaviour.has("event-wrong-id") ? kWrongEventId : 0);
    if (behaviour.has("overlay-presenter"))
        presentOverlay(frames);
    // The marker is created once, as an empty file, while the overlay file's request flag is 1. An
    // existing marker is left alone.
    if (!behaviour.pausedMarker.isEmpty() && surface.is_open()
        && surface.load(harlix::overlay_header::overlay_requested) == 1) {
        QFile marker(behaviour.pausedMarker);
        if (!marker.exists())
            marker.open(QIODevice::WriteOnly);
    }
}

// Nothing happens until more than 60 frames have been reported, for example from 1017 ms after
// START.
void MockGame::presentOverlay(std::uint64_t frames)
{
    namespace header = harlix::overlay_header;
    // The front end has been told of a game past its first second before the overlay shows.
    if (!surface.is_open() || frames <= kFramesPerSecond)
        return;
    // Any of the two overlay slots that can be taken is released straight away, so the front end's
    // frames are consumed without being read.
    for (int index = 0; index < 2; ++index) {
        const std::size_t slot = harlix::overlay_layout::overlay_slot(index);
        if (surface.take_slot(slot))
            surface.release_slot(slot);
    }
    // While the request is still raised, the clearing clock is reset, so the 500 ms wait counts
    // only from when the front end has cleared it.
    if (surface.load(header::overlay_requested) != 0) {
        overlayCleared.invalidate();
        return;
    }
    // After a first ask, the first tick that sees the request cleared starts the clock and
    // returns. The ask repeats on the first tick at least 500 ms later.
    if (overlayAsked) {
        if (!overlayCleared.isValid())
            overlayCleared.start();
        if (overlayCleared.elapsed() < kOverlayReopenMs)
            return;
    }
    surface.store(header::surface_width, kOverlayWidth);
    surface.store(header::surface_height, kOverlayHeight);
    surface.store(header::scale_milli, kOverlayScaleMilli);
    // Every ask raises the generation by one.
    surface.store(header::overlay_generation, surface.load(header::overlay_generation) + 1);
    // The game window has the keyboard, which it lends its overlay.
    surface.store(header::input_focus, 1);
    surface.store(header::overlay_requested, 1);
    overlayAsked = true;
    overlayCleared.invalidate();
}

std::string MockGame::cardLabel(const std::string &id) const
{
    return cards->label(id);
}

// An empty path gives false without trying to open anything.
bool MockGame::mapOverlay(const QString &path)
{
    return !path.isEmpty() && surface.open(path.toStdString(), false);
}

void MockGame::handle(const GameRequest &request, std::uint64_t id)
{
    // A core validating a large catalogue answers late: the job delay holds the answer, so that
    // the front end's waiting for catalogues can be seen.
    if (request.operation() == GameRequest::CATALOG && behaviour.jobDelayMs > 0 && !releasing) {
        QTimer::singleShot(behaviour.jobDelayMs, &timers, [this, request, id] {
            releasing = true;
            handle(request, id);
            releasing = false;
        });
        return;
    }
    const QString operation = QString::fromStdString(GameRequest::Operation_Name(request.operation()));
    // A silent refusal comes before nextStep, so it takes no script step and changes no session
    // state.
    if (behaviour.refusesSilently(operation)) {
        // Refused before anything of it is carried out: no snapshot, no event, not a word why.
        protocol::Envelope envelope;
        envelope.mutable_game_reply()->set_operation(request.operation());
        envelope.mutable_game_reply()->set_status(protocol::ServiceResult::INVALID_STATE);
        output.send(envelope, id);
        return;
    }
    const std::optional<MockScript::Step> step = script.nextStep(operation, id);
    // The answer is built in any case: the session's state moves on even when a script speaks.
    protocol::GameReply answer = reply(request);
    const QList<protocol::GameEvent> ownEvents = events(request);

    // A step's raw frames go out before its reply. A step with neither ownReply nor a reply of its
    // own sends no reply at all.
    if (step) {
        for (const QByteArray &frame : step->frames)
            output.writeRaw(frame);
    }
    if (!step || step->ownReply) {
        protocol::Envelope envelope;
        *envelope.mutable_game_reply() = answer;
        output.send(envelope, id);
    } else if (step->reply) {
        output.writeRaw(*step->reply);
    }
    // Events keep the same order: the game's own events, or the step's frames in their place.
    if (!step || step->ownEvents) {
        for (const protocol::GameEvent &event : ownEvents) {
            protocol::Envelope envelope;
            *envelope.mutable_game_event() = event;
            output.send(envelope, behaviour.has("event-wrong-id") ? kWrongEventId : 0);
        }
    } else {
        for (const QByteArray &frame : step->events)
            output.writeRaw(frame);
        // Events a script gives for START are all the game says: a game refused or crashed by
        // the script must not go on reporting itself running.
        if (request.operation() == GameRequest::START) {
            running = false;
            frameTimer.stop();
        }
    }

    // A step's follow-up takes precedence. Without one, CLOSE ends the process with code 0 unless
    // "ignore-close" is set.
    if (step && step->then != MockScript::Then::Nothing)
        output.then(step->then, step->exitCode);
    else if (request.operation() == GameRequest::CLOSE && !behaviour.has("ignore-close"))
        output.then(MockScript::Then::Exit, 0);
}

// The scope is entered before settings.handle(), so a request in the same session already acts on
// the new scope. OPEN seeds a game's scope with its catalogue entry's options.
protocol::GameReply MockGame::reply(const GameRequest &request)
{
    if (request.operation() == GameRequest::OPEN_CORE) {
        coreScope = true;
        settings.enter(QStringLiteral("@core"), true);
    } else if (request.operation() == GameRequest::OPEN) {
        coreScope = false;
        settings.enter(QString::fromStdString(request.game_id()), false, catalogOptions(request.game_id()));
        tools.enterGame(request.game_id());
    }
    // With settings-events the core-wide settings session reports the idle core on its own, until
    // a game's session or the end.
    if (behaviour.has("settings-events")) {
        // The idle timer runs only in a core-wide scope. OPEN clears the scope and stops it, as do
        // CLOSE and CATALOG.
        if (coreScope && request.operation() != GameRequest::CLOSE && request.operation() != GameRequest::CATALOG) {
            if (!settingsEventTimer.isActive())
                settingsEventTimer.start();
        } else {
            settingsEventTimer.stop();
        }
    }
    if (request.operation() == GameRequest::AUDIO) {
        audio.set_volume(request.volume());
        audio.set_muted(request.muted());
    }
    settings.handle(request);

    protocol::GameReply answer;
    answer.set_operation(request.operation());
    answer.set_status(protocol::ServiceResult::OK);
    // The tools look up card labels through the card mode as it stands before this request's card
    // change.
    tools.handle(request, answer, [this](const std::string &id) { return cardLabel(id); });
    protocol::GameSnapshot *snapshot = answer.mutable_snapshot();
    snapshot->set_game_id(request.game_id());
    // Every reply takes the next revision, even a DIAGNOSTICS one whose snapshot is then dropped.
    snapshot->set_revision(++revision);
    snapshot->set_core_scope(coreScope);
    *snapshot->mutable_audio() = audio;
    if (request.operation() == GameRequest::CATALOG)
        addCatalog(answer);
    // When cards->handle returns true for a CARD_DELETE that came back OK, the tools drop the
    // deleted card too.
    if (cards->handle(request, answer) && request.operation() == GameRequest::CARD_DELETE
        && answer.status() == protocol::ServiceResult::OK)
        tools.forget(request.card());
    // A core without card readers reports no cards at all.
    if (!behaviour.has("no-cards"))
        cards->describe(*snapshot);
    // A newly created card is put into the slot the request named, under its new label.
    if (!answer.created_card().empty())
        tools.selectCreated(answer.created_slot(), answer.created_card(), cardLabel(answer.created_card()));
    tools.describe(*snapshot);
    settings.describe(*snapshot);
    if (request.operation() == GameRequest::DIAGNOSTICS) {
        answer.clear_snapshot(); // evidence comes without the game's settings
        addEvidence(answer, request.diagnostic_offset());
    } else if (input && request.operation() == GameRequest::INPUT_READ)
        input->read(request.game_id(), answer);
    else if (input && request.operation() == GameRequest::INPUT_SAVE)
        input->save(request, answer);
    else if (input && request.operation() == GameRequest::INPUT_LIVE)
        input->live(request.input_request(), answer);
    return answer;
}

// Refused with INVALID_STATE when there is no file, it cannot be opened, it is too large, the
// offset lies past its end, or the seek fails. An offset equal to the size gives an empty chunk.
void MockGame::addEvidence(protocol::GameReply &answer, std::uint64_t offset) const
{
    QFile file(behaviour.evidenceFile);
    if (behaviour.evidenceFile.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxEvidenceBytes
        || offset > std::uint64_t(file.size()) || !file.seek(qint64(offset))) {
        answer.set_status(protocol::ServiceResult::INVALID_STATE);
        answer.set_message("Mock core has no evidence there");
        return;
    }
    protocol::GameDiagnostic *diagnostic = answer.mutable_diagnostic();
    diagnostic->set_native_session(kEvidenceSession);
    diagnostic->set_phase("runtime");
    diagnostic->set_code("mock-failure");
    diagnostic->set_summary("The mock core failed as asked.");
    diagnostic->set_program("orvanel_mock_core");
    diagnostic->set_log_bytes(std::uint64_t(file.size()));
    diagnostic->set_log_offset(offset);
    diagnostic->set_log_chunk(file.read(kEvidenceChunkBytes).toStdString());
    diagnostic->set_log_created(true);
}

// Each event takes the next shared id. START resets the frame clock, the controls request and the
// overlay state and starts the frame timer. With "stop-hang", STOP gives no events and the timer
// keeps running. WINDOW gives an event only while a game runs.
QList<protocol::GameEvent> MockGame::events(const GameRequest &request)
{
    QList<protocol::GameEvent> list;
    const auto next = [&](protocol::RuntimeState state) -> protocol::GameEvent & {
        protocol::GameEvent &event = list.emplace_back();
        event.set_native_session(++lastEventId);
        event.set_state(state);
        return event;
    };
    if (request.operation() == GameRequest::START) {
        running = true;
        fullscreen = false;
        next(protocol::RUNTIME_STATE_STARTING);
        protocol::GameEvent &running = next(protocol::RUNTIME_STATE_RUNNING);
        running.set_window_ready(true);
        running.set_fps(60.0);
        frameClock.start();
        controlsRequests = 0;
        overlayAsked = false;
        frameTimer.start();
    } else if (request.operation() == GameRequest::STOP && !behaviour.has("stop-hang")) {
        running = false;
        frameTimer.stop();
        next(protocol::RUNTIME_STATE_STOPPING);
        next(protocol::RUNTIME_STATE_STOPPED);
    } else if (request.operation() == GameRequest::WINDOW && running) {
        protocol::GameEvent &window = next(protocol::RUNTIME_STATE_RUNNING);
        window.set_window_ready(true);
        fullscreen = request.fullscreen();
        window.set_fullscreen(fullscreen);
        window.set_fps(60.0);
    }
    return list;
}

// Yields an empty array with no work folder, no readable file, or no "games" array.
QJsonArray MockGame::catalogGames() const
{
    QFile file(QDir(workFolder).filePath(QStringLiteral("installed-games.json")));
    if (workFolder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.read(kMaxCatalogBytes)).object().value(QLatin1String("games")).toArray();
}

// The file is read again on each call, and the first entry with a matching id wins.
QJsonObject MockGame::catalogOptions(const std::string &game) const
{
    for (const QJsonValue entry : catalogGames()) {
        if (text(entry.toObject(), "nativeGameId") == game)
            return entry.toObject().value(QLatin1String("nativeOptions")).toObject();
    }
    return {};
}

void MockGame::addCatalog(protocol::GameReply &answer) const
{
    for (const QJsonValue entry : catalogGames()) {
        const QJsonObject game = entry.toObject();
        protocol::InstalledGame *installed = answer.add_games();
        installed->set_id(text(game, "nativeGameId"));
        installed->set_title(text(game, "title"));
        installed->set_error(text(game, "error"));
        installed->set_region(text(game, "region"));
        installed->set_version(text(game, "version"));
        installed->set_compatibility(text(game, "compatibility"));
        installed->set_description(text(game, "description"));
        // The front end's list of installed packages says nothing of input: a game supports it
        // when the core's package holds its input documents.
        const QJsonValue declared = game.value(QLatin1String("inputSupported"));
        // An explicit boolean "inputSupported" decides. Otherwise input is supported only with an
        // input mode that holds the game's documents. The other flags default to false when they
        // are missing.
        installed->set_input_supported(declared.isBool() ? declared.toBool() : input && input->hasDocuments(installed->id()));
        installed->set_cards_supported(game.value(QLatin1String("cardsSupported")).toBool());
        installed->set_patches_supported(game.value(QLatin1String("patchesSupported")).toBool());
        installed->set_native_settings_supported(game.value(QLatin1String("nativeSettingsSupported")).toBool());
        installed->set_offline_display_supported(game.value(QLatin1String("offlineDisplaySupported")).toBool());
        installed->set_browser_metadata(metadata(game, "browser"));
        installed->set_gallery_metadata(metadata(game, "gallery"));
    }
}

} // namespace orvanel::mockcore
