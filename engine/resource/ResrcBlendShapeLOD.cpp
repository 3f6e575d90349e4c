/*
 * Reads one level of a blend-shape mesh and checks the blend block behind it before the cursor
 * moves on. The constructor lets the base class take the plain level, then sends a copy of the
 * cursor through the block's head, batches, sections and parts, comparing where it stands with
 * each stored length. m_blend keeps the address of the block's first word for BlendData, so the
 * bytes under the reader have to outlive the object.
 */
#include "ResrcBlendShapeLOD.h"

#include "ErrorId.h"
#include "ResrcChunk.h"

#include <algorithm>
#include <string>

namespace
{
const char* const kBlendShapeLODSource = "Resource\\ResrcBlendShapeLOD";

[[noreturn]] void RefuseBlock(unsigned line, const std::string& reason)
{
    NResrcChunk::Refuse(NGantrova::INVALID_FILE, kBlendShapeLODSource, line, "Blend data: " + reason);
}

// Pads by the reader's offset: at 37 with alignment 16 it skips (16 - 5) % 16 = 11 bytes to reach
// 48. The outer remainder turns a full 16 into 0 when the offset is already aligned.
void PadBlendTo(CByteReader& walk, unsigned alignment)
{
    NResrcChunk::Take(walk, (alignment - walk.Offset() % alignment) % alignment, kBlendShapeLODSource, __LINE__);
}
} // namespace

// The blend-shape object walks batches, sections and vertex lists without checks of its own, so the whole
// block is walked here once: every length must match what it covers, and every listed vertex lie in its batch.
CResrcBlendShapeLOD::CResrcBlendShapeLOD(CByteReader& cursor, std::uint32_t targetCount) : CResrcMeshLOD(cursor)
{
    const char* source = kBlendShapeLODSource;
    const std::size_t start = cursor.Offset();
    NResrcChunk::Require(cursor, 24, source, __LINE__);
    m_blend = cursor.Current();
    // Walking a copy leaves cursor at the block's start, and total is counted from there, both in
    // the Require below and in the final Skip.
    CByteReader walk = cursor;
    const std::uint64_t total = walk.U32();
    const std::uint32_t perBatch = walk.U32();
    const std::uint32_t batches = walk.U32();
    const std::uint32_t targets = walk.U32();
    const std::uint32_t one = walk.U32();
    const std::uint32_t sectionHead = walk.U32();
    NResrcChunk::Require(cursor, total, source, __LINE__);
    const std::uint64_t vertices = VertexNumber();
    if (perBatch != 128 || batches != (vertices + 127) / 128 || one != 1 || sectionHead != 12)
        RefuseBlock(__LINE__, "the head does not describe batches of 128 of the level's " + std::to_string(vertices) +
                                  " vertices");
    if (targets != targetCount)
        RefuseBlock(__LINE__, std::to_string(targets) + " targets where the mesh has " + std::to_string(targetCount));
    const std::uint64_t end = start + total;
    for (std::uint64_t batch = 0; batch < batches; ++batch)
    {
        const std::uint64_t batchStart = walk.Offset();
        const std::uint64_t batchEnd = batchStart + NResrcChunk::Word(walk, source, __LINE__);
        // The batch count was checked above, so 128 * batch stays below vertices and the
        // subtraction cannot wrap. Of 300 vertices the last batch holds 300 - 256 = 44.
        const std::uint64_t inBatch = std::min<std::uint64_t>(128, vertices - 128 * batch);
        for (std::uint32_t target = 0; target < targets; ++target)
        {
            const std::uint64_t sectionStart = walk.Offset();
            const std::uint64_t length = NResrcChunk::Word(walk, source, __LINE__);
            const std::uint32_t sectionOne = NResrcChunk::Word(walk, source, __LINE__);
            const std::uint32_t flags = NResrcChunk::Word(walk, source, __LINE__);
            const std::uint32_t moved = NResrcChunk::Word(walk, source, __LINE__);
            if (sectionOne != 1)
                RefuseBlock(__LINE__, "a section head without its 1");
            const std::uint8_t* list = NResrcChunk::Take(walk, moved, source, __LINE__);
            for (std::uint32_t i = 0; i < moved; ++i)
                if (list[i] >= inBatch)
                    RefuseBlock(__LINE__, "batch " + std::to_string(batch) + " lists vertex " +
                                              std::to_string(list[i]) + " of its " + std::to_string(inBatch));
            // The rows have to match the compiler's kBlendParts, order included, because a part's
            // position follows from the parts before it.
            static constexpr struct
            {
                std::uint32_t flag;
                unsigned alignment;
                unsigned size;
            } kParts[] = {{1, 16, 16}, {2, 16, 16}, {4, 8, 4}, {8, 8, 4}, {0x10, 8, 8}};
            for (const auto& part : kParts)
                if (flags & part.flag)
                {
                    PadBlendTo(walk, part.alignment);
                    NResrcChunk::Take(walk, std::uint64_t{moved} * part.size, source, __LINE__);
                }
            // The reads above do not stop at the section's own length, so an overrun into the next
            // section shows up here. At a multiple of 16, five vertices with positions alone give
            // 16 + 5 + 11 + 80 = 112.
            if (walk.Offset() - sectionStart != length)
                RefuseBlock(__LINE__, "a section of " + std::to_string(length) + " bytes holds " +
                                          std::to_string(walk.Offset() - sectionStart));
        }
        if (walk.Offset() != batchEnd)
            RefuseBlock(__LINE__, "batch " + std::to_string(batch) + " does not end where its length says");
    }
    // This also catches a total below the head's 24 bytes, since the walk is already past that
    // point.
    if (walk.Offset() != end)
        RefuseBlock(__LINE__, "the block does not end where its length says");
    cursor.Skip(static_cast<std::size_t>(total));
}

const void* CResrcBlendShapeLOD::BlendData() const
{
    return m_blend;
}
