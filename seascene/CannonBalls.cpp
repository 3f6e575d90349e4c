/*
 * Fires the cannon balls of a group, flies them and ends them at the water or on a strike. Start
 * keeps each ball's real state in a slot of m_balls and adds a particle that carries the slot
 * number, which Apply reads back at each step to move the two together. Create has to run first,
 * since it builds the names under which the firing methods look up the renderer, and SetKindParams
 * after it, since Create empties the kind list. GetLiveBalls and RemoveMarkedBalls form a pair
 * that hands out the live balls and frees the marked ones.
 */
#include "CannonBalls.h"

#include "BallHitTester.h"
#include "BillBoardParticleRenderer.h"
#include "EngineLinks.h"
#include "GanAutoPtr.h"
#include "GantrovaExtension.h"
#include "IEffectContainer.h"
#include "ParticleCreationRecords.h"
#include "Splash.h"
#include "UserForce.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kBallTextures[4] = {"rumpf.vyr", "Deck.vyr", "Segel.vyr", "rumpf.vyr"};
constexpr float kDefaultGravity = 9.81f;
constexpr float kAimSpeed = 30.0f;
constexpr float kLaunchSpeed = 60.0f;
constexpr int kAimSteps = 20;
constexpr int kMapTop = 2373;
constexpr float kMapDepthScale = 0.7f;
} // namespace

CCannonBalls::CCannonBalls(CWaterSplash* splash) : m_splash(splash) {}

CCannonBalls::~CCannonBalls()
{
    DeleteKinds();
}

void CCannonBalls::DeleteKinds()
{
    while (m_kinds)
    {
        SBallKind* next = m_kinds->next;
        delete m_kinds;
        m_kinds = next;
    }
}

int CCannonBalls::Create(ITransformationNode* root, int group)
{
    DeleteKinds();
    m_group = group;
    int made = 0;
    std::snprintf(m_rendererName, sizeof m_rendererName, "CannonBalls%d", group);
    CBillBoardParticleRenderer* renderer = GanAutoPtr<CBillBoardParticleRenderer>::Find(m_rendererName, root);
    if (!renderer)
    {
        renderer =
            GanAutoPtr<CBillBoardParticleRenderer>(m_rendererName, NGantrova::SCreateParticleRenderer{root, 100});
        if (renderer)
        {
            NGantrova::IEffectContainer* container = renderer->EffectContainer(0);
            container->Effect("balls.bsd");
            // The low two bits of the group choose the texture, so group 5 takes entry 1 and no
            // group can index past the table.
            container->Texture(kBallTextures[group & 3], 0);
            renderer->Scale(CVector(2.8f, 2.8f, 0, 0));
            renderer->LifeTime(8.0f);
            renderer->Priority(-10);
            ++made;
        }
    }
    std::snprintf(m_forceName, sizeof m_forceName, "CannonBallsGrav%d", group);
    if (!GanAutoPtr<CUserForce>::Find(m_forceName, root) &&
        GanAutoPtr<CUserForce>(m_forceName, NGantrova::SCreateUserForce{root, renderer, this}))
        ++made;
    made += m_flash.Create(root);
    m_shots = 0;
    return made;
}

void CCannonBalls::Release(ITransformationNode*) {}

void CCannonBalls::SetKindParams(int key, float gravity, float speedScale)
{
    for (SBallKind* node = m_kinds; node; node = node->next)
        if (node->key == key)
        {
            node->gravity = gravity;
            node->speedScale = speedScale;
        }
    m_kinds = new SBallKind{m_kinds, key, gravity, speedScale};
}

// Compares only the low 12 bits of the kind, so 0x18005 finds key 5. Null means no match, and the
// callers then fall back to the default gravity and a scale of 1.
const CCannonBalls::SBallKind* CCannonBalls::FindKind(std::uint32_t kind) const
{
    const SBallKind* found = nullptr;
    for (const SBallKind* node = m_kinds; node; node = node->next)
        if (std::uint32_t(node->key) == (kind & kKindMask))
            found = node;
    return found;
}

