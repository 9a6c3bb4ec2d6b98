/*
 * Implements the settings core lookup over two public lists that a test fills directly. Each
 * lookup scans its list in order and returns a copy of the first entry whose system, core or game
 * identifier matches, or nullopt when none does.
 */
#pragma once

#include "settingscorelookup.h"

#include <QHash>

// An in-memory stand-in for the core manager: tests add cores and games by hand.
class FakeSettingsCores : public orvanel::SettingsCoreLookup
{
public:
    // Duplicate identifiers are allowed, but only the first matching entry in list order is ever
    // returned.
    QList<orvanel::SettingsCoreInfo> cores;
    QList<orvanel::SettingsGameInfo> games;

    std::optional<orvanel::SettingsCoreInfo> lookupCoreForSystem(const QString &systemId) const override
    {
        for (const auto &core : cores) {
            if (core.systemId == systemId)
                return core;
        }
        return std::nullopt;
    }

    std::optional<orvanel::SettingsCoreInfo> lookupCore(const QString &coreId) const override
    {
        for (const auto &core : cores) {
            if (core.coreId == coreId)
                return core;
        }
        return std::nullopt;
    }

    std::optional<orvanel::SettingsGameInfo> lookupGame(const QString &gameId) const override
    {
        for (const auto &game : games) {
            if (game.gameId == gameId)
                return game;
        }
        return std::nullopt;
    }
};
