#pragma once

// The textures of sails and flags: per player a sail texture at three detail levels composed from the
// plain sail and the player's emblem, the pirate and plain sails and four levels of sail damage, loaded
// on first use.
class CFlagger
{
public:
    CFlagger() = default;
    CFlagger(const CFlagger&) = delete;
    CFlagger& operator=(const CFlagger&) = delete;
    virtual ~CFlagger() = default;

    // Drops every texture; each is composed or loaded again on its next use.
    virtual void RebuildTextures();
    // Kept for its place among the operations; it does nothing.
    virtual void Reserved1();
};
