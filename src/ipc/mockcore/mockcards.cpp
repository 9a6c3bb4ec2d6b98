/*
 * Keeps player cards in memory and answers the card requests that the card-mode base hands to
 * create, view, open and change. Each Entry pairs the current Card with the version before its
 * last save or restore. Every reply document is built by document(), so saves, previews, clones,
 * restores and opens all answer in the same shape. Card ids come from a running number that seed()
 * raises past any seeded "card-N", so created cards never reuse a seeded id. The raw-export flag
 * picks the format name and whether a raw image is added.
 */
#include "mockcards.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace orvanel::mockcore {

using protocol::GameRequest;
using protocol::ServiceResult;

namespace {

// One editable field of every card: its control id, its label, and the area and field numbers that
// a document reports for it.
struct FieldSpec {
    const char *id;
    const char *label;
    std::uint32_t area;
    std::uint32_t field;
};

constexpr FieldSpec kFields[] = {
    {"score", "Score", 1, 1},
    {"level", "Level", 1, 2},
    {"credits", "Credits", 2, 1},
};

// Length of the raw image that a document carries when raw export is on.
constexpr int kRawBytes = 256;

} // namespace

MockCards::MockCards(bool rawExport, bool cloneImageOffByOne)
    : rawExport(rawExport)
    , cloneImageOffByOne(cloneImageOffByOne)
{
}

// Linear search by id. It returns a pointer into `cards`, which stays valid only until the next
// append or removal.
MockCards::Entry *MockCards::find(const std::string &id)
{
    for (Entry &entry : cards) {
        if (entry.card.id == id)
            return &entry;
    }
    return nullptr;
}

// The number is raised before use, so the first card is "card-1" and, with no label and no
// contents, it is labelled "Card 1". After seeding "card-7" the next card is "card-8". A clone
// keeps the label it is given, even an empty one. Revision and view start fresh and `previous`
// starts empty.
MockCards::Entry &MockCards::add(const std::string &label, const Card *contents)
{
    Entry entry;
    if (contents)
        entry.card = *contents;
    else
        entry.card.playerName = std::string();
    entry.card.id = "card-" + std::to_string(++lastNumber);
    entry.card.label = label.empty() && !contents ? "Card " + std::to_string(lastNumber) : label;
    entry.card.revision = 1;
    entry.card.view = 0;
    cards.append(std::move(entry));
    return cards.last();
}

void MockCards::create(const GameRequest &request, protocol::GameReply &reply)
{
    // A created card starts with an empty player name and no field values or texts. The requested
    // slot is echoed so that the caller can place the new card.
    const Entry &created = add(std::string(), nullptr);
    reply.set_created_card(created.card.id);
    reply.set_created_slot(request.slot());
}

// Gives the caller the card's view number to read or replace. It is null for an unknown id.
std::uint64_t *MockCards::view(const std::string &id)
{
    Entry *entry = find(id);
    return entry ? &entry->card.view : nullptr;
}

void MockCards::open(const std::string &id, protocol::GameReply &reply)
{
    document(find(id)->card, reply);
}

void MockCards::change(const GameRequest &request, protocol::GameReply &reply)
{
    Entry *entry = find(request.card());
    switch (request.operation()) {
    case GameRequest::CARD_SAVE: {
        // The edits go onto a copy. If any field id is unknown, the stored card is left untouched
        // and only the refusal is answered.
        Card edited = entry->card;
        if (!apply(request, edited, reply))
            return;
        entry->previous = entry->card;
        edited.revision = entry->card.revision + 1;
        edited.view = nextView();
        entry->card = edited;
        document(entry->card, reply);
        break;
    }
    case GameRequest::CARD_PREVIEW: {
        Card edited = entry->card;
        if (apply(request, edited, reply))
            document(edited, reply);
        break;
    }
    case GameRequest::CARD_CLONE: {
        // The source is copied first because add() appends to `cards`, and the append may move the
        // entry that `entry` points into.
        const Card source = entry->card;
        Entry &clone = add(request.card_label(), &source);
        clone.card.view = nextView();
        if (cloneImageOffByOne)
            clone.card.rawOffset = std::uint8_t(clone.card.rawOffset + 1);
        document(clone.card, reply);
        break;
    }
    case GameRequest::CARD_RESTORE:
        if (!entry->previous) {
            refuseCard(reply, ServiceResult::INVALID_STATE, "No previous version");
            break;
        }
        // A swap rather than a copy, so a second restore brings the saved version back, revision
        // included.
        std::swap(entry->card, *entry->previous);
        entry->card.view = nextView();
        document(entry->card, reply);
        break;
    case GameRequest::CARD_DELETE:
        // The reply gets no document. Every entry with the requested id is removed.
        cards.removeIf([&](const Entry &candidate) { return candidate.card.id == request.card(); });
        break;
    default:
        break;
    }
}

