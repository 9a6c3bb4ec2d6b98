// The views of a session that QML reads: the snapshot map with its 24 keys, the audio outputs and
// the frame intervals of the last performance report, built from the stored messages.
#include "gamecoretestsupport.h"

#include <QSignalSpy>
#include <QTranslator>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

// The 24 keys that every snapshot map carries, no more and no fewer. defaults sorts a copy before
// comparing, so their order here does not matter. Some core fields set in everyField have no key
// here, such as game_id, revision and card_raw_export_supported; they must stay out of the map,
// because that test compares the key lists exactly.
const QStringList kKeys{"windowPlacement", "nativeOptions", "volume", "muted", "audioWritable", "output",
                        "audioError", "playbackOpen", "startupFullscreen", "displayWritable", "sd1ViewSupported",
                        "sd1View", "coreScope", "outputs", "selectedOutput", "outputsWarning", "patches",
                        "patchError", "cards", "readers", "cardsSupported", "readersEnabled", "readersActive",
                        "cardReplaceLive"};

// The entry that heads the "cards" list of every map, even when the core reported no cards. Its id
// and error are empty, and its label goes through the translator on each read, as
// noCardIsTranslated shows.
QVariantMap noCard()
{
    return {{QStringLiteral("id"), QString()}, {QStringLiteral("label"), QStringLiteral("No card")},
            {QStringLiteral("error"), QString()}};
}

} // namespace

class tst_GameCoreSnapshot : public QObject
{
    Q_OBJECT

private slots:
    // Before any snapshot: every key, with its empty value and its type.
    void defaults()
    {
        GameCoreClient client;
        const QVariantMap map = client.snapshot();
        // Both sides are sorted because QCOMPARE of two string lists depends on order, while the
        // map returns its keys in its own order.
        QStringList keys = map.keys();
        QStringList expected = kKeys;
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(map.value(QStringLiteral("cards")).toList(), (QVariantList{noCard()}));
        // The type is checked by id because QVariant compares numeric types by value, so an int 0
        // and an unsigned 0 would pass a value comparison. QML reads volume as int and sd1View as
        // unsigned.
        QCOMPARE(map.value(QStringLiteral("volume")).typeId(), QMetaType::Int);
        QCOMPARE(map.value(QStringLiteral("sd1View")).typeId(), QMetaType::UInt);
        QCOMPARE(map.value(QStringLiteral("muted")), QVariant(false));
        QCOMPARE(map.value(QStringLiteral("output")), QVariant(QString()));
        QVERIFY(map.value(QStringLiteral("windowPlacement")).toMap().isEmpty());
        QVERIFY(map.value(QStringLiteral("outputs")).toList().isEmpty());
        // Before any snapshot or event, outputs() and frameIntervals() both give empty lists,
        // matching the empty "outputs" entry of the map.
        QVERIFY(client.outputs().isEmpty());
        QVERIFY(client.frameIntervals().isEmpty());
    }

