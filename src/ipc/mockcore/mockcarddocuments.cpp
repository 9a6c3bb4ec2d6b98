/*
 * Keeps card documents as JSON objects, seeded from a file or restored from the state file, and
 * answers the card requests that MockCardMode::handle routes here. Create, save, clone, restore
 * and delete change the in-memory list and then call store, which rewrites the whole list to the
 * state file. Preview and save both run replay on a copy of the document: each field edit is
 * written and followed by the racing and level rules, then the duration steps and format rules run
 * once. answer turns any document, saved or preview, into the reply's editor document.
 */
#include "mockcarddocuments.h"

#include "mockstate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>
#include <string_view>

namespace orvanel::mockcore {

using protocol::GameRequest;
using protocol::ServiceResult;

namespace {

// Size of the raw image; field bytes wrap around modulo this.
constexpr int kRawBytes = 256;
// Only this much of the seed is read; a longer file yields cut-off JSON, which fromJson rejects,
// leaving no templates and no seeded cards.
constexpr qint64 kMaxSeedBytes = 64 * 1024 * 1024;
// Pads the name slots after the last glyph index.
constexpr quint32 kNameEnd = 255;

// A number of a record: decimal text or a JSON number; 0 for anything else, the largest
// unsigned 64-bit value for more.
std::uint64_t number(const QJsonValue &value)
{
    // A JSON number at or below zero gives 0; a positive one is cut toward zero, so 3.7 gives 3.
    if (value.isDouble())
        return value.toDouble() <= 0 ? 0 : std::uint64_t(value.toDouble());
    bool ok = false;
    const QString text = value.toString().trimmed();
    // Trimmed decimal text such as " 42 " parses to 42; "-1" and "abc" fail here.
    const qulonglong parsed = text.toULongLong(&ok);
    if (ok)
        return parsed;
    // All-digit text that failed to parse must be too large, so "99999999999999999999" gives the
    // maximum; anything else that failed gives 0.
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    return digits ? std::numeric_limits<std::uint64_t>::max() : 0;
}

// Values are written back as decimal text, so the full 64-bit range survives where a JSON double
// would lose precision.
QString decimal(std::uint64_t value)
{
    return QString::number(value);
}

// Any value that is not a string gives an empty string.
std::string utf8(const QJsonValue &value)
{
    return value.toString().toStdString();
}

// Missing keys become 0, empty text or false; area and field are cut to 32 bits.
void fillField(const QJsonObject &record, protocol::CardEditorField &field)
{
    field.set_area(quint32(number(record.value(QLatin1String("area")))));
    field.set_field(quint32(number(record.value(QLatin1String("field")))));
    field.set_id(utf8(record.value(QLatin1String("id"))));
    field.set_label(utf8(record.value(QLatin1String("label"))));
    field.set_group(utf8(record.value(QLatin1String("group"))));
    field.set_section(utf8(record.value(QLatin1String("section"))));
    field.set_help(utf8(record.value(QLatin1String("help"))));
    field.set_format(utf8(record.value(QLatin1String("format"))));
    field.set_value(number(record.value(QLatin1String("value"))));
    field.set_minimum(number(record.value(QLatin1String("minimum"))));
    field.set_maximum(number(record.value(QLatin1String("maximum"))));
    field.set_step(number(record.value(QLatin1String("step"))));
    field.set_empty_value(number(record.value(QLatin1String("emptyValue"))));
    field.set_editable(record.value(QLatin1String("editable")).toBool());
    field.set_toggle(record.value(QLatin1String("toggle")).toBool());
    // Choices and their values are copied as two independent lists; nothing matches their lengths.
    for (const QJsonValue choice : record.value(QLatin1String("choices")).toArray())
        field.add_choices(utf8(choice));
    for (const QJsonValue choice : record.value(QLatin1String("choiceValues")).toArray())
        field.add_choice_values(number(choice));
}

// The raw image: the stored values folded into 256 bytes, so that any saved change shows in it.
std::string rawImage(const QJsonObject &document)
{
    // Field k XORs its eight little-endian value bytes into offsets 8k to 8k+7, so a field at
    // index 0 with value 0x0102 flips raw[0] by 0x02 and raw[1] by 0x01.
    std::string raw(kRawBytes, '\0');
    const QJsonArray fields = document.value(QLatin1String("fields")).toArray();
    for (qsizetype k = 0; k < fields.size(); ++k) {
        const std::uint64_t value = number(fields.at(k).toObject().value(QLatin1String("value")));
        for (int b = 0; b < 8; ++b) {
            // The k/32 term shifts each new round of 32 fields by one byte: field 32 lands at 257
            // % 256 = 1 instead of 0.
            const size_t at = size_t((k * 8 + b + k / 32) % kRawBytes);
            raw[at] = char(quint8(raw[at]) ^ quint8(value >> (8 * b)));
        }
    }
    return raw;
}

// Searches from the end, so the last field with a repeated id wins, the same one replay edits; -1
// when the id is absent.
qsizetype fieldIndex(const QJsonArray &fields, const QString &id)
{
    for (qsizetype i = fields.size() - 1; i >= 0; --i) {
        if (fields.at(i).toObject().value(QLatin1String("id")).toString() == id)
            return i;
    }
    return -1;
}

// An index of -1 reads as 0, so the rules treat absent fields, and absent members such as
// "maximum", as 0.
std::uint64_t fieldNumber(const QJsonArray &fields, qsizetype at, const char *key = "value")
{
    return at < 0 ? 0 : number(fields.at(at).toObject().value(QLatin1String(key)));
}

// Does nothing for -1, so callers can pass an unchecked fieldIndex result. The field is copied,
// changed and written back because at() returns a copy.
void setFieldNumber(QJsonArray &fields, qsizetype at, std::uint64_t value)
{
    if (at < 0)
        return;
    QJsonObject field = fields.at(at).toObject();
    field.insert(QStringLiteral("value"), decimal(value));
    fields[at] = field;
}

// What the card itself makes of the values a replay left, per format: a rhythm card never counts
// more victories than battles, and a full experience bar below the top level is the next level at
// 0 % (on an RF5 card once the level has 20 plays).
void applyFormatRules(const QString &format, QJsonArray &fields)
{
    // Only these four formats get any of the rules below.
    static const QStringList rhythm{QStringLiteral("PM1+"), QStringLiteral("PM2"), QStringLiteral("PM2008"), QStringLiteral("RF5")};
    if (!rhythm.contains(format))
        return;
    const qsizetype battles = fieldIndex(fields, QStringLiteral("battles"));
    const qsizetype victories = fieldIndex(fields, QStringLiteral("victories"));
    // Victories are clamped to battles, so 5 battles with 7 victories gives 7 → 5.
    if (battles >= 0 && victories >= 0 && fieldNumber(fields, victories) > fieldNumber(fields, battles))
        setFieldNumber(fields, victories, fieldNumber(fields, battles));
    // A PM2 tier counts the parts of its kind with all three fragments (the value 7).
    if (format == u"PM2") {
        // For each pair, counts the fields whose id has the prefix and whose value is exactly 7,
        // and writes the count to the tier field, overriding any edit of it. Example:
        // hidden_parts.1 = 7 and hidden_parts.2 = 3 give hidden_tiers = 1.
        for (const auto &[tiers, prefix] : {std::pair{"hidden_tiers", "hidden_parts."}, std::pair{"speed_tiers", "speed_parts."}}) {
            std::uint64_t complete = 0;
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (fields.at(i).toObject().value(QLatin1String("id")).toString().startsWith(QLatin1String(prefix))
                    && fieldNumber(fields, i) == 7)
                    ++complete;
            }
            setFieldNumber(fields, fieldIndex(fields, QLatin1String(tiers)), complete);
        }
    }
    // The level rules need both fields; a card lacking either stops here.
    const qsizetype level = fieldIndex(fields, QStringLiteral("level"));
    const qsizetype experience = fieldIndex(fields, QStringLiteral("experience_percent"));
    if (level < 0 || experience < 0)
        return;
    // A level with no maximum compares against 0, so it always counts as the top.
    const bool top = fieldNumber(fields, level) >= fieldNumber(fields, level, "maximum");
    // An RF5 card at the top level shows a full bar that cannot be edited; below it a full bar
    // becomes the next level with the level's 20th play.
    if (format == u"RF5" && top) {
        // At the top, an RF5 card's experience is forced back to 100 whatever the edit left.
        setFieldNumber(fields, experience, 100);
        return;
    }
    // RF5 levels up only with at least 20 plays (absent plays reads 0, so never). PM1+ and PM2008
    // always level up; PM2 never does.
    const bool levelUp = format == u"RF5" ? fieldNumber(fields, fieldIndex(fields, QStringLiteral("plays"))) >= 20
                                          : format == u"PM1+" || format == u"PM2008";
    // Rises at most one level per replay, and surplus experience is dropped. Level 3 of maximum 10
    // with 150 % gives level 4 at 0 %.
    if (levelUp && !top && fieldNumber(fields, experience) >= 100) {
        setFieldNumber(fields, level, fieldNumber(fields, level) + 1);
        setFieldNumber(fields, experience, 0);
    }
}

// What a PM2008 or RF5 card makes of one edit: a new level starts without experience, a PM2008
// card back at level 0 has the first title, and an RF5 card's experience has no room at the top
// level.
void applyLevelEdit(const QString &format, QJsonArray &fields, const QString &id)
{
    // Runs after every single edit, before the format rules that run once at the end.
    if (format != u"PM2008" && format != u"RF5")
        return;
    const qsizetype level = fieldIndex(fields, QStringLiteral("level"));
    const qsizetype experience = fieldIndex(fields, QStringLiteral("experience_percent"));
    if (level < 0 || experience < 0)
        return;
    // Any edit of the level resets experience, even an edit to the same value; a PM2008 title is
    // set only when a title field exists.
    if (id == u"level") {
        setFieldNumber(fields, experience, 0);
        if (format == u"PM2008" && fieldNumber(fields, level) == 0)
            setFieldNumber(fields, fieldIndex(fields, QStringLiteral("title")), 1);
    }
    // RF5 rewrites the experience maximum after every edit of any field. At the top it becomes 0,
    // so a later experience edit above 0 in the same request is refused by replay's maximum check.
    if (format == u"RF5") {
        QJsonObject field = fields.at(experience).toObject();
        const bool top = fieldNumber(fields, level) >= fieldNumber(fields, level, "maximum");
        field.insert(QStringLiteral("maximum"), top ? QStringLiteral("0") : QStringLiteral("100"));
        fields[experience] = field;
    }
}

// The level and experience fields of a racing card, and the experience one level takes: 100 on
// the SD1 and SD2 cards, four per level on the SD3 card.
struct RacingLevel {
    const char *level = nullptr;
    const char *experience = nullptr;
    // SD3 needs four times the current level, counting level 0 as 1: level 3 takes 12 points. SD1
    // and SD2 take 100 at every level.
    std::uint64_t span(std::uint64_t at) const { return std::string_view(level) == "02_PlayerLevel" ? 4 * std::max<std::uint64_t>(1, at) : 100; }
};

// Formats other than SD1, SD2 and SD3 give no rules, and applyRacingEdit returns at once.
std::optional<RacingLevel> racingLevel(const QString &format)
{
    if (format == u"SD1" || format == u"SD2")
        return RacingLevel{"driver_level", "driver_experience"};
    if (format == u"SD3")
        return RacingLevel{"02_PlayerLevel", "player_experience"};
    return std::nullopt;
}

// What a racing card makes of one edit, in the order the edits come: a new level starts at 0
// experience and enough experience rolls over into the next levels; an equipped rim is owned from
// then on; on the SD3 card a new partner starts at level 1 without experience, the partner's level
// follows the partner's experience (four a level), and one body part at a time has the top grade
// 3 (an earlier one drops to 2).
void applyRacingEdit(const QString &format, QJsonArray &fields, const QString &id, std::uint64_t before)
{
    const std::optional<RacingLevel> rules = racingLevel(format);
    if (!rules)
        return;
    // Uses the same last-match index replay edited, so at is the edited field.
    const qsizetype at = fieldIndex(fields, id);
    const std::uint64_t value = fieldNumber(fields, at);
    const qsizetype level = fieldIndex(fields, QLatin1String(rules->level));
    const qsizetype experience = fieldIndex(fields, QLatin1String(rules->experience));
    // Experience resets only when the level edit actually changed the value, unlike
    // applyLevelEdit.
    if (at == level && value != before)
        setFieldNumber(fields, experience, 0);
    // The rollover runs only when the edit touched level or experience. SD3 level 2 with 20 points
    // and maximum 10: 20 − 8 → level 3 with 12 points, 12 − 12 → level 4 with 0 points, then 0 <
    // 16 stops.
    if (level >= 0 && experience >= 0 && (at == level || at == experience)) {
        std::uint64_t current = fieldNumber(fields, level);
        std::uint64_t points = fieldNumber(fields, experience);
        // Stops at the level's maximum, leaving the rest in experience; a missing maximum (0)
        // blocks any rollover.
        while (current < fieldNumber(fields, level, "maximum") && points >= rules->span(current)) {
            points -= rules->span(current);
            ++current;
        }
        setFieldNumber(fields, level, current);
        setFieldNumber(fields, experience, points);
    }
    // Equipping rim v marks "owned_rim.v" as 1; 0 means no rim, and an absent owned field is left
    // alone.
    if (id == u"equipped_rim" && value > 0)
        setFieldNumber(fields, fieldIndex(fields, QStringLiteral("owned_rim.%1").arg(value)), 1);
    if (format != u"SD3")
        return;
    const qsizetype partnerLevel = fieldIndex(fields, QStringLiteral("20_PartnerLevel"));
    const qsizetype partnerExperience = fieldIndex(fields, QStringLiteral("partner_experience"));
    // A partner change restarts the partner: experience 0, level 1, or level 0 when the partner is
    // set to 0.
    if (id == u"18_Partner" && value != before) {
        setFieldNumber(fields, partnerExperience, 0);
        setFieldNumber(fields, partnerLevel, value > 0 ? 1 : 0);
    }
    if (at == partnerExperience && partnerLevel >= 0)
        setFieldNumber(fields, partnerLevel, std::min(fieldNumber(fields, partnerLevel, "maximum"), 1 + value / 4));
    // Setting one body part to 3 drops every other body part at 3 down to 2.
    if (id.startsWith(u"05_Body.") && value == 3) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const QString other = fields.at(i).toObject().value(QLatin1String("id")).toString();
            if (i != at && other.startsWith(u"05_Body.") && fieldNumber(fields, i) == 3)
                setFieldNumber(fields, i, 2);
        }
    }
}

