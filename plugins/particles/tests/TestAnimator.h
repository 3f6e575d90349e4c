/*
 * Lets a test see how an animator was driven: which draw ran, with what timing and sort entries,
 * and how the update was cut into batches. Draw records are mutable because both draw operations
 * are const. Plain and sorted draws return 1 and 2, so a caller's result shows which one ran.
 */
#pragma once

// Concrete particle systems that draw nothing, for the tests: each makes its own pool through the plug-in's
// helper and keeps what the draw operations were handed.

#include "DynamicParticleAnimator.h"
#include "ParticleBatch.h"
#include "ParticlePlugIn.h"
#include "ResrcDynamicParticlePool.h"
#include "RotatingParticleAnimator.h"

#include <functional>
#include <vector>

template <class TBase> class CTestAnimatorOf : public TBase
{
public:
    CTestAnimatorOf(const char* name, CTransformationNode* parent, unsigned capacity, unsigned stride, unsigned layout)
        : TBase(name, parent)
    {
        this->SetPool(NParticleSystem::CreateUniquePool(capacity, stride, layout));
    }
    CTestAnimatorOf(CXMLINode& element, CTransformationNode* parent, unsigned capacity, unsigned stride,
                    unsigned layout)
        : TBase(element, parent)
    {
        this->SetPool(NParticleSystem::CreateUniquePool(capacity, stride, layout));
    }
    // Makes no pool of its own, unlike the other two constructors; the records and the hook start
    // fresh instead of being taken from the source.
    CTestAnimatorOf(const CTestAnimatorOf& source, CTransformationNode* parent, const char* name)
        : TBase(source, parent, name)
    {
    }

    unsigned RenderParticles(const scratchvector<CBaseLight*>&, const SParticleTiming& timing) const override
    {
        lastTiming = timing;
        ++plainDraws;
        return 1;
    }
    unsigned RenderSortedParticles(const scratchvector<CBaseLight*>&, const SParticleTiming& timing,
                                   const SParticleSortEntry* entries, unsigned count) const override
    {
        lastTiming = timing;
        // Depths hold the latest sorted draw only, while foreignEntries stays set across draws
        // until a test clears it.
        depths.clear();
        for (unsigned i = 0; i < count; ++i)
        {
            depths.push_back(entries[i].depth);
            if (entries[i].animator != this)
                foreignEntries = true;
        }
        // Runs after the records are filled, so the hook can already read this draw's timing and
        // depths.
        if (onSortedDraw)
            onSortedDraw();
        return 2;
    }
    void ProcessBatch(SParticleBatch& batch) override
    {
        // Recorded before the base class runs, so the entry shows the batch as it was handed in.
        batches.push_back({batch.ringIndex, batch.count});
        TBase::ProcessBatch(batch);
    }

    struct SBatchSeen
    {
        unsigned ringIndex;
        unsigned count;
        bool operator==(const SBatchSeen&) const = default;
    };
    std::vector<SBatchSeen> batches;
    mutable SParticleTiming lastTiming{-1, -1, -1};
    mutable unsigned plainDraws = 0;
    mutable std::vector<float> depths;
    mutable bool foreignEntries = false;
    std::function<void()> onSortedDraw;
};

using CTestAnimator = CTestAnimatorOf<CDynamicParticleAnimator>;
using CTestRotatingAnimator = CTestAnimatorOf<CRotatingParticleAnimator>;