    // Every field of a stored snapshot in its place, lists in the core's order with exactly their
    // keys, empty strings kept.
    void everyField()
    {
        GameCoreClient client;
        // The probe gives write access to the client's stored last snapshot. The map read at the
        // end reflects every write below, so snapshot() builds its map from the stored message
        // when it is called.
        GameCoreClientProbe probe{client};
        protocol::GameSnapshot &s = probe.lastSnapshot();
        // game_id and revision are set, but no key of the map carries them.
        s.set_game_id("g");
        s.set_revision(4);
        protocol::GameAudio *audio = s.mutable_audio();
        audio->set_volume(130);
        audio->set_muted(true);
        audio->set_writable(true);
        audio->set_output_name("Speakers");
        audio->set_playback_open(true);
        audio->set_error("underrun");
        s.set_startup_fullscreen(true);
        s.set_display_writable(true);
        protocol::GamePatch *patch = s.add_patches();
        patch->set_id("p1");
        patch->set_name("Free play");
        patch->set_enabled(true);
        // This patch has only an id. The expected map fills its name and description with empty
        // strings and its enabled and startup with false.
        s.add_patches()->set_id("p0");
        s.set_cards_supported(true);
        s.set_readers_enabled(true);
        s.set_readers_active(true);
        s.set_readers_revision(99);
        protocol::GameCard *card = s.add_cards();
        card->set_id("c1");
        card->set_label("Player 1");
        // A card with only an error still gets an entry, with an empty id and label.
        s.add_cards()->set_error("unreadable");
        protocol::GameReader *reader = s.add_readers();
        reader->set_selected_card("c1");
        reader->set_selected_label("Player 1");
        reader->set_inserted_card("c1");
        reader->set_inserted_label("Player 1");
        // The reader's revision is set, but it is not part of the reader map, which has exactly
        // six keys.
        reader->set_revision(7);
        reader->set_present(true);
        reader->set_position(3);
        s.set_card_replace_live(true);
        s.set_patches_error("patch file locked");
        s.set_core_scope(true);
        s.set_selected_output("hdmi");
        // An output without an id gets an empty string as its id, not a missing key.
        s.add_outputs()->set_name("Default");
        protocol::AudioOutput *hdmi = s.add_outputs();
        hdmi->set_id("hdmi");
        hdmi->set_name("HDMI");
        s.set_outputs_warning("exclusive mode");
        s.set_sd1_view_supported(true);
        s.set_sd1_view(2);
        // Nested JSON becomes nested maps and lists. The expected ints still compare equal to the
        // numbers that JSON parsing produces, since QVariant compares numeric types by value.
        s.set_native_options(R"({"scale":2,"cabinet":{"ids":[1,2]}})");
        s.set_card_raw_export_supported(true);
        s.set_window_placement(R"({"default":"display-a"})");

        const QVariantList outputs{QVariantMap{{"id", QString()}, {"name", "Default"}},
                                   QVariantMap{{"id", "hdmi"}, {"name", "HDMI"}}};
        // The core sent two cards, so "cards" holds three entries: the no-card entry first, then
        // the core's cards in the core's order.
        const QVariantMap expected{
            {"windowPlacement", QVariantMap{{"default", "display-a"}}},
            {"nativeOptions", QVariantMap{{"scale", 2}, {"cabinet", QVariantMap{{"ids", QVariantList{1, 2}}}}}},
            {"volume", 130},
            {"muted", true},
            {"audioWritable", true},
            {"output", "Speakers"},
            {"audioError", "underrun"},
            {"playbackOpen", true},
            {"startupFullscreen", true},
            {"displayWritable", true},
            {"sd1ViewSupported", true},
            {"sd1View", 2u},
            {"coreScope", true},
            {"outputs", outputs},
            {"selectedOutput", "hdmi"},
            {"outputsWarning", "exclusive mode"},
            {"patches",
             QVariantList{QVariantMap{{"id", "p1"}, {"name", "Free play"}, {"description", QString()}, {"enabled", true}, {"startup", false}},
                          QVariantMap{{"id", "p0"}, {"name", QString()}, {"description", QString()}, {"enabled", false}, {"startup", false}}}},
            {"patchError", "patch file locked"},
            {"cards", QVariantList{noCard(), QVariantMap{{"id", "c1"}, {"label", "Player 1"}, {"error", QString()}},
                                   QVariantMap{{"id", QString()}, {"label", QString()}, {"error", "unreadable"}}}},
            {"readers", QVariantList{QVariantMap{{"selected", "c1"}, {"label", "Player 1"}, {"inserted", "c1"},
                                                 {"insertedLabel", "Player 1"}, {"present", true}, {"position", 3u}}}},
            {"cardsSupported", true},
            {"readersEnabled", true},
            {"readersActive", true},
            {"cardReplaceLive", true},
        };
        const QVariantMap map = client.snapshot();
        // The keys are compared first, so an extra or missing key fails even where every expected
        // value matches.
        QCOMPARE(map.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(map.value(it.key()), it.value());
        // The reader's position is also checked by type, because comparing the unsigned 3 with an
        // int 3 would pass by value.
        QCOMPARE(map.value(QStringLiteral("readers")).toList().first().toMap().value(QStringLiteral("position")).typeId(),
                 QMetaType::UInt);
        // outputs() returns the same list as the map's "outputs" entry.
        QCOMPARE(client.outputs(), outputs);
    }

    // The two JSON texts become maps only when they hold an object.
    void jsonTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("map");
        // An empty object gives the same empty map as every text that is not a JSON object, so the
        // map alone cannot tell these cases apart.
        QTest::newRow("empty") << "" << QVariantMap();
        QTest::newRow("an empty object") << "{}" << QVariantMap();
        QTest::newRow("an array") << "[1,2]" << QVariantMap();
        QTest::newRow("not JSON") << "scale=2" << QVariantMap();
        QTest::newRow("cut short") << R"({"scale":2)" << QVariantMap();
        QTest::newRow("an object") << R"({"audioStretch":false})" << QVariantMap{{"audioStretch", false}};
    }