// Recorded times keep to their field's step, cut toward zero.
void applyDurationSteps(QJsonArray &fields)
{
    // Each duration-ms field with a step above 1 is cut down to a multiple of it: 12345 with step
    // 10 becomes 12340. A step of 0 or 1 leaves the value as is.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const std::uint64_t step = fieldNumber(fields, i, "step");
        if (fields.at(i).toObject().value(QLatin1String("format")).toString() == u"duration-ms" && step > 1)
            setFieldNumber(fields, i, fieldNumber(fields, i) / step * step);
    }
}

} // namespace

// An empty state folder leaves stateFile empty; what that means is decided by readMockState and
// writeMockState.
MockCardDocuments::MockCardDocuments(const QString &seedFile, const QString &stateFolder, bool rawExport)
    : stateFile(stateFolder.isEmpty() ? QString() : QDir(stateFolder).filePath(QStringLiteral("mock-state.json")))
    , rawExport(rawExport)
{
    // The seed's templates always count; its cards only until the state file keeps some.
    QJsonObject seeded;
    QFile file(seedFile);
    // With an empty path or an unreadable file, seeded stays empty.
    if (!seedFile.isEmpty() && file.open(QIODevice::ReadOnly))
        seeded = QJsonDocument::fromJson(file.read(kMaxSeedBytes)).object();
    // take removes "templates", so the seed loop below never makes it a card.
    templates = seeded.take(QLatin1String("templates")).toObject();
    const QJsonValue stored = readMockState(stateFile).value(QLatin1String("cards"));
    // Any stored array, even an empty one, replaces the seed's cards entirely. Entries without an
    // id are dropped, and every view starts at 0.
    if (stored.isArray()) {
        for (const QJsonValue entry : stored.toArray()) {
            const QJsonObject record = entry.toObject();
            Card card;
            card.id = record.value(QLatin1String("id")).toString();
            card.document = record.value(QLatin1String("document")).toObject();
            if (record.value(QLatin1String("previous")).isObject())
                card.previous = record.value(QLatin1String("previous")).toObject();
            if (!card.id.isEmpty())
                cards.append(card);
        }
        return;
    }
    // Each non-empty key with an object value becomes a card; other seed entries are skipped.
    for (auto it = seeded.begin(); it != seeded.end(); ++it) {
        if (it.key().isEmpty() || !it.value().isObject())
            continue;
        Card card;
        card.id = it.key();
        card.document = it.value().toObject();
        cards.append(card);
    }
}

