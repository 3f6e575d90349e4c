#include "SeaBattleBase.h"
#include "NotBuiltYet.h"

void SeaBattleBase::HandleShipContact(std::uint32_t, std::uint32_t)
{
    throw CNotBuiltYet("SeaBattleBase::HandleShipContact (the ship contacts)");
}

void SeaBattleBase::CheckApproach(std::uint32_t, std::uint32_t)
{
    throw CNotBuiltYet("SeaBattleBase::CheckApproach (the ship contacts)");
}

bool SeaBattleBase::Collide(std::uint32_t, std::uint32_t)
{
    throw CNotBuiltYet("SeaBattleBase::Collide");
}

void SeaBattleBase::BoardingContact(std::uint32_t, std::uint32_t)
{
    throw CNotBuiltYet("SeaBattleBase::BoardingContact");
}

bool SeaBattleBase::HullOverlap(std::uint32_t, std::uint32_t, std::int32_t&, std::int32_t&) const
{
    throw CNotBuiltYet("SeaBattleBase::HullOverlap");
}

bool SeaBattleBase::HitEdge(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t&,
                            std::int32_t&, std::int32_t&) const
{
    throw CNotBuiltYet("SeaBattleBase::HitEdge");
}

void SeaBattleBase::MarkAvoidance(std::uint32_t, std::uint32_t, std::int32_t, std::int32_t)
{
    throw CNotBuiltYet("SeaBattleBase::MarkAvoidance");
}
