#include "PirateChase.h"

#include "CommandRecord.h"
#include "CommandType.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "World.h"

#include <climits>
#include <cmath>

namespace
{
std::int64_t SquaredDistance(const CKonvoi& a, const CKonvoi& b)
{
    const std::int64_t dx = std::int64_t(a.WholeX()) - b.WholeX();
    const std::int64_t dy = std::int64_t(a.WholeY()) - b.WholeY();
    return dx * dx + dy * dy;
}
} // namespace

namespace NPlay
{
CKonvoi* NearestPirate(const CKonvoi& convoy)
{
    CKonvoi* nearest = nullptr;
    std::int64_t best = INT64_MAX;
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
    {
        CKonvoi* pirate = World::GetLiveKonvoi(k);
        // One the convoy passed by unasked stays out of its encounters until it has been out of sight.
        if (!pirate || pirate->GetBattleKind() != CONVOY_PIRATE || pirate->town != 255 || convoy.IsIgnored(k))
            continue;
        if (const std::int64_t distance = SquaredDistance(*pirate, convoy); distance < best)
        {
            best = distance;
            nearest = pirate;
        }
    }
    return nearest;
}

bool CPirateChase::Step(const CKonvoi& convoy)
{
    // Pirates sail on: the nearest is sought anew at each step.
    const CKonvoi* pirate = NearestPirate(convoy);
    if (!pirate)
        return false;
    m_pirate = pirate->index;
    if (SquaredDistance(convoy, *pirate) <= kReachSquared)
        return convoy.IsTracked(pirate->index);
    // Compared in doubles: the first aim is far from any pirate.
    if (m_aimed && std::hypot(double(pirate->WholeX()) - m_aimX, double(pirate->WholeY()) - m_aimY) <= 40.0)
        return false;
    m_aimed = true;
    m_aimX = pirate->WholeX();
    m_aimY = pirate->WholeY();
    CommandRecord course;
    course.Reset();
    course.type = CmdConvoySetCourse;
    course.a1 = convoy.index;
    course.a2 = 255;
    course.a3 = static_cast<std::uint32_t>(m_aimX);
    course.a4 = static_cast<std::uint32_t>(m_aimY);
    GetNetGame().EnqueueCommand(course);
    return false;
}

void CPirateChase::TellToFollow(const CKonvoi& convoy) const
{
    CommandRecord follow;
    follow.Reset();
    follow.type = CmdConvoyFollow;
    follow.a1 = m_pirate;
    follow.SetU16(8, convoy.index);
    GetNetGame().EnqueueCommand(follow);
}
} // namespace NPlay
