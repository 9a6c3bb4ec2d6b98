#!/usr/bin/env python3
"""Checks the built-in "game-information.json" and "game-compatibility.json" against the tables
they were written from: titles with their makers, years, players and genres, the alias rows, the
editions, and one reviewed verdict per alias."""

import json
import sys

# title key: (manufacturer, year, players, English genre, Chinese genre)
TITLES = {
    "igspc.pm1plus": ("IGS", 2006, None, "Rhythm", "音乐节奏"),
    "igspc.pm2": ("IGS", 2006, None, "Rhythm", "音乐节奏"),
    "igspc.pm2008": ("IGS", 2008, None, "Rhythm", "音乐节奏"),
    "igspc.pm3": ("IGS", 2011, {"localMax": 2}, "Rhythm", "音乐节奏"),
    "igspc.rf4": ("IGS", 2003, {"localMax": 2}, "Rhythm", "音乐节奏"),
    "igspc.rf5": ("IGS", 2005, {"localMax": 2}, "Rhythm", "音乐节奏"),
    "igspc.sd1": ("IGS", 2004, None, "Racing", "赛车"),
    "igspc.sd2": ("IGS", 2008, None, "Racing", "赛车"),
    "igspc.sd3": ("IGS", 2010, None, "Racing", "赛车"),
    "igspc.szz": ("IGS", 2002, None, "Puzzle", "益智"),
    "igspc.wedo2": ("IGS", 2010, None, "Rhythm", "音乐节奏"),
    "konami-viper.boxingm": ("Konami", 2001, {"localMax": 1}, "Boxing", "拳击"),
    "konami-viper.code1d": ("Konami", 2000, {"localMax": 2}, "Driving", "驾驶"),
    "konami-viper.gticlub2": ("Konami", 2000, {"localMax": 1}, "Racing", "赛车"),
    "konami-viper.jpark3": ("Konami", 2001, {"localMax": 2}, "Light-gun shooter", "光枪射击"),
    "konami-viper.mfightc": ("Konami", 2002, {"localMax": 1}, "Mahjong", "麻将"),
    "konami-viper.mocapb": ("Konami", 2001, {"localMax": 1}, "Boxing", "拳击"),
    "konami-viper.mocapglf": ("Konami", 2002, {"localMax": 4, "localMin": 1}, "Golf", "高尔夫"),
    "konami-viper.p911": ("Konami", 2000, {"localMax": 1}, "Light-gun shooter", "光枪射击"),
    "konami-viper.p9112": ("Konami", 2001, {"localMax": 1}, "Light-gun shooter", "光枪射击"),
    "konami-viper.ppp2nd": ("Konami", 2001, {"localMax": 1}, "Rhythm", "音乐节奏"),
    "konami-viper.sscopefh": ("Konami", 2002, {"localMax": 1}, "Light-gun shooter", "光枪射击"),
    "konami-viper.sscopex": ("Konami", 2001, {"localMax": 1}, "Light-gun shooter", "光枪射击"),
    "konami-viper.thrild2": ("Konami", 2001, {"localMax": 1}, "Racing", "赛车"),
    "konami-viper.tsurugi": ("Konami", 2001, {"localMax": 1}, "Action", "动作"),
    "konami-viper.wcombat": ("Konami", 2002, None, "Light-gun shooter", "光枪射击"),
    "konami-viper.xtrial": ("Konami", 2002, {"localMax": 1}, "Racing", "赛车"),
}

IGS_ALIASES = ["pm2008-m203cn", "pm3-m100cn", "rf4-e201cn", "rf5-m102cn", "sd1-m112cn", "sd2-m207cnc",
               "sd3-m109cn", "szz-m116cn", "wedo2-m208tw", "pm2-m103cn", "pm1plus-m302nc"]