// Linear search by id. The returned pointer points into the list, so it is only valid until cards
// is next appended to or removed from.
MockCardDocuments::Card *MockCardDocuments::find(const QString &id)
{
    for (Card &card : cards) {
        if (card.id == id)
            return &card;
    }
    return nullptr;
}

// Returns an empty string when no card has this id.
std::string MockCardDocuments::label(const std::string &id) const
{
    for (const Card &card : cards) {
        if (card.id == QString::fromStdString(id))
            return utf8(card.document.value(QLatin1String("label")));
    }
    return std::string();
}

void MockCardDocuments::describe(protocol::GameSnapshot &snapshot) const
{
    snapshot.set_cards_supported(true);
    snapshot.set_card_raw_export_supported(rawExport);
    for (const Card &card : cards) {
        protocol::GameCard *listed = snapshot.add_cards();
        listed->set_id(card.id.toStdString());
        listed->set_label(utf8(card.document.value(QLatin1String("label"))));
    }
}

// Skips taken ids: with "card-1" already seeded, the first create gives "card-2" and the label
// "Card 2", since both use lastNumber.
void MockCardDocuments::create(const GameRequest &request, protocol::GameReply &reply)
{
    QString id;
    do
        id = QStringLiteral("card-%1").arg(++lastNumber);
    while (find(id));
    Card card;
    card.id = id;
    // A new card of a game with a template is a blank card of the game's format.
    const QString game = QString::fromStdString(request.game_id());
    const QJsonValue blank = templates.value(game);
    // Looks up the full game id first, then the text after its first dot ("a.b.c" gives "b.c").
    // With neither found, the card starts as an empty document holding only its label.
    card.document = (blank.isObject() ? blank : templates.value(game.section(QLatin1Char('.'), 1))).toObject();
    card.document.insert(QStringLiteral("label"), QStringLiteral("Card %1").arg(lastNumber));
    cards.append(card);
    // Stored before replying, so the state file already has the card when the id goes back.
    store();
    reply.set_created_card(id.toStdString());
    reply.set_created_slot(request.slot());
}

