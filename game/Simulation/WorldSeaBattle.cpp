#include "World.h"

// The battle arena is not part of this build: no battle can be set up, so an encounter is refused, as one with no
// player's side is, and the convoys sail on unchanged.
std::uint16_t World::CreateSeaBattle(std::uint16_t /*attacker*/, std::uint16_t /*defender*/, std::uint16_t /*town*/)
{
    return None16;
}
