/*
 * Turns each shot into a ball and a puff of smoke, and lets the puff go as particles over the
 * emitter steps that follow. Fire queues the puff in one list that all ships share, and Emit takes
 * from it only the puffs its own object queued. A puff keeps its position from the shot, but its
 * direction is worked out anew at each step from the ship's current matrix. Create has to come
 * before Fire, which does nothing without the emitter, and before ApplyParams, which needs the
 * renderer.
 */
#include "CannonSmoke.h"

#include "BattleEffects.h"
#include "BillBoardParticleRenderer.h"
#include "CannonBalls.h"
#include "GanAutoPtr.h"
#include "IEffectContainer.h"
#include "Matrix4x3.h"
#include "MatrixHelpers.h"
#include "MersenneTwister.h"
#include "ParticleCreationRecords.h"
#include "ShipDataContainer.h"
#include "UserEmitter.h"
#include "UserForce.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kSmokeWordScale = 1.0f / 4294967296.0f;
constexpr float kSmokeClockScale = 1.0f / 65536.0f;

std::vector<SSmokePuff>& PendingPuffs()
{
    static std::vector<SSmokePuff> puffs = []
    {
        std::vector<SSmokePuff> list;
        // Fire refuses a shot once kMaxPuffs are pending, so the list never outgrows this
        // reservation.
        list.reserve(CCannonSmoke::kMaxPuffs);
        return list;
    }();
    return puffs;
}

// Every shot overwrites its side's matrix, and all pending puffs of that side take the latest one.
struct SSideMatrices
{
    SSideMatrices()
    {
        MatrixIdentity(&matrices[0]);
        MatrixIdentity(&matrices[1]);
    }
    D3DXMATRIX matrices[2];
} s_sides;
} // namespace

