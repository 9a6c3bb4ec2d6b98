#pragma once

#include <QSize>
#include <QString>

// Input documents written as a core's input service serves them: "actions.json" and
// "defaults.json" in "<package>/input/<native game id>/".
namespace inputfixtures {

// "wcombat": a coin, and per player a keyboard trigger ("trigger", "p2-trigger") and aiming with
// the system cursor of the game window. With `secondMouse` player 2 aims with a mouse of its own
// (role "mouse-2"), so player 1's system cursor overlaps a mouse that moves on its own.
bool writeWorldCombat(const QString &package, bool secondMouse);

// "pm2008_m203cn": six drum zones per player on the "pm2008" layout ("blue1" on zone 4, key F), the
// cabinet's coin, service and test keys; player 2's drums start unbound.
bool writePercussionMaster2008(const QString &package);

// "pm2_m103cn": six drum zones per player on the "pm2008" layout ("p1-blue1" ... "p2-rim-right"),
// the cabinet's coin, service and test keys, and keyboard defaults for every action.
bool writePercussionMaster2(const QString &package);

// The four keypad and driving cabinets of the IGS PC system: "pm3_m100cn" (six drum zones and a
// keypad per player), "wedo2_m208tw" (one player group whose keypad keys are cabinet buttons),
// "sd3_m109cn" and "sd2_m207cnc" (split keyboard steering with fixed outputs, pedals, the wheel's
// buttons; SD2 has no menu buttons and a second pair of steering keys).
bool writeKeypadCabinets(const QString &package);

// "sd1_m112cn" (Speed Driver): the cabinet's coins ("coin", "p2-coin"), service and test, and for
// each player eight actions on the "sd1" layout: steering on two keys with outputs -1 and 1, gas,
// brake, two gears, the buttons "menu-left" and "menu-right" beside the wheel and a start button
// ("start1", "start2"); player 2's ids begin with "p2-". Player 2's start is on the key "2".
bool writeSpeedDriver1(const QString &package);

// A racing game of linked cabinets, one player a cabinet: the coin, and per player ("p1" to
// "p<players>") a start button and the gas pedal; the starts on the keys 1 to 4, the pedals unbound.
bool writeLinkedRacing(const QString &package, const QString &game, int players);

// "p9112-japan" (Police 911 2): a coin, player 1's gun aiming with the game window's pointer and
// the body sensor as a head position ("body-lean", "body-crouch", recentered by the digital
// "body-recenter"), and player 2's gun.
bool writePolice911(const QString &package);

// "p9112-japan" as a one-player cabinet on the keyboard alone: the cabinet keys and player 1's
// trigger and start, no group "p2".
bool writeSoloPolice911(const QString &package);

// An inventory for the mock input service (ORVANEL_MOCK_INPUT_INVENTORY) with two mice, the
// second the one that "mouse-2" names.
bool writeMiceInventory(const QString &path);

// An inventory of the Viper game window's pointer (the role "window" of wcombat's documents) and
// one display; with a size, the display names the screen of that size at the origin, where the
// aim test can run.
bool writeWindowInventory(const QString &path, const QSize &screen = {});

// An inventory of the private sources: "Orvanel private gun" (two absolute axes and two buttons)
// and "Orvanel private position" (a joystick with two axes, also relative).
bool writePrivateInventory(const QString &path);

// The aim tuning core's inventory: the system cursor "d:1", the pointer "d:2" whose nature follows
// "control.json" in the core's state folder (relative, or unidentified until it moves), and the
// button-only "d:3"; its display names the screen of that size at the origin.
bool writeTuningInventory(const QString &path, const QSize &screen);

} // namespace inputfixtures