// Field edits are checked in order, and the first unknown control id stops everything with
// INVALID_PARAMETER. Edits already made stay only in the caller's copy. A repeated id keeps its
// last value. Label and player name change only when the request carries them. An empty text list
// leaves the texts as they were.
bool MockCards::apply(const GameRequest &request, Card &card, protocol::GameReply &reply) const
{
    for (const protocol::CardFieldEdit &edit : request.field_edits()) {
        const bool known = std::any_of(std::begin(kFields), std::end(kFields),
                                       [&](const FieldSpec &field) { return edit.control_id() == field.id; });
        if (!known) {
            refuseCard(reply, ServiceResult::INVALID_PARAMETER, "Unknown card field");
            return false;
        }
        card.values.insert(edit.control_id(), edit.value());
    }
    if (request.has_card_label())
        card.label = request.card_label();
    if (request.has_player_name())
        card.playerName = request.player_name();
    if (request.card_texts_size() > 0)
        card.texts.assign(request.card_texts().begin(), request.card_texts().end());
    return true;
}

void MockCards::document(const Card &card, protocol::GameReply &reply) const
{
    protocol::CardEditorDocument *document = reply.mutable_card_document();
    document->set_card(card.id);
    document->set_label(card.label);
    document->set_view(card.view);
    document->set_revision(card.revision);
    // Reports a previous version for any card past its first revision.
    document->set_has_previous(card.revision > 1);
    document->set_format(rawExport ? "SLE4442" : "SD3");
    if (card.playerName)
        document->set_player_name(*card.playerName);
    document->set_name_supported(true);
    for (const char *letter : {"A", "B", "C"})
        document->add_name_alphabet(letter);
    for (const std::string &line : card.texts)
        document->add_texts(line);
    // The summary "total" adds the three field values. A field with no stored value counts as 0.
    std::uint64_t total = 0;
    for (const FieldSpec &known : kFields) {
        protocol::CardEditorField *field = document->add_fields();
        field->set_area(known.area);
        field->set_field(known.field);
        field->set_id(known.id);
        field->set_label(known.label);
        field->set_value(card.values.value(known.id, 0));
        field->set_maximum(std::numeric_limits<std::uint64_t>::max());
        field->set_editable(true);
        if (std::string(known.id) == "level") {
            for (const char *choice : {"Easy", "Normal", "Hard"})
                field->add_choices(choice);
            for (const std::uint64_t value : {0, 1, 2})
                field->add_choice_values(value);
        }
        total += field->value();
    }
    protocol::CardEditorField *summary = document->add_summaries();
    summary->set_id("total");
    summary->set_value(total);
    // Byte i is (i*7 + revision) mod 256, so every revision changes the image. For example, byte
    // 40 at revision 1 is 281 & 0xff = 25. A clone with cloneImageOffByOne adds 1 more to byte 0.
    if (rawExport) {
        std::string raw(kRawBytes, '\0');
        for (int i = 0; i < kRawBytes; ++i)
            raw[size_t(i)] = char((i * 7 + card.revision) & 0xff);
        raw[0] = char(raw[0] + card.rawOffset);
        document->set_raw_image(raw);
    }
}

// An id that is already present is ignored. If the seeded id does not start with "card-", or its
// number parses as 0, the counter stays as it is.
void MockCards::seed(const std::string &id, const std::string &label)
{
    if (find(id))
        return;
    Entry entry;
    entry.card.id = id;
    entry.card.label = label;
    entry.card.playerName = std::string();
    cards.append(std::move(entry));
    // New cards go on counting after a seeded "card-N".
    if (id.rfind("card-", 0) == 0)
        lastNumber = std::max(lastNumber, std::atoi(id.c_str() + 5));
}

// Returns an empty string for an unknown id.
std::string MockCards::label(const std::string &id) const
{
    for (const Entry &entry : cards) {
        if (entry.card.id == id)
            return entry.card.label;
    }
    return std::string();
}

// The snapshot lists only each card's id and label, in the order the cards were added.
void MockCards::describe(protocol::GameSnapshot &snapshot) const
{
    snapshot.set_cards_supported(true);
    snapshot.set_card_raw_export_supported(rawExport);
    for (const Entry &entry : cards) {
        protocol::GameCard *card = snapshot.add_cards();
        card->set_id(entry.card.id);
        card->set_label(entry.card.label);
    }
}

} // namespace orvanel::mockcore