// Adds to the upward speed at each call without regard to the step's length: a resting particle
// gains 0.25, one at speed 20 gains 0.45.
void CMyGravity::Apply(SParticleSpan& span, CUserForce*)
{
    for (std::uint32_t i = 0; i < span.count; ++i)
    {
        CVector& v = span.particles[i].velocity;
        v.y += 0.25f + 0.0005f * (v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    }
}

CCannonSmoke::CCannonSmoke(const CParticleParams* params) : m_params(params) {}

CCannonSmoke::~CCannonSmoke()
{
    // The shared list outlives this object, and a smoke later built at the same address would take
    // the leftover puffs for its own.
    DropPuffs();
}

const std::vector<SSmokePuff>& CCannonSmoke::Puffs()
{
    return PendingPuffs();
}

D3DXMATRIX& CCannonSmoke::SideMatrix(int index)
{
    return s_sides.matrices[index != 0 ? 1 : 0];
}

void CCannonSmoke::DropPuffs()
{
    std::vector<SSmokePuff>& puffs = PendingPuffs();
    puffs.erase(std::remove_if(puffs.begin(), puffs.end(), [this](const SSmokePuff& p) { return p.owner == this; }),
                puffs.end());
}

void CCannonSmoke::SetDetail(int level)
{
    static const int kCounts[3] = {1000, 250, 10};
    if (level >= 0 && level <= 2)
        m_particles = kCounts[level];
}

int CCannonSmoke::Create(ITransformationNode* shipNode, CShipDataContainer& container)
{
    m_particles = 1000;
    int made = 0;
    CBillBoardParticleRenderer* renderer = GanAutoPtr<CBillBoardParticleRenderer>::Find(kRenderer, shipNode);
    if (!renderer)
    {
        renderer = GanAutoPtr<CBillBoardParticleRenderer>(
            kRenderer, NGantrova::SCreateParticleRenderer{shipNode, std::uint32_t(m_particles)});
        if (renderer)
        {
            NGantrova::IEffectContainer* effects = renderer->EffectContainer(0);
            effects->Effect("CannonSmoke.bsd");
            effects->Texture("KanonenRauch05.vyr", 0);
            effects->Texture("shade.vyr", 1);
            renderer->ZSort(CBaseParticleAnimator::ZSORT_BACK_TO_FRONT);
            renderer->Priority(-100);
            ++made;
        }
    }
    if (!GanAutoPtr<CUserEmitter>::Find(kEmitter, shipNode))
    {
        container.CollectCannons();
        if (GanAutoPtr<CUserEmitter>(kEmitter, NGantrova::SCreateUserEmitter{shipNode, renderer, this}))
            ++made;
    }
    if (!GanAutoPtr<CUserForce>::Find(kForce, shipNode))
        GanAutoPtr<CUserForce>(kForce, NGantrova::SCreateUserForce{shipNode, renderer, &m_gravity});
    return made;
}

void CCannonSmoke::ApplyParams(ITransformationNode* shipNode, CShipDataContainer&)
{
    CBillBoardParticleRenderer* renderer = GanAutoPtr<CBillBoardParticleRenderer>::Find(kRenderer, shipNode);
    if (!renderer)
        return;
    // Just the renderer's own settings are copied here; Fire and Emit read the speeds, the rate
    // and the puff size from m_params at each use, so changes to those need no new call.
    renderer->LifeTime(m_params->smokeLifeTime);
    renderer->Damping(m_params->smokeDamping);
    renderer->Scale(CVector(m_params->smokeScaleStart, m_params->smokeScaleEnd, 0, 0));
}

void CCannonSmoke::PuffVelocity(float velocity[4], const D3DXMATRIX& side, const D3DXMATRIX& world, float speed)
{
    // The word is thrown away, but removing the draw would shift the sequence for everything that
    // draws later.
    MersenneTwister::Instance().Next();
    const D3DXVECTOR4 along = {0, speed, 0, 0};
    D3DXVECTOR4 turned;
    TransformVector4(&turned, &side, &along);
    // A w of 0 keeps the world matrix's translation out, so that the direction is turned but not
    // moved.
    turned.w = 0;
    D3DXVECTOR4 out;
    TransformVector4(&out, &world, &turned);
    velocity[0] = out.x;
    velocity[1] = out.y;
    velocity[2] = out.z;
    velocity[3] = 0;
}

void CCannonSmoke::Fire(ITransformationNode* shipNode, ITransformationNode* root, SCannonList& cannons, int side,
                        CCannonBalls& balls, std::uint32_t kind)
{
    if (!shipNode)
        return;
    CUserEmitter* emitter = GanAutoPtr<CUserEmitter>::Find(kEmitter, shipNode);
    std::vector<SSmokePuff>& puffs = PendingPuffs();
    // Checked before anything changes, so a refused shot doesn't cost the cannon its turn.
    if (!emitter || cannons.entries.empty() || puffs.size() >= kMaxPuffs)
        return;
    // A list cut shorter since the last shot starts again at its first cannon.
    if (cannons.next >= cannons.entries.size())
        cannons.next = 0;
    const D3DXMATRIX& world = shipNode->FinalTrfm();
    const std::array<float, 4>& cannon = cannons.entries[cannons.next];
    const D3DXVECTOR4 local = {cannon[0], cannon[1], cannon[2], cannon[3]};
    D3DXVECTOR4 at;
    TransformVector4(&at, &world, &local);

    D3DXMATRIX& matrix = SideMatrix(side);
    // Tips the up axis by a quarter turn plus the tilt, to opposite sides: with a tilt of 0.1,
    // side 0 gets about 1.6708 and any other side -1.6708.
    const float roll = side != 0 ? -kQuarterTurn - m_tilt : m_tilt + kQuarterTurn;
    D3DXMATRIX aboutZ, aboutY;
    MatrixRotationAxis(&aboutZ, &roll, 2);
    MatrixRotationAxis(&aboutY, &m_turn, 1);
    MatrixMultiplyAffine(&matrix, &aboutZ, &aboutY);

    SSmokePuff puff;
    std::memcpy(puff.position, &at, sizeof puff.position);
    puff.side = &matrix;
    // A negative setting counts as 0; such a puff is still queued, and Emit removes it when it
    // next visits it.
    puff.remaining = m_params->puffParticles > 0 ? unsigned(m_params->puffParticles) : 0u;
    puff.start = emitter->ActiveTime();
    puff.owner = this;

    float velocity[4];
    // The ball leaves at the smoke's highest speed, along the same axis as the puff.
    PuffVelocity(velocity, matrix, world, m_params->smokeSpeedMax);
    balls.FireBall(root, puff.position, velocity, kind);
    puffs.push_back(puff);
    cannons.next = (cannons.next + 1) % cannons.entries.size();
}

void CCannonSmoke::Emit(CUserEmitter* emitter, unsigned activeTime)
{
    CBaseParticleAnimator* animator = emitter->Animator();
    ITransformationNode* shipNode = emitter->ParentNode();
    if (!shipNode)
        return;
    std::vector<SSmokePuff>& puffs = PendingPuffs();
    // The walk ends once it has visited as many puffs as the list still holds, so after a removal the last
    // puff waits for the next step.
    std::size_t visited = 0;
    std::size_t i = 0;
    while (i < puffs.size() && visited < puffs.size())
    {
        ++visited;
        SSmokePuff& puff = puffs[i];
        if (puff.owner != this)
        {
            ++i;
            continue;
        }
        // Unsigned subtraction survives a wrap of the clock: from 0xFFFF0000 to 0x00010000 is
        // 0x20000, or 2 seconds.
        const float since = float(std::uint32_t(activeTime - puff.start)) * kSmokeClockScale;
        // The count follows the whole time since the shot: at a rate of 100, a step 0.05 s after
        // it lets go 5 and one at 0.1 s lets go 10 more, until remaining runs out.
        const long due = std::lround(since * m_params->smokeRate);
        const unsigned n = due <= 0 ? 0u : std::min(unsigned(due), puff.remaining);
        puff.remaining -= n;
        for (unsigned k = 0; k < n; ++k)
        {
            // Two words are drawn per particle, this one for the speed and another in
            // PuffVelocity.
            const float u = float(MersenneTwister::Instance().Next()) * kSmokeWordScale;
            const float speed = m_params->smokeSpeedMin + u * (m_params->smokeSpeedMax - m_params->smokeSpeedMin);
            float velocity[4];
            PuffVelocity(velocity, *puff.side, shipNode->FinalTrfm(), speed);
            SParticleSpawn spawn;
            spawn.position = CVector(puff.position[0], puff.position[1], puff.position[2], puff.position[3]);
            spawn.velocity = CVector(velocity[0], velocity[1], velocity[2], velocity[3]);
            if (animator)
                animator->AddParticle(spawn);
        }
        if (puff.remaining == 0)
            puffs.erase(puffs.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}