// Hands handle the card's view so it can check it or replace it; null lets handle refuse unknown
// ids.
std::uint64_t *MockCardDocuments::view(const std::string &id)
{
    Card *card = find(QString::fromStdString(id));
    return card ? &card->view : nullptr;
}

// handle has already checked through view that the card exists, so find returns a card here.
void MockCardDocuments::open(const std::string &id, protocol::GameReply &reply)
{
    const Card *card = find(QString::fromStdString(id));
    answer(*card, card->document, reply);
}

// As with open, handle guarantees the card exists and the request names its last view.
void MockCardDocuments::change(const GameRequest &request, protocol::GameReply &reply)
{
    Card *card = find(QString::fromStdString(request.card()));
    switch (request.operation()) {
    case GameRequest::CARD_PREVIEW: {
        // Works on a copy. A refused replay leaves only the refusal in the reply, and the card is
        // untouched.
        QJsonObject preview = card->document;
        if (!replay(request, preview, reply))
            break;
        QJsonArray fields = preview.value(QLatin1String("fields")).toArray();
        // Overrides come from the saved document and replace values after the replay, so an
        // overridden field shows its override whatever was edited.
        const QJsonObject overrides = card->document.value(QLatin1String("previewOverrides")).toObject();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QJsonObject field = fields.at(i).toObject();
            const QString id = field.value(QLatin1String("id")).toString();
            if (overrides.contains(id)) {
                field.insert(QStringLiteral("value"), decimal(number(overrides.value(id))));
                fields[i] = field;
            }
        }
        preview.insert(QStringLiteral("fields"), fields);
        // previewSummaries are merged over the document's summaries; on a shared key the preview
        // value wins.
        QJsonObject summaries = preview.value(QLatin1String("summaries")).toObject();
        const QJsonObject extra = card->document.value(QLatin1String("previewSummaries")).toObject();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            summaries.insert(it.key(), it.value());
        preview.insert(QStringLiteral("summaries"), summaries);
        // Answers under the card's current view and previous flag, but the previewed document is
        // never stored.
        answer(*card, preview, reply);
        break;
    }
    case GameRequest::CARD_SAVE: {
        // All changes go to a copy, so a refusal from replay or applyName leaves the card as it
        // was.
        QJsonObject saved = card->document;
        if (!replay(request, saved, reply))
            break;
        if (request.has_card_label())
            saved.insert(QStringLiteral("label"), QString::fromStdString(request.card_label()));
        if (request.has_player_name() && !applyName(request.player_name(), saved, reply))
            break;
        // An empty text list keeps the old texts rather than clearing them.
        if (request.card_texts_size() > 0) {
            QJsonArray texts;
            for (const std::string &line : request.card_texts())
                texts.append(QString::fromStdString(line));
            saved.insert(QStringLiteral("texts"), texts);
        }
        // Counts from the stored revision, so 3 becomes "4" and a missing one becomes "1".
        saved.insert(QStringLiteral("revision"), decimal(number(card->document.value(QLatin1String("revision"))) + 1));
        // Only one earlier version is kept; each save discards the previous one.
        card->previous = card->document;
        card->document = saved;
        // A new view makes the client's older view stale; the reply carries the new one.
        card->view = nextView();
        store();
        answer(*card, card->document, reply);
        break;
    }
    case GameRequest::CARD_CLONE: {
        Card clone;
        int n = 1;
        // Suffixes start at 2: cloning "card-1" gives "card-1-2", then "card-1-3" if that is
        // taken.
        do
            clone.id = card->id + QLatin1Char('-') + QString::number(++n);
        while (find(clone.id));
        clone.document = card->document;
        // The label comes from the request even when it has none, and the clone starts at revision
        // 1 with no previous version.
        clone.document.insert(QStringLiteral("label"), QString::fromStdString(request.card_label()));
        clone.document.insert(QStringLiteral("revision"), QStringLiteral("1"));
        clone.view = nextView();
        cards.append(clone);
        store();
        // cards.last() is the stored clone; the card pointer may no longer be valid after append.
        answer(cards.last(), cards.last().document, reply);
        break;
    }
    case GameRequest::CARD_RESTORE:
        if (!card->previous) {
            refuseCard(reply, ServiceResult::INVALID_STATE, "No previous version");
            break;
        }
        // Swapping makes the current version the previous one, so a second restore undoes the
        // first. The revision is left as it was.
        std::swap(card->document, *card->previous);
        card->view = nextView();
        store();
        answer(*card, card->document, reply);
        break;
    case GameRequest::CARD_DELETE: {
        const QString id = card->id;
        // No document goes into the reply; the request's card view is gone along with the card.
        cards.removeIf([&](const Card &candidate) { return candidate.id == id; });
        store();
        break;
    }
    default:
        break;
    }
}

