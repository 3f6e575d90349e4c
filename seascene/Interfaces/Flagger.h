#pragma once

#include "d3d8.h"

class CBaseResrc;

// The textures of sails and flags: per player a sail texture at three detail levels composed from the
// plain sail and the player's emblem, the pirate and plain sails and four levels of sail damage, loaded
// on first use.
class CFlagger
{
public:
    static constexpr int kPlayers = 8;
    static constexpr int kPirate = 8;
    static constexpr int kPlain = 9;
    static constexpr int kSailRows = 4;
    static constexpr int kDamageGroups = 3;
    static constexpr int kDamageLevels = 4;

    CFlagger() = default;
    CFlagger(const CFlagger&) = delete;
    CFlagger& operator=(const CFlagger&) = delete;
    virtual ~CFlagger();

    // Drops every texture; each is composed or loaded again on its next use.
    virtual void RebuildTextures();
    // Kept for its place among the operations; it does nothing.
    virtual void Reserved1();

    // The sail texture of a row (0 to 3) for a player (0 to 7, 8 the pirate, any other the plain sails); null for
    // any other row. A player's first request composes the player's files.
    IDirect3DTexture8* SailTexture(int row, int player);
    // The damage texture of a row for damage level 1 to 4; null for level 0 or above 4.
    IDirect3DTexture8* DamageTexture(int row, int level);
    // Composes the player's sail textures of rows 0 and 1 from the plain sails and the player's emblem, after
    // dropping the damage textures and the player's own; false when a picture could not be read (a player who
    // chose none), and the player sails under the plain sails.
    bool ComposePlayer(int player);
    // The sail picture with the emblem's non-white pixels in its part from (0, 0) to (64, 64), its alpha kept,
    // written to the output file; the output's folder is made when it does not exist. False, and nothing written,
    // when either picture is no file on the disk.
    bool ComposeEmblem(const char* sailFile, const char* emblemFile, const char* outputFile);

    // The references as they stand, for the tests: sail group 0 to 9 (players, pirate, plain) by row, damage
    // group by level 1 to 4.
    CBaseResrc* SailReference(int group, int row) const { return m_sails[group][row]; }
    CBaseResrc* DamageReference(int group, int level) const { return m_damage[group][level - 1]; }

private:
    void ReleaseGroup(CBaseResrc** group, int count);
    // The group's files: the player's own, or the plain sails for a player whose own could not be composed.
    void LoadSailGroup(int group, int player, bool plain);

    CBaseResrc* m_damage[kDamageGroups][kDamageLevels] = {};
    CBaseResrc* m_sails[kPlain + 1][kSailRows] = {};
};
