/*
 * Builds the two-screen game's action catalogue and its default bindings as compact JSON, then
 * stores both under the "two_screens" key through the input service. The actions document links
 * each aim player to a surface and to action ids. The defaults document binds those same action
 * ids, so renaming an action means changing both builders. writeTwoScreenGame is the entry point;
 * the builders keep no state and can run in any order.
 */
#pragma once

// A light-gun game of two game screens that are windows of the game, written into the mock core's
// package in place of its built-in game: player 1 aims at "main" (screen 0, which has no aim test),
// player 2 at "side" (screen 1, testable in a 320 by 240 area); player 1 also leans and crouches.
// Its defaults aim both players with the game window's pointer.

#include "inputservicefixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace inputtest {

// Identifier tests use for this game; note it differs from the "two_screens" key the documents are
// written under.
inline const QString kTwoScreenGame = QStringLiteral("igspc.two-screens");

inline QByteArray twoScreenActions()
{
    // Each label is the id in upper case, so "p1-fire" is shown as "P1-FIRE".
    const auto action = [](const char *id, int kind, const char *group) {
        return QJsonObject{{"id", id}, {"kind", kind}, {"group", group}, {"label", QString::fromLatin1(id).toUpper()}};
    };
    // Ten actions in three groups; the number after each id is its kind, with every x and y axis
    // sharing one kind and lean and crouch each taking their own.
    const QJsonArray actions{action("coin", 0, "cabinet"), action("p1-fire", 0, "p1"),   action("p1-x", 3, "p1"),
                             action("p1-y", 3, "p1"),      action("p1-lean", 1, "p1"),   action("p1-crouch", 4, "p1"),
                             action("p1-recenter", 0, "p1"), action("p2-fire", 0, "p2"), action("p2-x", 3, "p2"),
                             action("p2-y", 3, "p2")};
    const QJsonObject test{{"version", 1}, {"width", 320}, {"height", 240}, {"region", QJsonArray{0, 0, 1, 1}}};
    // Players refer to surfaces and actions only by id string, so "main", "side" and each
    // "p1-…"/"p2-…" name here must match an id declared in this document; p1 uses station,
    // endpoint and slot 0 and p2 uses 1 for all three.
    const QJsonObject aim{
        {"version", 1},
        {"surfaces", QJsonArray{QJsonObject{{"id", "main"}, {"window", 0}},
                                QJsonObject{{"id", "side"}, {"window", 1}, {"test", test}}}},
        {"players", QJsonArray{QJsonObject{{"id", "p1"}, {"surface", "main"}, {"station", 0}, {"endpoint", 0}, {"slot", 0},
                                           {"x", "p1-x"}, {"y", "p1-y"}, {"trigger", "p1-fire"}},
                               QJsonObject{{"id", "p2"}, {"surface", "side"}, {"station", 1}, {"endpoint", 1}, {"slot", 1},
                                           {"x", "p2-x"}, {"y", "p2-y"}, {"trigger", "p2-fire"}}}}};
    // The head group takes lean as its x, crouch as its y and p1-recenter as its recenter action,
    // all in group p1.
    const QJsonObject head{{"id", "head-p1"}, {"label", "Head"}, {"group", "p1"},
                           {"x", "p1-lean"},  {"y", "p1-crouch"}, {"recenter", "p1-recenter"}};
    return QJsonDocument(QJsonObject{{"version", 1},
                                     {"actions", actions},
                                     {"aim", aim},
                                     {"position", QJsonObject{{"version", 1}, {"groups", QJsonArray{head}}}}})
        .toJson(QJsonDocument::Compact);
}

inline QByteArray twoScreenDefaults()
{
    // Every binding shares the same neutral settings (scale 1, no deadzone, press at 0.5, release
    // at 0.25, calibration off, channel 0, output 1); only the action, role, element kind and
    // index, and mode vary.
    const auto binding = [](const char *action, const char *role, int kind, int index, int mode) {
        return QJsonObject{{"action", action},
                           {"role", role},
                           {"element", QJsonObject{{"kind", kind}, {"index", index}, {"channel", 0}}},
                           {"mode", mode},
                           {"scale", 1.0},
                           {"deadzone", 0.0},
                           {"press", 0.5},
                           {"release", 0.25},
                           {"pulse_us", 0},
                           {"calibration", QJsonObject{{"enabled", false}, {"unipolar", false}, {"minimum", -1},
                                                       {"center", 0}, {"maximum", 1}}},
                           {"output", 1.0}};
    };
    // A role names the backend an element comes from; the keyboard role is aggregate and keyless,
    // while the window role uses the "viper-window" backend keyed "main".
    const auto role = [](const char *id, const char *backend, const char *key, int kind, bool aggregate) {
        return QJsonObject{{"id", id},     {"backend", backend},     {"key", key},
                           {"kind", kind}, {"aggregate", aggregate}, {"manual", false}};
    };
    // p1 and p2 bind x to the same window element (kind 4, index 0) and y to index 1, so one
    // pointer aims both players; p2-fire, lean, crouch and recenter get no default binding, and
    // displays, aims and positions start empty.
    return QJsonDocument(
               QJsonObject{{"version", 7},
                           {"game", "two_screens"},
                           {"roles", QJsonArray{role("keyboard", "keyboard", "", 0, true),
                                                role("window", "viper-window", "main", 1, false)}},
                           {"bindings", QJsonArray{binding("coin", "keyboard", 0, 34, 0),
                                                   binding("p1-fire", "window", 1, 0, 0), binding("p1-x", "window", 4, 0, 3),
                                                   binding("p1-y", "window", 4, 1, 3), binding("p2-x", "window", 4, 0, 3),
                                                   binding("p2-y", "window", 4, 1, 3)}},
                           {"displays", QJsonArray{}},
                           {"aims", QJsonArray{}},
                           {"positions", QJsonArray{}}})
        .toJson(QJsonDocument::Compact);
}

// Both documents go under the same game key, actions first, then defaults.
inline void writeTwoScreenGame(const InputService &service)
{
    service.writeDocument(QStringLiteral("two_screens"), "actions", twoScreenActions());
    service.writeDocument(QStringLiteral("two_screens"), "defaults", twoScreenDefaults());
}

} // namespace inputtest
