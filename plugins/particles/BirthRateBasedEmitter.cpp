/*
 * Turns a birth rate and the active time into a whole number of particles for each step. Emit
 * advances the time, computes the total due since activation and leaves the difference from the
 * last total in m_toEmit; creating the particles is left to derived emitters.
 */
#include "BirthRateBasedEmitter.h"

#include "GanSceneParser.h"

#include <cmath>

CBirthRateBasedEmitter::CBirthRateBasedEmitter(const char* name, CTransformationNode* parent,
                                               CBaseParticleAnimator* animator)
    : CBaseEmitter(name, parent, animator)
{
}

CBirthRateBasedEmitter::CBirthRateBasedEmitter(const CBirthRateBasedEmitter& source, CTransformationNode* parent,
                                               const char* name)
    : CBaseEmitter(source, parent, name), m_birthRate(source.m_birthRate)
{
}

CBirthRateBasedEmitter::CBirthRateBasedEmitter(CXMLINode& element, CTransformationNode* parent)
    : CBaseEmitter(element, parent)
{
    float rate = BirthRate();
    element.ExactAttribute(rate, "BirtRate");
    BirthRate(rate);
}

bool CBirthRateBasedEmitter::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BIRTHRATEBASEDEMITTER || CBaseEmitter::WhoAreYou(kind);
}

void CBirthRateBasedEmitter::Save(CXMLONode& element) const
{
    CBaseEmitter::Save(element);
    // Always: left out, it would read back as the default rate, not as the 0 that the format leaves out.
    element.AddAttribute("BirtRate", BirthRate());
}

void CBirthRateBasedEmitter::BirthRate(float perSecond)
{
    // Stored as 16.16 fixed point. The total is then taken again at the new rate: going from 10 to
    // 20 a second after 10 seconds would otherwise release 100 particles at once.
    m_birthRate = static_cast<std::uint32_t>(std::lround(double(perSecond) * 65536.0));
    m_emitted = CountDue();
}

// Both factors keep 8 fraction bits, so the product has 16. At 10 a second for 2.5 seconds, 2560 *
// 640 >> 16 gives 25.
std::uint32_t CBirthRateBasedEmitter::CountDue() const
{
    // In 32 bits the product wraps after about a minute at 1,000 particles a second.
    return static_cast<std::uint32_t>((std::uint64_t(m_birthRate >> 8) * (m_activeTime >> 8)) >> 16);
}

void CBirthRateBasedEmitter::Emit(CBaseParticleAnimator*)
{
    AdvanceTime();
    const std::uint32_t due = CountDue();
    m_toEmit = static_cast<int>(due - m_emitted);
    m_emitted = due;
}
