// The views of the session that QML reads: the snapshot map, the audio outputs and the frame
// intervals and speed of the last performance report. Built afresh from the stored messages on every read;
// nothing here changes the client or talks to the core.
#include "gamecoreclient.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanel {

namespace {

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// A JSON object text as a map; anything else (empty, not JSON, not an object) as an empty map.
QVariantMap objectMap(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().toVariantMap();
}

} // namespace

QVariantMap GameCoreClient::snapshot() const
{
    const protocol::GameSnapshot &s = lastSnapshot;
    const protocol::GameAudio &audio = s.audio();

    QVariantList patches;
    for (const protocol::GamePatch &patch : s.patches())
        patches.append(QVariantMap{{QStringLiteral("id"), text(patch.id())},
                                   {QStringLiteral("name"), text(patch.name())},
                                   {QStringLiteral("description"), text(patch.description())},
                                   {QStringLiteral("enabled"), patch.enabled()},
                                   {QStringLiteral("startup"), patch.startup()}});

    // The card pickers offer "no card" first.
    QVariantList cards{QVariantMap{{QStringLiteral("id"), QString()},
                                   {QStringLiteral("label"), QCoreApplication::translate("Orvanel", "No card")},
                                   {QStringLiteral("error"), QString()}}};
    for (const protocol::GameCard &card : s.cards())
        cards.append(QVariantMap{{QStringLiteral("id"), text(card.id())},
                                 {QStringLiteral("label"), text(card.label())},
                                 {QStringLiteral("error"), text(card.error())}});

    QVariantList readers;
    for (const protocol::GameReader &reader : s.readers())
        readers.append(QVariantMap{{QStringLiteral("selected"), text(reader.selected_card())},
                                   {QStringLiteral("label"), text(reader.selected_label())},
                                   {QStringLiteral("inserted"), text(reader.inserted_card())},
                                   {QStringLiteral("insertedLabel"), text(reader.inserted_label())},
                                   {QStringLiteral("present"), reader.present()},
                                   {QStringLiteral("position"), uint(reader.position())}});

    return QVariantMap{
        {QStringLiteral("windowPlacement"), objectMap(s.window_placement())},
        {QStringLiteral("nativeOptions"), objectMap(s.native_options())},
        // What the user asked for shows until the core confirms it.
        {QStringLiteral("volume"), audioPending ? requestedVolume : int(audio.volume())},
        {QStringLiteral("muted"), audioPending ? requestedMuted : audio.muted()},
        {QStringLiteral("audioWritable"), audio.writable()},
        {QStringLiteral("output"), text(audio.output_name())},
        {QStringLiteral("audioError"), text(audio.error())},
        {QStringLiteral("playbackOpen"), audio.playback_open()},
        {QStringLiteral("startupFullscreen"), s.startup_fullscreen()},
        {QStringLiteral("displayWritable"), s.display_writable()},
        {QStringLiteral("sd1ViewSupported"), s.sd1_view_supported()},
        {QStringLiteral("sd1View"), uint(s.sd1_view())},
        {QStringLiteral("coreScope"), s.core_scope()},
        {QStringLiteral("outputs"), outputs()},
        {QStringLiteral("selectedOutput"), text(s.selected_output())},
        {QStringLiteral("outputsWarning"), text(s.outputs_warning())},
        {QStringLiteral("patches"), patches},
        {QStringLiteral("patchError"), text(s.patches_error())},
        {QStringLiteral("cards"), cards},
        {QStringLiteral("readers"), readers},
        {QStringLiteral("cardsSupported"), s.cards_supported()},
        {QStringLiteral("readersEnabled"), s.readers_enabled()},
        {QStringLiteral("readersActive"), s.readers_active()},
        {QStringLiteral("cardReplaceLive"), s.card_replace_live()},
    };
}

QVariantList GameCoreClient::outputs() const
{
    // In the core's order, an output without an id included: a core may list its default so.
    QVariantList list;
    for (const protocol::AudioOutput &output : lastSnapshot.outputs())
        list.append(QVariantMap{{QStringLiteral("id"), text(output.id())}, {QStringLiteral("name"), text(output.name())}});
    return list;
}

QList<double> GameCoreClient::frameIntervals() const
{
    if (!performanceCapable)
        return {};
    const auto &intervals = lastEvent.performance().frame_intervals();
    return QList<double>(intervals.begin(), intervals.end());
}

double GameCoreClient::simulationSpeed() const
{
    if (!performanceCapable || !lastEvent.has_performance() || !lastEvent.performance().has_simulation_speed())
        return -1.0;
    return lastEvent.performance().simulation_speed();
}

} // namespace orvanel
