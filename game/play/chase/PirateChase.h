#pragma once

// A sea battle forced as the computer forces one, for the scripted runs and the whole-frame benchmark: the player's
// convoy sails at the pirate at sea nearest to it, and once within the reach in which a follower keeps its target,
// the pirate is told to follow it (command 4), as a hunter is, and meets it.
#include <cstdint>

class CKonvoi;

namespace NPlay
{
// The computer's pirate convoy at sea nearest to the convoy, by the world's tables; nullptr when none is at sea.
CKonvoi* NearestPirate(const CKonvoi& convoy);

class CPirateChase
{
public:
    // A follower keeps its target while this near (the square of 300).
    static constexpr std::int64_t kReachSquared = 300 * 300;

    // One step of the chase for the convoy: true once the nearest pirate is within reach and in the convoy's
    // encounters (a pirate it passed by unasked is left for the next).
    // Before that the convoy is given a course at the pirate each time the pirate is well away from the last aim,
    // as each course sets out anew.
    bool Step(const CKonvoi& convoy);

    // The pirate of the last step is told to follow the convoy.
    void TellToFollow(const CKonvoi& convoy) const;

private:
    std::uint16_t m_pirate = 0xFFFF;
    bool m_aimed = false;
    std::int32_t m_aimX = 0;
    std::int32_t m_aimY = 0;
};
} // namespace NPlay
