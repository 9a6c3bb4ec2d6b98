#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvanel::protocol {
class InputDevice;
class InputElement;
} // namespace orvanel::protocol

namespace orvanel {

// Role id to the 64-bit runtime id of the device the input editing session assigned to it.
using RoleAssignments = QHash<QString, quint64>;

// The working copy of one game's input configuration while the user edits it: the draft,
// confirmed and default profiles and the game's action catalogue with its presentation, aim and
// position sections. Loading is all or nothing; every edit changes `draft` only, completely or not
// at all, and leaves the document as it was when it refuses. Lives on the GUI thread; no locks.
class InputBindingDocument
{
public:
    QJsonObject draft;        // the binding profile being edited
    QJsonObject saved;        // the profile the core last loaded or confirmed
    QJsonObject defaults;     // the game's default profile
    QJsonObject presentation; // the catalogue's "presentation" section (version 1), else empty
    QJsonObject aim;          // the catalogue's "aim" section (version 1), else empty
    QJsonObject position;     // the catalogue's "position" section (version 1), else empty
    QJsonArray actions;       // the catalogue's "actions" as received

    // Loads the profile, catalogue and defaults texts. False leaves the document unchanged and
    // `error` holding the reason; true clears `error`.
    bool parse(const QByteArray &profileText, const QByteArray &catalogText, const QByteArray &defaultsText,
               QString &error);
    // Replaces `saved` with a confirmed profile text of the same game.
    bool parseProfile(const QByteArray &profileText);

    QJsonArray roles() const;
    QJsonArray bindings() const;
    QJsonArray aims() const;
    QByteArray toJson() const; // `draft` as compact JSON

    // Binding edits. Indexes are 0-based positions in the draft's "bindings"; -1 appends.
    bool bindInput(const QString &action, int index, const protocol::InputDevice &device,
                   const protocol::InputElement &element, float liveDirection, bool manualAssignment,
                   const RoleAssignments &roleAssignments, QString &assignedRole, QString &error,
                   float outputDirection);
    bool bindKey(const QString &action, int index, unsigned usage, float outputDirection);
    bool appendKey(const QString &action, unsigned usage);
    bool setKeyUsage(int index, unsigned usage);
    bool removeBinding(int index);

    // Sets "deadzone", "scale", "calibration", "output", "press" and "release" of one binding when
    // the whole draft stays a valid profile; a refused value leaves its message in `error`.
    bool tuneBinding(int index, const QJsonObject &changes, QString &error);

    // Light-gun aiming of the player whose coordinate actions are `xAction` and `yAction`.
    bool setAimConfiguration(const QString &xAction, const QString &yAction, const protocol::InputDevice &device,
                             const QJsonObject &values, bool duplicateDevice,
                             const RoleAssignments &manualAssignments, QString &manualRole, QString &error);
    // Positions of the player's button bindings to the game window's pointer that are still as
    // the default profile has them.
    QList<int> defaultPointerButtons(const QString &xAction, const QString &yAction) const;
    // Positions of the player's unchanged mouse trigger bindings made by the aim configuration.
    QList<int> triggerBinding(const QString &playerId) const;

    // Head position of one group of the "position" section from two axes of one device.
    bool setPositionConfiguration(const QJsonObject &group, const protocol::InputDevice &device,
                                  const QJsonObject &values, bool duplicateDevice,
                                  const RoleAssignments &roleAssignments, QString &manualRole, QString &error);
    bool resetPosition(const QJsonObject &group);

    // Everything bound to the actions of one player group ("p1" to "p4").
    bool hasGroupBindings(const QString &group) const;
    bool clearPlayerBindings(const QString &group);

    // Default bindings through a backend's roles, and the game window's mouse ("viper-window").
    bool usesBackend(const QString &action, const QString &backend) const;
    bool bindBackend(const QString &action, const QString &backend);
    bool restoreWindowMouse(const QString &xAction, const QString &yAction, QString &message);
    bool clearSystemPointers(const QStringList &groups);

    // Takes a regional variant's profile into the draft when the cabinet controls and the profile
    // format match this game's.
    bool checkCompatible(const QByteArray &sourceProfile, const QJsonArray &sourceActions, QString &message);

    friend bool operator==(const InputBindingDocument &, const InputBindingDocument &) = default;
};

} // namespace orvanel
