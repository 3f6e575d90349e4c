#pragma once

// The cannon balls of one group: billboard particles that carry only the number of their slot, moved by a user
// force whose callback flies the real ballistic state kept in the slots here.

#include "BattleEffects.h"
#include "ParticleCallbacks.h"

#include <cstdint>

class IBallHitTester;
class ITransformationNode;

class CCannonBalls : public NGantrova::CUserForceCallback
{
public:
    static constexpr int kSlots = 200;
    static constexpr int kReserved = 2000;
    static constexpr std::uint32_t kFree = 1;
    static constexpr std::uint32_t kKindMask = 0xFFF;
    static constexpr std::uint32_t kTagMask = 0xFFFF8000u;
    static constexpr float kHighestElevation = 1.309f;

    struct SCannonBall
    {
        std::uint32_t flags = kFree;
        float previous[4] = {0, 0, 0, 0};
        float current[4] = {0, 0, 0, 0};
        float velocity[4] = {0, 0, 0, 0};
        float gravity = 0.0f;
        float speedScale = 0.0f;
        std::uint32_t kind = 0;
        float age = 0.0f;
    };

    struct SBallSample
    {
        float previous[4];
        float current[4];
        int kind; // -1 marks a hit for RemoveMarkedBalls
    };

    struct SBallKind
    {
        SBallKind* next = nullptr;
        int key = 0;
        float gravity = 0.0f;
        float speedScale = 0.0f;
    };

    explicit CCannonBalls(CWaterSplash* splash);
    CCannonBalls(const CCannonBalls&) = delete;
    CCannonBalls& operator=(const CCannonBalls&) = delete;
    virtual ~CCannonBalls();

    // The group's renderer, force and muzzle flash under the root, each made when absent; the number made.
    int Create(ITransformationNode* root, int group);
    void Release(ITransformationNode* root);
    void SetKindParams(int key, float gravity, float speedScale);
    void Apply(SParticleSpan& span, CUserForce* force) override;
    SBallSample* GetLiveBalls(int& count);
    void RemoveMarkedBalls(int, int);
    void SetHitTester(IBallHitTester* tester) { m_tester = tester; }
    // The flag now kept.
    std::uint8_t SetOptionFlag(std::uint8_t flag)
    {
        m_optionFlag = flag;
        return m_optionFlag;
    }
    void FireBall(ITransformationNode* root, const float position[4], const float velocity[4], std::uint32_t kind);
    // Throws the engine's object-not-found exception without the group's renderer.
    void FireAtTarget(ITransformationNode* root, std::uint32_t kind, const float start[3], const float offset[3]);

    const char* RendererName() const { return m_rendererName; }
    const char* ForceName() const { return m_forceName; }
    const SCannonBall& Ball(int slot) const { return m_balls[slot]; }
    int ShotCounter() const { return m_shots; }
    int Group() const { return m_group; }
    const SBallKind* Kinds() const { return m_kinds; }
    std::uint8_t OptionFlag() const { return m_optionFlag; }

private:
    const SBallKind* FindKind(std::uint32_t kind) const;
    void DeleteKinds();
    // Takes the next slot for a ball at the position with the velocity and adds its particle to the renderer.
    void Start(CBillBoardParticleRenderer* renderer, const float position[4], const float velocity[4],
               std::uint32_t kindWord, const SBallKind* node);

    char m_rendererName[256] = {};
    char m_forceName[256] = {};
    CWaterSplash* m_splash = nullptr;
    CMuzzleFlash m_flash;
    SCannonBall m_balls[kReserved];
    SBallSample m_samples[kReserved] = {};
    int m_shots = 0;
    int m_group = 0;
    SBallKind* m_kinds = nullptr;
    std::uint8_t m_optionFlag = 1;
    IBallHitTester* m_tester = nullptr;
};