void CCannonBalls::Start(CBillBoardParticleRenderer* renderer, const float position[4], const float velocity[4],
                         std::uint32_t kindWord, const SBallKind* node)
{
    // Slots are reused in rotation: the 201st shot takes slot 0 again and overwrites whatever ball
    // is still there.
    const int slot = m_shots % kSlots;
    ++m_shots;
    SCannonBall& ball = m_balls[slot];
    ball = SCannonBall{};
    // A fresh SCannonBall is marked kFree, so the flag has to be cleared for the ball to count as
    // live.
    ball.flags = 0;
    std::memcpy(ball.previous, position, sizeof ball.previous);
    std::memcpy(ball.current, position, sizeof ball.current);
    std::memcpy(ball.velocity, velocity, sizeof ball.velocity);
    ball.gravity = node ? node->gravity : kDefaultGravity;
    ball.speedScale = node ? node->speedScale : 1.0f;
    ball.kind = kindWord;
    if (!renderer)
        return;
    SParticleSpawn spawn;
    spawn.position = CVector(position[0], position[1], position[2], position[3]);
    // Copies the slot's bits instead of converting the number, because Apply copies the same bits
    // back into an int.
    std::memcpy(&spawn.velocity.x, &slot, sizeof slot);
    renderer->AddParticle(spawn);
}

void CCannonBalls::FireBall(ITransformationNode* root, const float position[4], const float velocity[4],
                            std::uint32_t kind)
{
    const SBallKind* node = FindKind(kind);
    // An unknown kind is stored as 0 and bits 12 to 14 are dropped, while the tag bits survive:
    // 0x1D005 with key 5 known becomes 0x18005.
    const std::uint32_t word = (node ? std::uint32_t(node->key) & kKindMask : 0) | (kind & kTagMask);
    CBillBoardParticleRenderer* renderer = GanAutoPtr<CBillBoardParticleRenderer>::Find(m_rendererName, root);
    Start(renderer, position, velocity, word, node);
    if (renderer)
        m_flash.Emit(root, position, velocity);
}

void CCannonBalls::FireAtTarget(ITransformationNode* root, std::uint32_t kind, const float start[3],
                                const float offset[3])
{
    GanAutoPtr<CBillBoardParticleRenderer> renderer(m_rendererName, root);
    const SBallKind* node = FindKind(kind);
    const float v = node ? kAimSpeed * node->speedScale : kAimSpeed;
    const float g = node ? node->gravity : kDefaultGravity;
    const float d = std::sqrt(offset[0] * offset[0] + offset[2] * offset[2] + 0.00001f);
    float h = v;
    float elevation = 0.0f;
    // Elevation and flight time depend on each other, so the loop refines both from a level first
    // guess. With d 30, no height difference, v 30 and g 9.81, t is 1, vy 4.905 and s 0.1635; that
    // gives an elevation of about 0.164 and an h of about 29.6 for the next pass.
    for (int i = 0; i < kAimSteps; ++i)
    {
        const float t = d / h;
        const float vy = offset[1] / t + 0.5f * g * t;
        const float s = vy / v;
        if (s > 0.99f)
            elevation = kHighestElevation;
        if (s < 0.01f)
            elevation = 0.0f;
        if (s > 0.0f && s < 1.0f)
            elevation = std::asin(s);
        // The cap keeps the cosine near 0.26 or above, so a steep aim can't shrink h to nothing.
        if (elevation > kHighestElevation)
            elevation = kHighestElevation;
        h = v * std::cos(elevation);
    }
    const float across = kLaunchSpeed * std::cos(elevation);
    const float velocity[4] = {across * offset[0] / d, kLaunchSpeed * std::sin(elevation), across * offset[2] / d, 0};
    const float position[4] = {start[0], start[1], start[2], 1.0f};
    Start(renderer, position, velocity, (kind & ~kTagMask) | kTagMask, node);
}

