#pragma once

#include "Archiver.h"
#include "ResrcBaseParticlePool.h"

#include <cstddef>

// Positions read from a PDA text file of the archives (layout 0, stride 16); read-only. Its name is the
// archive's name text of the file's mapping.
class CResrcPdaParticlePool : public CResrcBaseParticlePool
{
public:
    static constexpr unsigned kTypeId = 202;

    CResrcPdaParticlePool(const char* mappedName, ArcContainer* archive);

    // Maps the file again, reads it and gives that mapping back; INVALID_FILE when it cannot be mapped.
    void Load() override;
    // Takes the records of a PDA text, which loads the pool. Format errors never raise: what was read up to the
    // error stays.
    void Parse(const char* text, std::size_t size);

    // The most particles a file may declare; a larger count is a format error that leaves the pool empty.
    static constexpr unsigned kMostParticles = 1u << 20;

private:
    ArcContainer* m_archive;
};