VIPER_ALIASES = {
    "boxingm": ["boxingm"], "mocapglf": ["mocapglf"], "sscopefh": ["sscopefh"], "xtrial": ["xtrial"],
    "code1d": ["code1d", "code1db"], "gticlub2": ["gticlub2", "gticlub2ea"], "jpark3": ["jpark3", "jpark3u"],
    "mfightc": ["mfightc", "mfightcc"], "mocapb": ["mocapb", "mocapbj"], "p9112": ["p9112", "p9112-japan"],
    "ppp2nd": ["ppp2nd", "ppp2nda"], "tsurugi": ["tsurugi", "tsurugij"],
    "p911": ["p911", "p911-multiregion", "p911ac", "p911ed", "p911j", "p911k", "p911kc", "p911ud"],
    "sscopex": ["sogeki", "sscopex", "sscopex-japan", "sscopexu"],
    "thrild2": ["thrild2", "thrild2a", "thrild2c", "thrild2j"],
    "wcombat": ["wcombat", "wcombatj", "wcombatk", "wcombatu"],
}

EDITIONS = {
    "konami-viper.wcombat": {"players": {"localMax": 4}},
    "konami-viper.wcombatj": {"players": {"localMax": 4}},
    "konami-viper.wcombatk": {"players": {"localMax": 4}},
    "konami-viper.wcombatu": {"players": {"localMax": 2}, "year": "2002/2003"},
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def contains_key(value, key):
    if isinstance(value, dict):
        return key in value or any(contains_key(item, key) for item in value.values())
    if isinstance(value, list):
        return any(contains_key(item, key) for item in value)
    return False


def expected_aliases():
    aliases = {"igspc." + alias: "igspc." + alias.split("-")[0] for alias in IGS_ALIASES}
    for title, ids in VIPER_ALIASES.items():
        for game in ids:
            aliases["konami-viper." + game] = "konami-viper." + title
    return aliases


def main(information_path, compatibility_path):
    with open(information_path, encoding="utf-8") as source:
        information = json.load(source)
    with open(compatibility_path, encoding="utf-8") as source:
        compatibility = json.load(source)

    check(information.get("formatVersion") == 2, "formatVersion is not 2")
    check(information.get("revision") == 1, "revision is not 1")
    titles = information.get("titles", {})
    check(sorted(titles) == sorted(TITLES), "the title keys differ from the table")
    for key, (maker, year, players, genre_en, genre_zh) in TITLES.items():
        entry = titles.get(key, {})
        check(entry.get("manufacturer") == maker, key + ": manufacturer")
        check(entry.get("year") == year, key + ": year")
        check(entry.get("players") == players, key + ": players")
        locales = entry.get("locales", {})
        check(sorted(locales) == ["en", "zh-CN"], key + ": locales")
        check(locales.get("en", {}).get("genre") == genre_en, key + ": English genre")
        check(locales.get("zh-CN", {}).get("genre") == genre_zh, key + ": Chinese genre")
        for locale in ("en", "zh-CN"):
            block = locales.get(locale, {})
            check(set(block) <= {"summary", "genre"}, key + ": " + locale + " holds more than summary and genre")
            if key == "igspc.szz":
                check("summary" not in block, key + ": has a summary")
            else:
                summary = block.get("summary", "")
                check(isinstance(summary, str) and summary.strip() != "", key + ": " + locale + " summary missing")
        if key == "igspc.szz":
            check(entry.get("clearFields") == ["summary"], key + ": clearFields")
        else:
            check("clearFields" not in entry, key + ": unexpected clearFields")
    wcombat = titles.get("konami-viper.wcombat", {})
    check(wcombat.get("yearByRegion") == {"ja": 2002, "ea": "2002/2003", "ua": "2002/2003"}, "wcombat: yearByRegion")
    check(not contains_key(information, "dumpCredits"), "the file holds dumpCredits")

    aliases = information.get("aliases", {})
    check(len(aliases) == 51, "there are %d alias rows, not 51" % len(aliases))
    check(aliases == expected_aliases(), "the alias rows differ from the table")
    check(information.get("editions") == EDITIONS, "the editions differ from the table")

    check(compatibility.get("formatVersion") == 1, "compatibility formatVersion is not 1")
    games = compatibility.get("games", {})
    check(sorted(games) == sorted(aliases), "the compatibility keys are not the alias keys")
    check(all(verdict == "perfect" for verdict in games.values()), "a verdict is not perfect")

    for failure in failures:
        print("game tables:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