    void jsonTexts()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, map);
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        // Both fields receive the same text, so each row checks the parsing rule for both keys at
        // once.
        probe.lastSnapshot().set_native_options(text.toStdString());
        probe.lastSnapshot().set_window_placement(text.toStdString());
        QCOMPARE(client.snapshot().value(QStringLiteral("nativeOptions")).toMap(), map);
        QCOMPARE(client.snapshot().value(QStringLiteral("windowPlacement")).toMap(), map);
    }

    // Volume and mute asked for show until the core acknowledges them; the rest of the audio is
    // the core's.
    void pendingAudio()
    {
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        probe.lastSnapshot().mutable_audio()->set_volume(100);
        probe.lastSnapshot().mutable_audio()->set_writable(true);
        // With the pending flag set, the requested volume and mute replace the core's values: 55
        // over the stored 100, and true over a mute the core never set.
        probe.requestedVolume() = 55;
        probe.requestedMuted() = true;
        probe.audioPending() = true;
        QVariantMap map = client.snapshot();
        QCOMPARE(map.value(QStringLiteral("volume")), QVariant(55));
        QCOMPARE(map.value(QStringLiteral("muted")), QVariant(true));
        // audioWritable is not part of the pending request and still comes from the core.
        QCOMPARE(map.value(QStringLiteral("audioWritable")), QVariant(true));
        // Once the flag is cleared, the core's values come back (100 and false), even though the
        // requested fields still hold 55 and true.
        probe.audioPending() = false;
        map = client.snapshot();
        QCOMPARE(map.value(QStringLiteral("volume")), QVariant(100));
        QCOMPARE(map.value(QStringLiteral("muted")), QVariant(false));
    }

    // outputsChanged comes only when the list differs from the one before.
    void outputsChanged()
    {
        UnwiredClient wired;
        // The client is taken through its handshake first, so the replies below reach it by its
        // normal reply path.
        wired.afterHandshake();
        QSignalSpy changed(&wired.client, &GameCoreClient::outputsChanged);
        // Builds a reply to a QUERY request with the given id, whose snapshot lists the given
        // outputs in the given order, and delivers it to the client.
        const auto answer = [&wired](quint64 id, std::initializer_list<std::pair<const char *, const char *>> outputs) {
            protocol::Envelope reply = gameReply(GameRequest::QUERY, "rf5_m102cn", id);
            for (const auto &[outputId, name] : outputs) {
                protocol::AudioOutput *output = reply.mutable_game_reply()->mutable_snapshot()->add_outputs();
                output->set_id(outputId);
                output->set_name(name);
            }
            wired.reply(reply, id);
        };
        // Trace: the first list raises the count to 1 and the same list again leaves it at 1. The
        // same two outputs swapped raise it to 2, so order counts. A renamed output raises it to
        // 3. An empty list raises it to 4 and empties outputs().
        answer(1, {{"", "Default"}, {"b", "B"}});
        QCOMPARE(changed.count(), 1);
        answer(2, {{"", "Default"}, {"b", "B"}});
        QCOMPARE(changed.count(), 1);
        answer(3, {{"b", "B"}, {"", "Default"}});
        QCOMPARE(changed.count(), 2);
        answer(4, {{"b", "Bee"}, {"", "Default"}});
        QCOMPARE(changed.count(), 3);
        answer(5, {});
        QCOMPARE(changed.count(), 4);
        QVERIFY(wired.client.outputs().isEmpty());
    }

    // Frame intervals only from a core that reports performance at version 1.
    void frameIntervals()
    {
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        // The intervals are stored on the last event, but they stay hidden until the client is
        // marked as performance-capable. A report from a core without that capability therefore
        // yields an empty list.
        probe.lastEvent().mutable_performance()->add_frame_intervals(16.6);
        probe.lastEvent().mutable_performance()->add_frame_intervals(17.2);
        QVERIFY(client.frameIntervals().isEmpty());
        probe.performanceCapable() = true;
        // Once the client is capable, the intervals come back in the order they were added.
        // Clearing the performance report empties them again, so they are read from the stored
        // event on each call.
        QCOMPARE(client.frameIntervals(), (QList<double>{16.6, 17.2}));
        probe.lastEvent().clear_performance();
        QVERIFY(client.frameIntervals().isEmpty());
    }

    // "No card" is translated in the context "Orvanel", at every read.
    void noCardIsTranslated()
    {
        GameCoreClient client;
        QTranslator catalogue;
        // The catalogue is loaded from the resource file and installed for the whole application.
        // It is removed again before the test ends, so no later translation is affected.
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        QCOMPARE(client.snapshot().value(QStringLiteral("cards")).toList().first().toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("无卡片"));
        QCoreApplication::removeTranslator(&catalogue);
        // After removal the same client gives the English label again, so the label is translated
        // when the map is built and is not kept from an earlier read.
        QCOMPARE(client.snapshot().value(QStringLiteral("cards")).toList().first().toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("No card"));
    }
};

QTEST_MAIN(tst_GameCoreSnapshot)
#include "tst_gamecoresnapshot.moc"
