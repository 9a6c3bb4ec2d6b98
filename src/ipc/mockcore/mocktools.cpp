/*
 * Keeps the patches, card readers, SD1 view and seeded audio fields of a mock game session in one
 * GameSnapshot used as storage. The constructor seeds that snapshot from the tools file and then
 * overlays what an earlier core kept in the state file. handle, selectCreated, forget and
 * enterGame change it, and every change that must outlast a restart goes through keep, which
 * writes the patches, reader selections, readersGame and SD1 view. describe copies the state into
 * each outgoing snapshot, while seedAudio is applied separately to the session's audio defaults.
 */
#include "mocktools.h"

#include "mockstate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <algorithm>

namespace orvanel::mockcore {

using protocol::GameRequest;

namespace {

constexpr qint64 kMaxSeedBytes = 4 * 1024 * 1024;
// Reader positions reported after an eject and after an insert respectively.
constexpr std::uint32_t kPositionReady = 2;
constexpr std::uint32_t kPositionSeated = 4;

std::string text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString().toStdString();
}

bool flag(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toBool();
}

std::uint32_t number(const QJsonObject &object, const char *key)
{
    // Negative or non-numeric values become 0, so a seeded position of -3 reads as 0.
    return std::uint32_t(std::max(0, object.value(QLatin1String(key)).toInt()));
}

} // namespace

MockTools::MockTools(const QString &seedFile, bool patchesFail, const QString &stateFolder)
    : patchesFail(patchesFail)
    , stateFile(stateFolder.isEmpty() ? QString() : QDir(stateFolder).filePath(QStringLiteral("mock-state.json")))
{
    // Seeding must come first, because the kept state below only toggles patches and fills readers
    // that already exist.
    seedFrom(seedFile);
    // What an earlier core kept wins over the seed, as a real core keeps it.
    const QJsonObject kept = readMockState(stateFile);
    if (const QJsonValue stored = kept.value(QLatin1String("patches")); stored.isArray()) {
        const QVariantList enabled = stored.toArray().toVariantList();
        // Each seeded patch ends up enabled exactly when its id is in the kept list; kept ids that
        // match no seeded patch are ignored.
        for (protocol::GamePatch &patch : *state.mutable_patches())
            patch.set_enabled(enabled.contains(QString::fromStdString(patch.id())));
    }
    const QJsonArray readers = kept.value(QLatin1String("readers")).toArray();
    for (qsizetype i = 0; i < readers.size(); ++i) {
        const QJsonObject stored = readers.at(i).toObject();
        // Kept readers beyond the seeded count are added, but they carry only a selection and have
        // no inserted card, presence or position.
        protocol::GameReader *reader = i < state.readers_size() ? state.mutable_readers(int(i)) : state.add_readers();
        reader->set_selected_card(text(stored, "selected"));
        reader->set_selected_label(text(stored, "label"));
    }
    readersGame = text(kept, "readersGame");
    // The seeded view stays when no view was kept.
    if (kept.contains(QLatin1String("sd1View")))
        state.set_sd1_view(std::uint32_t(kept.value(QLatin1String("sd1View")).toInt()));
}

// Keeps the enabled patches, the readers' selected cards and the SD1 view for the next core.
void MockTools::keep() const
{
    // Without a state folder nothing is kept, and every change lasts only for this process.
    if (stateFile.isEmpty())
        return;
    QJsonArray enabled;
    for (const protocol::GamePatch &patch : state.patches()) {
        if (patch.enabled())
            enabled.append(QString::fromStdString(patch.id()));
    }
    QJsonArray readers;
    for (const protocol::GameReader &reader : state.readers())
        readers.append(QJsonObject{{QStringLiteral("selected"), QString::fromStdString(reader.selected_card())},
                                   {QStringLiteral("label"), QString::fromStdString(reader.selected_label())}});
    // Only these four members are rewritten; other members of the shared file, such as the
    // settings, are preserved by writeMockState.
    writeMockState(stateFile, {{QStringLiteral("patches"), enabled},
                               {QStringLiteral("readers"), readers},
                               {QStringLiteral("readersGame"), QString::fromStdString(readersGame)},
                               {QStringLiteral("sd1View"), int(state.sd1_view())}});
}