void CCannonBalls::Apply(SParticleSpan& span, CUserForce*)
{
    // The balls report to the ships of the current scene; without a facade nothing pauses and nothing is told.
    CGantrovaExtension* facade = NGantrovaExtension::CurrentFacade();
    CShips* ships = facade ? facade->Ships() : nullptr;
    if (ships && ships->Paused())
        return;
    const float dt = float(NGantrova::GanAutoPtrLinks().worldManager->StepLength()) / 1000.0f;
    const float level = m_splash ? m_splash->WaterLevel() : 0.0f;
    bool splashed = false;
    float splashAt[4] = {0, 0, 0, 0};
    for (std::uint32_t i = 0; i < span.count; ++i)
    {
        SParticle& p = span.particles[i];
        int slot = 0;
        std::memcpy(&slot, &p.velocity.x, sizeof slot);
        if (slot < 0 || slot >= kSlots)
            continue;
        SCannonBall& ball = m_balls[slot];
        float* pos = &p.position.x;
        const float* own = &p.velocity.x;
        for (int c = 0; c < 4; ++c)
        {
            // The particle's own velocity is taken out and the slot's used in its stead: with dt
            // 0.02, speedScale 1 and 60 along x, the ball moves 1.2 units.
            pos[c] -= own[c];
            pos[c] += dt * ball.speedScale * ball.velocity[c];
        }
        std::memcpy(ball.previous, ball.current, sizeof ball.previous);
        std::memcpy(ball.current, pos, sizeof ball.current);
        ball.velocity[1] -= dt * ball.gravity;
        ball.age += 1.0f;

        // Read before this step can end the ball, so that one already freed by RemoveMarkedBalls
        // raises no splash.
        const bool live = !(ball.flags & kFree);
        bool end = false;
        bool splash = false;
        if (m_tester)
        {
            const int mapX = int(ball.current[0]);
            // The map row falls as z grows, and the conversion cuts off the fraction: z 1001 gives
            // 700.7, so 700, and row 1673.
            const int mapY = kMapTop - int(kMapDepthScale * ball.current[2]);
            const int r = m_tester->Test(mapX, mapY, std::uint8_t(ball.kind & 0xFF));
            end = pos[1] < level || r == IBallHitTester::STRIKE;
            splash = end && live && r == IBallHitTester::WATER;
        }
        else
        {
            end = (pos[1] < level && !(p.flags & SParticle::FLAG_DEAD)) || !live;
            splash = end && live;
        }
        if (splash)
        {
            if (m_splash)
                m_splash->Splash(pos);
            std::memcpy(splashAt, pos, sizeof splashAt);
            splashed = true;
        }
        if (end)
        {
            p.flags |= SParticle::FLAG_DEAD;
            ball.flags |= kFree;
        }
    }
    if (!ships)
        return;
    if (splashed)
        ships->Splash()->Set(splashAt);
    else
        ships->Splash()->Clear();
}

// Packs the live slots into m_samples in slot order, so live slots 0, 2 and 5 become samples 0, 1
// and 2. The array belongs to this object and the next call overwrites it.
CCannonBalls::SBallSample* CCannonBalls::GetLiveBalls(int& count)
{
    count = 0;
    for (int slot = 0; slot < kSlots; ++slot)
    {
        const SCannonBall& ball = m_balls[slot];
        if (ball.flags & kFree)
            continue;
        SBallSample& sample = m_samples[count++];
        std::memcpy(sample.previous, ball.previous, sizeof sample.previous);
        std::memcpy(sample.current, ball.current, sizeof sample.current);
        sample.kind = int(ball.kind);
    }
    return m_samples;
}

// Finds each sample's slot again by counting live slots in the same order, so no ball may start or
// end after GetLiveBalls, or the marks would land on other balls.
void CCannonBalls::RemoveMarkedBalls(int, int)
{
    int sample = 0;
    for (int slot = 0; slot < kSlots; ++slot)
    {
        SCannonBall& ball = m_balls[slot];
        if (ball.flags & kFree)
            continue;
        if (m_samples[sample].kind == -1)
            ball.flags |= kFree;
        ++sample;
    }
}
