#pragma once

#include "mockcardmode.h"
#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::mockcore {

// The card mode of the game mode: the mock core keeps player cards in memory for as long as it
// runs and answers the card requests. It starts without cards; every snapshot lists them.
//   CREATE_CARD   a new card "card-N" labelled "Card N", named in the reply with the slot echoed
//   CARD_OPEN     the card's document under a new view (views count from 1 across all cards)
//   CARD_SAVE     applies the label, player name, field edits (by control id) and texts the request
//                 carries, keeps the previous version and answers the new document
//   CARD_PREVIEW  the same edits on a copy, answered without keeping them
//   CARD_CLONE    a new card with the requested label and the open card's contents, its document
//   CARD_RESTORE  brings the previous version back
//   CARD_DELETE   removes the card; the reply carries no document
// A document has the fields "score" (area 1, field 1), "level" (area 1, field 2, with three
// choices) and "credits" (area 2, field 1), the summary "total", a player name that is present
// (empty at first) and, with raw export on ("cards.raw-export" declared), the format "SLE4442"
// and a 256-byte raw image that changes with every revision; otherwise the format "SD3".
// Unknown cards and stale views are refused as in every card mode (mockcardmode.h).
class MockCards : public MockCardMode
{
public:
    // With `cloneImageOffByOne` a clone's raw image differs from its source's in its first byte.
    explicit MockCards(bool rawExport, bool cloneImageOffByOne = false);

    void describe(protocol::GameSnapshot &snapshot) const override;
    std::string label(const std::string &id) const override;
    // Adds a card with the given id and label, as a core that has kept it from earlier runs.
    void seed(const std::string &id, const std::string &label);

protected:
    void create(const protocol::GameRequest &request, protocol::GameReply &reply) override;
    std::uint64_t *view(const std::string &id) override;
    void open(const std::string &id, protocol::GameReply &reply) override;
    void change(const protocol::GameRequest &request, protocol::GameReply &reply) override;

private:
    struct Card {
        std::string id;
        std::string label;
        std::optional<std::string> playerName;
        QMap<std::string, std::uint64_t> values;
        std::vector<std::string> texts;
        std::uint64_t revision = 1;
        std::uint64_t view = 0;
        std::uint8_t rawOffset = 0;
    };
    struct Entry {
        Card card;
        std::optional<Card> previous;
    };

    Entry *find(const std::string &id);
    bool apply(const protocol::GameRequest &request, Card &card, protocol::GameReply &reply) const;
    void document(const Card &card, protocol::GameReply &reply) const;
    Entry &add(const std::string &label, const Card *contents);

    bool rawExport = false;
    bool cloneImageOffByOne = false;
    QList<Entry> cards;
    int lastNumber = 0;
};

} // namespace orvanel::mockcore