void MockTools::enterGame(const std::string &game)
{
    // Reopening the game the selections belong to, including the one restored from the state file,
    // keeps them.
    if (game.empty() || game == readersGame)
        return;
    // The first game after the seed keeps the seeded selections.
    if (!readersGame.empty()) {
        // Only the selections are cleared: inserted cards, presence and positions stay as they
        // are.
        for (protocol::GameReader &reader : *state.mutable_readers()) {
            reader.clear_selected_card();
            reader.clear_selected_label();
        }
    }
    readersGame = game;
    // The new owner is kept at once, so after a restart the same game keeps its selections.
    keep();
}

void MockTools::seedFrom(const QString &seedFile)
{
    QFile file(seedFile);
    if (seedFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // A missing, unreadable or non-object file leaves every field at its protobuf default.
    const QJsonObject seed = QJsonDocument::fromJson(file.read(kMaxSeedBytes)).object();

    for (const QJsonValue entry : seed.value(QLatin1String("patches")).toArray()) {
        const QJsonObject patch = entry.toObject();
        protocol::GamePatch *added = state.add_patches();
        added->set_id(text(patch, "id"));
        added->set_name(text(patch, "name"));
        added->set_description(text(patch, "description"));
        added->set_startup(flag(patch, "startup"));
        added->set_enabled(flag(patch, "enabled"));
    }
    state.set_patches_error(text(seed, "patchError"));
    for (const QJsonValue entry : seed.value(QLatin1String("readers")).toArray()) {
        const QJsonObject reader = entry.toObject();
        protocol::GameReader *added = state.add_readers();
        added->set_selected_card(text(reader, "selected"));
        added->set_selected_label(text(reader, "label"));
        added->set_inserted_card(text(reader, "inserted"));
        added->set_inserted_label(text(reader, "insertedLabel"));
        added->set_present(flag(reader, "present"));
        added->set_position(number(reader, "position"));
    }
    state.set_readers_enabled(flag(seed, "readersEnabled"));
    state.set_readers_active(flag(seed, "readersActive"));
    state.set_card_replace_live(flag(seed, "cardReplaceLive"));
    state.set_sd1_view_supported(flag(seed, "sd1ViewSupported"));
    state.set_sd1_view(number(seed, "sd1View"));
    state.set_display_writable(flag(seed, "displayWritable"));
    if (seed.value(QLatin1String("windowPlacement")).isObject())
        state.set_window_placement(QJsonDocument(seed.value(QLatin1String("windowPlacement")).toObject())
                                       .toJson(QJsonDocument::Compact).toStdString());
    for (const QJsonValue entry : seed.value(QLatin1String("cards")).toArray()) {
        const QJsonObject card = entry.toObject();
        // Entries without an id are dropped, but an empty label is accepted.
        if (!text(card, "id").empty())
            cards.emplace_back(text(card, "id"), text(card, "label"));
    }

    // Only what the seed names replaces the session's audio defaults.
    if (seed.contains(QLatin1String("volume")))
        seededAudio.set_volume(number(seed, "volume"));
    // These fields are stored unconditionally; seededAudioFields below decides which of them
    // seedAudio applies.
    seededAudio.set_muted(flag(seed, "muted"));
    seededAudio.set_writable(flag(seed, "audioWritable"));
    seededAudio.set_output_name(text(seed, "output"));
    seededAudio.set_playback_open(flag(seed, "playbackOpen"));
    seededAudio.set_error(text(seed, "audioError"));
    // Records which audio keys the seed named, so that a seed with only "muted" leaves the
    // session's volume and output untouched.
    for (const char *key : {"volume", "muted", "audioWritable", "output", "playbackOpen", "audioError"}) {
        if (seed.contains(QLatin1String(key)))
            seededAudioFields.emplace_back(key);
    }
}

void MockTools::seedAudio(protocol::GameAudio &audio) const
{
    // Only the keys the seed named are copied; each overwrites the session default for that one
    // field.
    for (const std::string &key : seededAudioFields) {
        if (key == "volume")
            audio.set_volume(seededAudio.volume());
        else if (key == "muted")
            audio.set_muted(seededAudio.muted());
        else if (key == "audioWritable")
            audio.set_writable(seededAudio.writable());
        else if (key == "output")
            audio.set_output_name(seededAudio.output_name());
        else if (key == "playbackOpen")
            audio.set_playback_open(seededAudio.playback_open());
        else if (key == "audioError")
            audio.set_error(seededAudio.error());
    }
}

bool MockTools::handle(const GameRequest &request, protocol::GameReply &reply, const CardLabel &label)
{
    switch (request.operation()) {
    case GameRequest::PATCHES:
        // The refusal changes neither the patches' enabled flags nor the state file; only the
        // error text and the reply change.
        if (patchesFail) {
            state.set_patches_error("The mock core refused the patches.");
            reply.set_status(protocol::ServiceResult::INVALID_STATE);
            reply.set_message("Patches failed as asked");
            return true;
        }
    {
        state.clear_patches_error();
        for (protocol::GamePatch &patch : *state.mutable_patches())
            patch.set_enabled(std::find(request.patches().begin(), request.patches().end(), patch.id()) != request.patches().end());
        keep();
        return true;
    }
    case GameRequest::READERS:
        state.set_readers_enabled(request.readers_enabled());
        // Readers beyond the number of ids sent keep their current selection.
        for (int i = 0; i < request.cards_size(); ++i) {
            protocol::GameReader *reader = i < state.readers_size() ? state.mutable_readers(i) : state.add_readers();
            // A card the core does not have (deleted meanwhile) selects nothing.
            const std::string known = label(request.cards(i));
            // The label lookup decides whether the card exists: an empty label clears both the id
            // and the label.
            reader->set_selected_card(known.empty() ? std::string() : request.cards(i));
            reader->set_selected_label(known);
        }
        keep();
        return true;
    case GameRequest::INSERT:
    case GameRequest::EJECT: {
        // A slot past the last reader is refused; an unsigned slot cannot be negative, so this
        // check covers every bad value.
        if (request.slot() >= std::uint32_t(state.readers_size())) {
            reply.set_status(protocol::ServiceResult::INVALID_PARAMETER);
            reply.set_message("No such reader");
            return true;
        }
        protocol::GameReader *reader = state.mutable_readers(int(request.slot()));
        const bool insert = request.operation() == GameRequest::INSERT;
        reader->set_present(insert);
        reader->set_inserted_card(insert ? request.card() : std::string());
        reader->set_inserted_label(insert ? label(request.card()) : std::string());
        reader->set_position(insert ? kPositionSeated : kPositionReady);
        // Inserts and ejects are not kept, so after a restart the readers show the seeded inserted
        // state again.
        return true;
    }
    case GameRequest::SD1_VIEW:
        state.set_sd1_view(request.sd1_view());
        keep();
        return true;
    default:
        // Returning false leaves every other operation to the caller.
        return false;
    }
}

void MockTools::selectCreated(std::uint32_t slot, const std::string &card, const std::string &label)
{
    // A slot with no reader is ignored silently, unlike INSERT and EJECT, which refuse it.
    if (slot >= std::uint32_t(state.readers_size()))
        return;
    protocol::GameReader *reader = state.mutable_readers(int(slot));
    reader->set_selected_card(card);
    reader->set_selected_label(label);
    keep();
}

void MockTools::forget(const std::string &card)
{
    for (protocol::GameReader &reader : *state.mutable_readers()) {
        if (reader.selected_card() == card) {
            reader.clear_selected_card();
            reader.clear_selected_label();
        }
    }
    // The state is written even when no reader held the card.
    keep();
}

void MockTools::describe(protocol::GameSnapshot &snapshot) const
{
    *snapshot.mutable_patches() = state.patches();
    snapshot.set_patches_error(state.patches_error());
    *snapshot.mutable_readers() = state.readers();
    snapshot.set_readers_enabled(state.readers_enabled());
    snapshot.set_readers_active(state.readers_active());
    snapshot.set_card_replace_live(state.card_replace_live());
    snapshot.set_sd1_view_supported(state.sd1_view_supported());
    snapshot.set_sd1_view(state.sd1_view());
    snapshot.set_display_writable(state.display_writable());
    snapshot.set_window_placement(state.window_placement());
}

} // namespace orvanel::mockcore
