#pragma once

#include "orvanel_protocol.pb.h"

#include <QString>

#include <functional>
#include <string>

namespace orvanel::mockcore {

// What the game tools page reads of a game session beyond the cards themselves: patches, card
// readers, the SD1 view, the audio state and the window placement. The JSON file named by
// "ORVANEL_MOCK_TOOLS" ("--mock-tools=FILE") seeds them under the keys of the front end's
// snapshot map: "patches" (id, name, description, startup, enabled), "patchError", "readers"
// (selected, label, inserted, insertedLabel, present, position), "readersEnabled",
// "readersActive", "cardReplaceLive", "sd1ViewSupported", "sd1View", "displayWritable", "volume",
// "muted", "audioWritable", "output", "playbackOpen", "audioError" and "windowPlacement" (an
// object). Its "cards" (id, label; an entry without an id is skipped) go to the card mode. Every
// snapshot carries them, and these requests change them:
//   PATCHES    enables exactly the ids sent; with the flag patches-fail it refuses with
//              INVALID_STATE and sets the patch error instead
//   READERS    stores the enabled flag and the ids as each reader's selected card (a reader is
//              added for every id beyond the seeded ones; an id of no card selects nothing)
//   INSERT     the reader of the slot holds the card, present, labelled as the card, position 4
//   EJECT      the reader of the slot is empty, position 2
//   SD1_VIEW   stores the view
class MockTools
{
public:
    // The label of a card by id, from the card mode; empty when there is no such card.
    using CardLabel = std::function<std::string(const std::string &id)>;

    // Reads the seed file; without one (empty path, unreadable, not an object) nothing is seeded.
    // With a state folder the enabled patches ("patches", their ids), the readers' selected cards
    // ("readers": selected, label; "readersGame": the game they belong to) and the SD1 view
    // ("sd1View") are kept in its "mock-state.json" and come back with the next core.
    MockTools(const QString &seedFile, bool patchesFail, const QString &stateFolder = QString());

    // The seeded cards, as (id, label) pairs, for the card mode.
    const std::vector<std::pair<std::string, std::string>> &seededCards() const { return cards; }
    // Applies the seeded audio fields over the session's defaults.
    void seedAudio(protocol::GameAudio &audio) const;

    // True when the operation is one of the above; then the reply carries its outcome.
    bool handle(const protocol::GameRequest &request, protocol::GameReply &reply, const CardLabel &label);
    // The readers hold the cards of the game they were used with: opening another game leaves them
    // empty, as a different cabinet's cards do not belong in them.
    void enterGame(const std::string &game);
    // A card created for a reader is that reader's selected card, as a core's own creation leaves it.
    void selectCreated(std::uint32_t slot, const std::string &card, const std::string &label);
    // A deleted card leaves the readers that had it selected.
    void forget(const std::string &card);
    void describe(protocol::GameSnapshot &snapshot) const;

private:
    void seedFrom(const QString &seedFile);
    void keep() const;

    bool patchesFail = false;
    QString stateFile;
    protocol::GameSnapshot state; // only the fields listed above are used
    protocol::GameAudio seededAudio;
    std::vector<std::string> seededAudioFields;
    std::vector<std::pair<std::string, std::string>> cards;
    std::string readersGame; // the game the readers' selections belong to; empty before any game
};

} // namespace orvanel::mockcore