// The field edits in order on `document`: a later edit of a field overrides an earlier one.
bool MockCardDocuments::replay(const GameRequest &request, QJsonObject &document, protocol::GameReply &reply) const
{
    // The format is read once, and fields are written back only after every edit passed, so a
    // refusal leaves the document unchanged.
    const QString format = document.value(QLatin1String("format")).toString();
    QJsonArray fields = document.value(QLatin1String("fields")).toArray();
    for (const protocol::CardFieldEdit &edit : request.field_edits()) {
        const QString id = QString::fromStdString(edit.control_id());
        qsizetype at = -1;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (fields.at(i).toObject().value(QLatin1String("id")).toString() == id)
                at = i; // the last of a repeated id, as the front end indexes them
        }
        // A missing maximum reads as 0, so only 0 is accepted for such a field; no minimum is
        // checked here.
        if (at < 0 || edit.value() > number(fields.at(at).toObject().value(QLatin1String("maximum")))) {
            refuseCard(reply, ServiceResult::INVALID_PARAMETER, "Invalid card field");
            return false;
        }
        const std::uint64_t before = fieldNumber(fields, at);
        QJsonObject field = fields.at(at).toObject();
        field.insert(QStringLiteral("value"), decimal(edit.value()));
        fields[at] = field;
        // Racing rules run before level rules, and each edit sees what the rules made of the
        // earlier edits.
        applyRacingEdit(format, fields, id, before);
        applyLevelEdit(format, fields, id);
    }
    // Duration steps come before the format rules, so those rules read stepped values.
    applyDurationSteps(fields);
    applyFormatRules(format, fields);
    document.insert(QStringLiteral("fields"), fields);
    return true;
}

