#pragma once

#include "mockbehaviour.h"
#include "mockcarddocuments.h"
#include "mockcards.h"
#include "mockinput.h"
#include "mockscript.h"
#include "mocksettings.h"
#include "mocktools.h"
#include "orvanel_protocol.pb.h"
#include "overlay_surface.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvanel::mockcore {

// The game mode: the mock core playing a game core for a front end that has said hello on its
// game endpoint ("ORVANEL_GAME_ENDPOINT"), or that initialised its service context for a runtime.
// It maps the overlay file it was given and answers every game request with status 0 and a
// snapshot of the game asked for (revision one higher each time; "core scope" set in a session
// that OPEN_CORE opened):
//   START  then the events "starting", and "running" with the window ready at 60 frames a second;
//          while the game runs, a "running" event about every 100 ms whose source frame count
//          rises 60 a second (with controls-after-150-frames, the first at 150 frames or more
//          also asks for the controls action 1); the file "ORVANEL_TEST_OVERLAY_PAUSED" names is
//          made once the overlay file asks for the overlay; with overlay-presenter, once an event
//          has reported more than 60 frames, the game shows its overlay as a core does: it writes
//          the overlay file's header (1024 x 768 at scale 1000, the next generation, the keyboard
//          lent) and raises the open request, again 500 ms after the front end has cleared it,
//          and takes every ready overlay frame (state 2 to 3, then free), about every 100 ms
//   STOP   then the events "stopping" and "stopped" (with stop-hang only the answer: the game goes on)
//   CLOSE  then the process exits with code 0 (not with ignore-close)
//   CATALOG  one installed game per entry of "games" in "installed-games.json" of its work folder
//            ("nativeGameId" is the id; "title" and the other members of an installed game copied;
//            without "inputSupported", input is supported when the package has the game's documents;
//            an entry's "nativeOptions" are the game's own, which OPEN starts the game's scope with)
//   AUDIO    stores the volume and mute in the snapshot's audio (writable, playback open)
//   NATIVE_OPTIONS  merges the request's JSON object into the native options of the session's
//            scope ("@core" after OPEN_CORE, else the game), which the snapshots carry and
//            "mock-state.json" keeps, with the execution backend they come to (mocksettings.h)
//   DISPLAY, OUTPUT, OUTPUTS  the start-up fullscreen flag, the selected audio output, and the
//            output list read again (mocksettings.h)
//   DIAGNOSTICS  the file of "ORVANEL_MOCK_EVIDENCE" as the evidence stream of session 1: from the
//            requested offset at most 65,536 bytes, with the file's size as the total (status 3
//            without the file, or for an offset past its end)
//   INPUT_READ, INPUT_SAVE, INPUT_LIVE  from the input mode's documents, saved profiles and
//            inventory (mockinput.h); a save answers the documents as they now are
//   CREATE_CARD, CARD_*  from the cards it keeps (mockcards.h), or from the card documents of
//            "ORVANEL_MOCK_CARDS" (mockcarddocuments.h); every snapshot lists them
//   PATCHES, READERS, INSERT, EJECT, SD1_VIEW  on the tools state seeded by "ORVANEL_MOCK_TOOLS"
//            (mocktools.h); every snapshot carries it
//   WINDOW   while a game runs (after START, before STOP), then a "running" event with the window
//            ready and the fullscreen flag asked for
// With settings-events, a session that OPEN_CORE opened also sends a "stopped" event every 250 ms
// of its own accord, as a core that reports its idle state while its settings are open, until
// OPEN, CATALOG or CLOSE.
//   CROSSHAIR_ASSET  accepted as it comes (the record keeps every piece)
// Events go under frame id 0 (7 with event-wrong-id) and count their own ids from 1. A script
// step of the operation replaces the reply, the events or both, and says what happens next; a
// step that replaces the events of START also keeps the running game's frame events away.
class MockGame
{
public:
    // Where the answers go: an envelope the server stamps and frames, or a frame as it is.
    struct Output {
        std::function<void(protocol::Envelope &envelope, std::uint64_t id)> send;
        std::function<void(const QByteArray &frame)> writeRaw;
        std::function<void(MockScript::Then then, int exitCode)> then;
    };

    // stateFolder: where "mock-state.json" lives; empty keeps nothing.
    MockGame(const MockBehaviour &behaviour, MockScript &script, Output output, const QString &workFolder,
             MockInput *input, const QString &stateFolder = QString());

    // Maps the overlay file; false when there is none or it does not check out.
    bool mapOverlay(const QString &path);

    void handle(const protocol::GameRequest &request, std::uint64_t id);
    // The games its session's AOT add-on resources name: native execution is available for them.
    void setNativeGames(const QStringList &games) { settings.setNativeGames(games); }

private:
    protocol::GameReply reply(const protocol::GameRequest &request);
    QList<protocol::GameEvent> events(const protocol::GameRequest &request);
    void addCatalog(protocol::GameReply &reply) const;
    QJsonArray catalogGames() const;
    // The native options a game's catalogue entry gives it; empty for a game it does not list.
    QJsonObject catalogOptions(const std::string &game) const;
    void addEvidence(protocol::GameReply &reply, std::uint64_t offset) const;
    // The event of a running game's frame clock.
    void sendFrameEvent();
    // overlay-presenter: the overlay asked for and its frames taken, on the frame clock.
    void presentOverlay(std::uint64_t frames);
    // The idle event of a core-wide settings session (settings-events).
    void sendSettingsEvent();
    std::string cardLabel(const std::string &id) const;

    const MockBehaviour &behaviour;
    MockScript &script;
    Output output;
    QString workFolder;
    MockInput *input;
    harlix::overlay_surface surface;
    std::uint64_t revision = 0;
    std::uint64_t lastEventId = 0;
    bool coreScope = false;
    bool running = false;
    // The game window's state, as every event while it runs reports it.
    bool fullscreen = false;
    protocol::GameAudio audio;
    // The card documents of "ORVANEL_MOCK_CARDS", else the cards it keeps itself.
    std::unique_ptr<MockCardMode> cards;
    MockTools tools;
    MockSettings settings;
    // Held CATALOG answers: their timers die with the game, and `releasing` lets a held request
    // through when its time has come.
    QObject timers;
    bool releasing = false;
    // The running game's frame clock: started by START, stopped by STOP.
    QTimer frameTimer;
    QElapsedTimer frameClock;
    // The idle events of a core-wide settings session: started by OPEN_CORE, stopped by OPEN.
    QTimer settingsEventTimer;
    std::uint64_t controlsRequests = 0;
    // overlay-presenter: whether this run of the game has asked for its overlay, and since when
    // the front end has left the request cleared.
    bool overlayAsked = false;
    QElapsedTimer overlayCleared;
};

} // namespace orvanel::mockcore
