#pragma once

#include "mockcardmode.h"
#include "orvanel_protocol.pb.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace orvanel::mockcore {

// The card mode over card documents, chosen by "ORVANEL_MOCK_CARDS" ("--mock-cards=FILE"): a JSON
// object of card documents keyed by card id, each in the record shape the front end's client
// gives the card editor (numbers as decimal text or JSON numbers; "fields" with id, label,
// group, section, help, format, value, minimum, maximum, step, emptyValue, editable, toggle,
// choices, choiceValues, area, field), with optional "previewOverrides" (field id to value) and
// "previewSummaries" (summary id to value) that only previews apply. Its cards replace the
// card list of "ORVANEL_MOCK_TOOLS". The cards are kept in "mock-state.json" of the state folder
// (member "cards": id, document, previous, and "image", the raw image in Base64), which wins over
// the file once written:
//   CARD_OPEN     the card's document under a new view (views count from 1 across all cards)
//   CARD_PREVIEW  replays the field edits in order on the saved card, then applies the overrides
//                 and summaries; stores nothing
//   CARD_SAVE     replays the edits, applies the label, the player name (as glyph indices of the
//                 name alphabet, ending in 255) and the texts, keeps the previous version, stores
//   CARD_CLONE    a new card "<id>-<n>" with the asked label and the card's contents
//   CARD_RESTORE  brings the previous version back (the current one becomes the previous)
//   CARD_DELETE   removes the card
//   CREATE_CARD   a new card "card-<n>": the document of the game's entry in the file's
//                 "templates" (keyed by game id), or one without fields
// After a replay the card applies its format's rules: on the rhythm cards ("PM1+", "PM2",
// "PM2008", "RF5") victories never exceed battles; on a "PM1+" card a full experience bar
// ("experience_percent" 100) below the level's maximum is the next level at 0 %; on a "PM2" card
// "hidden_tiers" and "speed_tiers" count the "hidden_parts." and "speed_parts." fields at 7.
// A racing card ("SD1", "SD2", "SD3") applies its rules edit by edit: a level edit resets the
// experience, experience rolls over into levels (100 a level on SD1 and SD2, four times the level
// on SD3), an equipped rim stays owned, an SD3 partner change restarts the partner at level 1, its
// experience sets the partner's level, and one SD3 body part at a time has grade 3. Every card keeps
// its "duration-ms" fields to their step.
// An edit of an unknown field, or of a value above its maximum, fails with "Invalid card field";
// a name with a glyph outside the alphabet with "Invalid player name". With raw export declared
// ("cards.raw-export"), every document but an SD3 card's carries a 256-byte image derived from the
// stored values.
class MockCardDocuments : public MockCardMode
{
public:
    MockCardDocuments(const QString &seedFile, const QString &stateFolder, bool rawExport);

    void describe(protocol::GameSnapshot &snapshot) const override;
    std::string label(const std::string &id) const override;

protected:
    void create(const protocol::GameRequest &request, protocol::GameReply &reply) override;
    std::uint64_t *view(const std::string &id) override;
    void open(const std::string &id, protocol::GameReply &reply) override;
    void change(const protocol::GameRequest &request, protocol::GameReply &reply) override;

private:
    struct Card {
        QString id;
        QJsonObject document;
        std::optional<QJsonObject> previous;
        std::uint64_t view = 0;
    };

    Card *find(const QString &id);
    bool replay(const protocol::GameRequest &request, QJsonObject &document, protocol::GameReply &reply) const;
    bool applyName(const std::string &name, QJsonObject &document, protocol::GameReply &reply) const;
    void answer(const Card &card, const QJsonObject &document, protocol::GameReply &reply) const;
    void store() const;

    QString stateFile;
    bool rawExport = false;
    QList<Card> cards;
    QJsonObject templates; // the document a created card starts from, by game id
    int lastNumber = 0;
};

} // namespace orvanel::mockcore