// A player name of glyphs of the card's alphabet becomes their indices, padded with 255 to the
// card's slots; without an alphabet the name is kept as text.
bool MockCardDocuments::applyName(const std::string &name, QJsonObject &document, protocol::GameReply &reply) const
{
    // Name and nameKnown are set before validation; on refusal the caller discards the whole copy.
    const QString text = QString::fromStdString(name);
    const QJsonArray alphabet = document.value(QLatin1String("nameAlphabet")).toArray();
    document.insert(QStringLiteral("playerName"), text);
    document.insert(QStringLiteral("nameKnown"), true);
    if (alphabet.isEmpty())
        return true;
    // The slot count is the length of the existing nameIndices; with none, any non-empty name is
    // refused.
    const qsizetype slotCount = document.value(QLatin1String("nameIndices")).toArray().size();
    QJsonArray indices;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype best = -1;
        qsizetype bestLength = 0;
        // Takes the longest matching glyph, the earlier one on a tie. Alphabet ["A","AB","C"] with
        // "ABC" and 4 slots gives indices 1, 2, 255, 255.
        for (qsizetype g = 0; g < alphabet.size(); ++g) {
            const QString glyph = alphabet.at(g).toString();
            if (!glyph.isEmpty() && glyph.size() > bestLength && text.mid(at, glyph.size()) == glyph) {
                best = g;
                bestLength = glyph.size();
            }
        }
        // Refuses text that no glyph matches, and names needing more glyphs than there are slots.
        if (best < 0 || indices.size() >= slotCount) {
            refuseCard(reply, ServiceResult::INVALID_PARAMETER, "Invalid player name");
            return false;
        }
        indices.append(int(best));
        at += bestLength;
    }
    while (indices.size() < slotCount)
        indices.append(int(kNameEnd));
    document.insert(QStringLiteral("nameIndices"), indices);
    return true;
}

