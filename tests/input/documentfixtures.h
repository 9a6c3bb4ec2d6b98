/*
 * Builds the JSON texts and protobuf devices that the input binding tests load, so each test
 * starts from one known game. The catalogue's sixteen actions are the ids that the aim section,
 * the head group, the presentation zones and the profile's bindings all refer to. profile(version)
 * adds or leaves out keys by the format version, so one builder can produce every revision a test
 * needs. loaded() serializes draft, defaults and catalogue compactly, passes them to
 * InputBindingDocument::parse, logs the parse error with qWarning if parsing fails, and returns
 * the document either way.
 */
#pragma once

// A light-gun game for the input binding document tests: a catalogue with presentation, aim and
// position sections, a profile whose player 1 aims and shoots through the game window's pointer,
// and devices as the live capture reports them.

#include "inputbindingdocument.h"
#include "orvanel_protocol.pb.h"

#include <QJsonDocument>
#include <QTest>

#include <initializer_list>

namespace fixtures {

using orvanel::InputBindingDocument;

inline QByteArray text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QJsonObject action(const char *id, int kind, const char *group = nullptr)
{
    // The label is the id upper-cased, for example "p1-fire" becomes "P1-FIRE".
    QJsonObject a{{"id", id}, {"kind", kind}, {"label", QString::fromLatin1(id).toUpper()}};
    // With no group the key is left out entirely, as for "service".
    if (group)
        a.insert("group", group);
    return a;
}

inline QJsonArray actions()
{
    return {
        action("coin", 0, "cabinet"),      action("service", 0),
        action("p1-fire", 0, "p1"),        action("p1-reload", 0, "p1"),
        action("p1-offscreen", 0, "p1"),   action("p1-x", 3, "p1"),
        action("p1-y", 3, "p1"),           action("p1-steer", 1, "p1"),
        action("p1-gas", 4, "p1"),         action("p1-spin", 2, "p1"),
        action("p1-lean", 1, "p1"),        action("p1-crouch", 4, "p1"),
        action("p1-recenter", 0, "p1"),    action("p2-fire", 0, "p2"),
        action("p2-x", 3, "p2"),           action("p2-y", 3, "p2"),
    };
}

inline QJsonObject aimSection()
{
    // The test entry is the only pattern description: 640 × 480 with the region 0, 0, 1, 1.
    const QJsonObject test{{"version", 1}, {"width", 640}, {"height", 480}, {"region", QJsonArray{0, 0, 1, 1}}};
    // The "side" surface carries only its id, and player p2 has no offscreen or reload action, so
    // both the full and the minimal form of an entry are present.
    return QJsonObject{
        {"version", 1},
        {"surfaces", QJsonArray{QJsonObject{{"id", "main"}, {"name", "Main screen"}, {"test", test}},
                                QJsonObject{{"id", "side"}}}},
        {"players", QJsonArray{QJsonObject{{"id", "p1"}, {"surface", "main"}, {"station", 0}, {"endpoint", 0},
                                           {"slot", 0}, {"x", "p1-x"}, {"y", "p1-y"}, {"trigger", "p1-fire"},
                                           {"offscreen", "p1-offscreen"}, {"reload", "p1-reload"}},
                               QJsonObject{{"id", "p2"}, {"surface", "side"}, {"station", 1}, {"endpoint", 1},
                                           {"slot", 1}, {"x", "p2-x"}, {"y", "p2-y"}, {"trigger", "p2-fire"}}}},
    };
}

inline QJsonObject headGroup()
{
    // The head group reuses the p1 actions p1-lean, p1-crouch and p1-recenter as its x, y and
    // recenter.
    return QJsonObject{{"id", "head-p1"}, {"label", "Head"}, {"group", "p1"},
                       {"x", "p1-lean"}, {"y", "p1-crouch"}, {"recenter", "p1-recenter"}};
}

inline QJsonObject catalog()
{
    return QJsonObject{
        {"version", 1},
        {"actions", actions()},
        {"presentation", QJsonObject{{"version", 1}, {"layout", "gun-cabinet"},
                                     {"zones", QJsonObject{{"p1", QJsonArray{"p1-fire", "", "p1-reload"}}}},
                                     {"keypads", QJsonObject{{"cabinet", QJsonArray{"coin"}}}}}},
        {"aim", aimSection()},
        {"position", QJsonObject{{"version", 1}, {"groups", QJsonArray{headGroup()}}}},
    };
}

inline QJsonObject role(const char *id, const char *backend, const char *key, int kind, bool aggregate, int version)
{
    QJsonObject r{{"id", id}, {"backend", backend}, {"key", key}, {"kind", kind}, {"aggregate", aggregate}};
    // The "manual" key exists only from version 3 on.
    if (version >= 3)
        r.insert("manual", false);
    return r;
}

inline QJsonObject calibration(bool enabled = false, bool unipolar = false, double minimum = -1, double center = 0,
                               double maximum = 1)
{
    return QJsonObject{{"enabled", enabled}, {"unipolar", unipolar}, {"minimum", minimum},
                       {"center", center}, {"maximum", maximum}};
}

inline QJsonObject binding(int version, const char *action, const char *roleId, int kind, int index, int mode,
                           double press = 0.5, double release = 0.25)
{
    // The deadzone is 0.1 for mode 1 and 0 otherwise, and the element's channel is always 0.
    QJsonObject b{{"action", action}, {"role", roleId},
                  {"element", QJsonObject{{"kind", kind}, {"index", index}, {"channel", 0}}},
                  {"mode", mode}, {"scale", 1.0}, {"deadzone", mode == 1 ? 0.1 : 0.0},
                  {"press", press}, {"release", release}, {"pulse_us", 0}};
    // Calibration appears from version 4 and output from version 5, so a version-3 profile has
    // neither.
    if (version >= 4)
        b.insert("calibration", calibration());
    if (version >= 5)
        b.insert("output", 1.0);
    return b;
}

// Binding positions of profile(version).
enum { CoinKey, FireButton, ReloadButton, OffscreenButton, AimX, AimY, P2FireKey, SteerAxis };

inline QJsonObject profile(int version = 5)
{
    QJsonObject p{{"version", version}, {"game", "gun-game"}};
    // The three roles keep the order keyboard, window, pad, with kinds 0, 1 and 2.
    p.insert("roles", QJsonArray{role("keyboard", "keyboard", "", 0, true, version),
                                 role("window", "viper-window", "main", 1, false, version),
                                 role("pad", "xinput", "pad-0", 2, false, version)});
    // The bindings keep the order of the enum above, so CoinKey is index 0 and SteerAxis index 7.
    p.insert("bindings", QJsonArray{binding(version, "coin", "keyboard", 0, 6, 0),
                                    binding(version, "p1-fire", "window", 1, 0, 0),
                                    binding(version, "p1-reload", "window", 1, 1, 0),
                                    binding(version, "p1-offscreen", "window", 1, 2, 0),
                                    binding(version, "p1-x", "window", 4, 0, 3),
                                    binding(version, "p1-y", "window", 4, 1, 3),
                                    binding(version, "p2-fire", "keyboard", 0, 30, 0),
                                    binding(version, "p1-steer", "pad", 2, 0, 1)});
    // The default version 5 gets neither the displays and aims arrays (from 6) nor positions (from
    // 7).
    if (version >= 6) {
        p.insert("displays", QJsonArray{});
        p.insert("aims", QJsonArray{});
    }
    if (version >= 7)
        p.insert("positions", QJsonArray{});
    return p;
}

// A document loaded from the fixture texts; fails the calling test when they do not load.
inline InputBindingDocument loaded(const QJsonObject &draft = profile(), const QJsonObject &defaults = profile(),
                                   const QJsonObject &catalogue = catalog())
{
    InputBindingDocument document;
    QString error;
    // parse takes the draft, then the catalogue, then the defaults, while this function's
    // parameters are ordered draft, defaults, catalogue.
    if (!document.parse(text(draft), text(catalogue), text(defaults), error))
        qWarning("fixture document did not load: %s", qPrintable(error));
    return document;
}

inline orvanel::protocol::InputDevice device(quint64 id, const char *backend, const char *key, unsigned kind,
                                             std::initializer_list<std::pair<unsigned, unsigned>> elements,
                                             unsigned pointerDomain = 0)
{
    orvanel::protocol::InputDevice d;
    d.set_id(id);
    d.set_backend(backend);
    d.set_key(key);
    d.set_kind(kind);
    d.set_pointer_domain(pointerDomain);
    // Each pair is (element kind, index); the channel is left unset here, unlike element().
    for (const auto &[kindOfElement, index] : elements) {
        orvanel::protocol::InputElement *e = d.add_elements();
        e->set_kind(kindOfElement);
        e->set_index(index);
    }
    return d;
}

// A mouse of the "pointer" backend: motion (relative 0, 1), wheel (relative 2), three buttons.
inline orvanel::protocol::InputDevice mouse(quint64 id = 11, const char *key = "mouse-0")
{
    // The element list is three kind-3 elements at indexes 0 to 2, then three kind-1 elements at
    // indexes 0 to 2.
    return device(id, "pointer", key, 1, {{3, 0}, {3, 1}, {3, 2}, {1, 0}, {1, 1}, {1, 2}});
}

// A controller: sticks (axis 0 to 3), triggers (axis 4, 5), buttons 0 to 3.
inline orvanel::protocol::InputDevice pad(quint64 id = 21, const char *key = "pad-0")
{
    return device(id, "xinput", key, 2, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {1, 0}, {1, 1}, {1, 2}, {1, 3}});
}

inline orvanel::protocol::InputElement element(unsigned kind, unsigned index, unsigned channel = 0)
{
    orvanel::protocol::InputElement e;
    e.set_kind(kind);
    e.set_index(index);
    e.set_channel(channel);
    return e;
}

inline QJsonObject bindingAt(const InputBindingDocument &document, int index)
{
    // index counts positions in the bindings array, so the enum names above can be passed
    // directly.
    return document.bindings().at(index).toObject();
}

} // namespace fixtures