// The document is passed apart from the card, so previews can answer with an unsaved copy.
void MockCardDocuments::answer(const Card &card, const QJsonObject &document, protocol::GameReply &reply) const
{
    protocol::CardEditorDocument *out = reply.mutable_card_document();
    out->set_card(card.id.toStdString());
    out->set_label(utf8(document.value(QLatin1String("label"))));
    out->set_view(card.view);
    // A missing or zero revision is reported as 1.
    out->set_revision(std::max<std::uint64_t>(1, number(document.value(QLatin1String("revision")))));
    out->set_has_previous(card.previous.has_value());
    out->set_warning(utf8(document.value(QLatin1String("warning"))));
    out->set_format(utf8(document.value(QLatin1String("format"))));
    out->set_name_supported(document.value(QLatin1String("nameSupported")).toBool());
    // The name is shown when nameKnown is true or absent.
    if (document.contains(QLatin1String("playerName")) && document.value(QLatin1String("nameKnown")).toBool(true))
        out->set_player_name(utf8(document.value(QLatin1String("playerName"))));
    for (const QJsonValue line : document.value(QLatin1String("texts")).toArray())
        out->add_texts(utf8(line));
    for (const QJsonValue glyph : document.value(QLatin1String("nameAlphabet")).toArray())
        out->add_name_alphabet(utf8(glyph));
    for (const QJsonValue index : document.value(QLatin1String("nameIndices")).toArray())
        out->add_name_indices(quint32(std::min<std::uint64_t>(number(index), std::numeric_limits<quint32>::max())));
    for (const QJsonValue field : document.value(QLatin1String("fields")).toArray())
        fillField(field.toObject(), *out->add_fields());
    const QJsonObject summaries = document.value(QLatin1String("summaries")).toObject();
    for (auto it = summaries.begin(); it != summaries.end(); ++it) {
        protocol::CardEditorField *summary = out->add_summaries();
        summary->set_id(it.key().toStdString());
        summary->set_value(number(it.value()));
    }
    // An SD3 card is no memory card: it has no raw image to export.
    if (rawExport && out->format() != "SD3")
        out->set_raw_image(rawImage(document));
}

// Rewrites every card on each call and stores an image for each of them, whatever rawExport and
// the format are.
void MockCardDocuments::store() const
{
    QJsonArray stored;
    for (const Card &card : cards) {
        // The image beside the document, so that a test can compare an export with it.
        QJsonObject record{{QStringLiteral("id"), card.id},
                           {QStringLiteral("document"), card.document},
                           {QStringLiteral("image"), QString::fromLatin1(QByteArray::fromStdString(rawImage(card.document)).toBase64())}};
        if (card.previous)
            record.insert(QStringLiteral("previous"), *card.previous);
        stored.append(record);
    }
    // The written state holds only the "cards" member.
    writeMockState(stateFile, {{QStringLiteral("cards"), stored}});
}

} // namespace orvanel::mockcore
