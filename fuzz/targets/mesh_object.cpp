// A 3D object file as the 3D object resource reads it, over exactly the input's bytes. A refusal is error 3 or
// 4 (or, for a progressive mesh, which is made on a device, the holder's E_POINTER without one: pmesh_stream
// fuzzes its stream) and leaves nothing behind; a taken file has every pointer, range, fragment, BSP walk and
// blend block inside the image, and every record's faces on its own vertices, as the compiled mesh rebases them.
#include "BaseException.h"
#include "FuzzSupport.h"
#include "GenericException.h"
#include "HRException.h"
#include "MeshSamples.h"
#include "Resrc3DObject.h"
#include "ResrcBlendShape.h"
#include "ResrcBspMesh.h"
#include "ResrcMesh.h"
#include "ResrcSkinnedMesh.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{
// Lets CResrc3DObject read a private copy of the input, then follows what the object points to in
// that copy. CheckObject chooses the walk by the type of the mesh data: CheckBsp for BSP levels,
// otherwise CheckLevel and then CheckRange, with CheckBlend added for blend shapes. SImage is the
// bound they share; it owns nothing, so the copy must outlive both it and the object. Extents are
// tested before the words inside them are used, an order to keep when adding checks.
struct SImage
{
    const std::uint8_t* begin;
    std::size_t size;

    // The length is compared with what is left after the pointer instead of being added to it, so
    // a huge length cannot wrap around. In an image of 100 bytes, a pointer at 90 passes with
    // length 10 and fails with 11; a pointer at the very end passes only with length 0.
    bool Holds(const void* at, std::uint64_t length) const
    {
        const auto* p = static_cast<const std::uint8_t*>(at);
        return p >= begin && static_cast<std::uint64_t>(p - begin) <= size &&
               length <= size - static_cast<std::size_t>(p - begin);
    }
};

// Copies the bytes because a record in the image need not be aligned for a 32-bit read.
std::uint32_t WordOf(const std::uint8_t* at)
{
    std::uint32_t word = 0;
    std::memcpy(&word, at, 4);
    return word;
}

std::uint16_t HalfOf(const std::uint8_t* at)
{
    std::uint16_t half = 0;
    std::memcpy(&half, at, 2);
    return half;
}

// Call CheckLevel on the level first: the indices are read here without testing again that they
// lie inside the image.
void CheckRange(const SImage& image, const SAttributeRange* range, const CResrcBaseMeshLOD& level)
{
    NFuzz::Check(image.Holds(range, 20), "a range lies outside the image");
    const auto* words = reinterpret_cast<const std::uint8_t*>(range);
    // The fields are widened to 64 bits so that start plus count cannot wrap: 0xFFFFFFFF + 2 would
    // be 1 in 32 bits and pass.
    const std::uint64_t faceStart = WordOf(words + 4), faceCount = WordOf(words + 8);
    const std::uint64_t vertexStart = WordOf(words + 12), vertexCount = WordOf(words + 16);
    NFuzz::Check(faceStart + faceCount <= level.IndexNumber() / 3 && vertexStart + vertexCount <= level.VertexNumber(),
                 "a range lies outside its level");
    // The compiled mesh's rebase, index - vertex start + the range's place, in 16 bits.
    const auto* indices = reinterpret_cast<const std::uint8_t*>(level.IndexData()) + 6 * faceStart;
    for (std::uint64_t i = 0; i < 3 * faceCount; ++i)
    {
        // The lower bound is tested first, since the unsigned difference would wrap for a smaller
        // index. With vertex start 10 and count 4, indices 10 to 13 pass and become 0 to 3.
        const std::uint64_t index = HalfOf(indices + 2 * i);
        NFuzz::Check(index >= vertexStart && index - vertexStart < vertexCount,
                     "a range's face names a vertex outside the range");
    }
}

void CheckLevel(const SImage& image, const CResrcBaseMeshLOD& level)
{
    // An index takes two bytes; the 64-bit factor keeps the product from wrapping for a large
    // count.
    NFuzz::Check(image.Holds(level.IndexData(), 2ull * level.IndexNumber()), "indices lie outside the image");
    NFuzz::Check(image.Holds(level.VertexData(), std::uint64_t{level.VertexNumber()} * level.VertexSize()),
                 "vertices lie outside the image");
    const auto* indices = reinterpret_cast<const std::uint8_t*>(level.IndexData());
    for (std::uint32_t i = 0; i < level.IndexNumber(); ++i)
        NFuzz::Check(HalfOf(indices + 2 * i) < level.VertexNumber(), "an index names a missing vertex");
}

// Walks the block with a stack of offsets counted from its start, beginning at the root at 0. A
// record's first word is signed: zero or more makes it a node whose first two words are its
// children, negative makes it a leaf holding that many faces in groups.
void CheckBsp(const SImage& image, CResrcBspMeshLOD& level, unsigned effects)
{
    const auto* block = static_cast<const std::uint8_t*>(level.BspData());
    const std::uint64_t size = level.BspDataSize();
    NFuzz::Check(image.Holds(level.VertexData(), level.VertexDataSize()) && image.Holds(block, size),
                 "a BSP level lies outside the image");
    // The walk the BSP mesh makes, which visits a shared subtree once for each path to it, and so more records
    // than the block holds, but never more than the reader's bound.
    std::vector<std::uint64_t> pending{0};
    // Leaves already counted. A leaf reached by two paths is checked twice, but its faces must be
    // added once or the total could pass the level's.
    std::set<std::uint64_t> leaves;
    std::uint64_t visits = 0, faces = 0;
    while (!pending.empty())
    {
        // Visited nodes are not remembered, so for links that form a loop this bound is what stops
        // the walk.
        NFuzz::Check(++visits <= (std::uint64_t{1} << 20), "a BSP walk does not end");
        const std::uint64_t at = pending.back();
        pending.pop_back();
        NFuzz::Check(at + 4 <= size, "a BSP record lies outside the block");
        const auto first = static_cast<std::int32_t>(WordOf(block + at));
        if (first >= 0)
        {
            NFuzz::Check(at + 24 <= size, "a BSP node lies outside the block");
            // Zero can mean "no child" because offset 0 is the root. A negative second child
            // becomes a very large offset, which the size test rejects when it is popped.
            for (std::int32_t child : {first, static_cast<std::int32_t>(WordOf(block + at + 4))})
                if (child != 0)
                    pending.push_back(static_cast<std::uint32_t>(child));
            continue;
        }
        const bool firstVisit = leaves.insert(at).second;
        std::uint64_t covered = 0, group = at + 4;
        // The count is widened before it is negated, as the lowest 32-bit value has no positive
        // counterpart. For -3 with groups of two faces and one, covered goes 2, 3 while group
        // moves from at + 4 to at + 20 and at + 30. A group of no faces still moves on by four
        // bytes, so the size test ends a run of them.
        while (covered < static_cast<std::uint64_t>(-std::int64_t{first}))
        {
            NFuzz::Check(group + 4 <= size, "a BSP group lies outside the block");
            const std::uint64_t n = HalfOf(block + group + 2);
            NFuzz::Check(HalfOf(block + group) < effects, "a BSP group names a missing effect slot");
            NFuzz::Check(group + 4 + 6 * n <= size, "a BSP group's indices lie outside the block");
            for (std::uint64_t i = 0; i < 3 * n; ++i)
                NFuzz::Check(HalfOf(block + group + 4 + 2 * i) < level.VertexNumber(),
                             "a BSP group names a missing vertex");
            covered += n;
            if (firstVisit)
                faces += n;
            group += 4 + 6 * n;
        }
    }
    NFuzz::Check(faces * 3 <= level.IndexNumber(), "the BSP groups hold more faces than the level");
}

// Goes down through block, batches and sections. Each begins with its own length in bytes, which
// leads to the next one, and the parts must end exactly where the whole does.
void CheckBlend(const SImage& image, const CResrcBlendShapeLOD& level)
{
    const auto* block = static_cast<const std::uint8_t*>(level.BlendData());
    // The fixed head is tested first, so the length is read only once it is known to lie inside
    // the image.
    NFuzz::Check(image.Holds(block, 24) && image.Holds(block, WordOf(block)), "a blend block lies outside the image");
    const std::uint32_t batches = WordOf(block + 8), targets = WordOf(block + 12);
    // Rounds up to batches of 128 vertices: 128 vertices need one batch, 129 need two.
    NFuzz::Check(batches == (std::uint64_t{level.VertexNumber()} + 127) / 128, "a blend block's batch count");
    const std::uint8_t* batch = block + 24;
    for (std::uint32_t k = 0; k < batches; ++k)
    {
        NFuzz::Check(image.Holds(batch, 4) && image.Holds(batch, WordOf(batch)), "a batch lies outside the image");
        const std::uint8_t* section = batch + 4;
        // The last batch takes the remainder: of 300 vertices, batch 2 has 300 - 256 = 44, so its
        // lists may name 0 to 43.
        const std::uint64_t inBatch = std::min<std::uint64_t>(128, level.VertexNumber() - 128ull * k);
        for (std::uint32_t t = 0; t < targets; ++t)
        {
            NFuzz::Check(image.Holds(section, 16) && image.Holds(section, WordOf(section)),
                         "a section lies outside the image");
            const std::uint32_t moved = WordOf(section + 12);
            // The list holds one byte per vertex after a head of 16 bytes. This also makes the
            // section's length at least 16, so the step to the next section always moves forward.
            NFuzz::Check(16ull + moved <= WordOf(section), "a section's list passes its length");
            for (std::uint32_t i = 0; i < moved; ++i)
                NFuzz::Check(section[16 + i] < inBatch, "a section lists a vertex outside its batch");
            section += WordOf(section);
        }
        NFuzz::Check(section == batch + WordOf(batch), "a batch's sections do not fill it");
        batch = section;
    }
    NFuzz::Check(batch == block + WordOf(block), "a blend block's batches do not fill it");
}

void CheckObject(const SImage& image, CResrc3DObject& object)
{
    NFuzz::Check(image.Holds(object.Header(), 64) && image.Holds(object.EffectTable(), 4ull * object.EffectNumber()),
                 "the header or the effect table lies outside the image");
    // The search stops after 20 bytes, so a name without an end is not followed further.
    NFuzz::Check(std::memchr(object.ObjectName(), 0, 20) != nullptr, "the object name does not end");
    CResrcDataType* data = object.MeshData();
    if (auto* bsp = dynamic_cast<CResrcBspMesh*>(data))
    {
        for (unsigned i = 0; i < bsp->LODNumber(); ++i)
            CheckBsp(image, *bsp->LOD(i), object.EffectNumber());
        return;
    }
    auto* mesh = dynamic_cast<CResrcBaseMesh*>(data);
    // Data that is neither a BSP mesh nor a CResrcBaseMesh ends the checks here, before the
    // collision triangles.
    if (!mesh)
        return;
    auto* skinned = dynamic_cast<CResrcSkinnedMesh*>(mesh);
    // The name's first byte is tested before strlen starts on it; the last test then covers the
    // whole name with its closing zero.
    if (skinned)
        for (unsigned b = 0; b < skinned->BoneNumber(); ++b)
            NFuzz::Check(image.Holds(skinned->BoneMatrix(b), 64) && image.Holds(skinned->BoneName(b), 1) &&
                             image.Holds(skinned->BoneName(b), std::strlen(skinned->BoneName(b)) + 1),
                         "a bone lies outside the image");
    for (unsigned i = 0; i < mesh->LODNumber(); ++i)
    {
        CResrcBaseMeshLOD& level = *mesh->LOD(i);
        CheckLevel(image, level);
        // On a skinned level the attribute ranges are counted per fragment, and the bones a
        // fragment names are indices into the mesh's bone table.
        if (auto* fragments = dynamic_cast<CResrcSkinnedMeshLOD*>(&level))
        {
            for (unsigned f = 0; f < level.AttributeRangeNumber(); ++f)
            {
                CheckRange(image, fragments->FragmentRange(f), level);
                for (unsigned j = 0; j < fragments->FragmentBoneNumber(f); ++j)
                    NFuzz::Check(fragments->FragmentBone(f, j) < skinned->BoneNumber(),
                                 "a fragment names a missing bone");
            }
            continue;
        }
        // This cast is not checked at run time. It relies on every level that is not skinned being
        // a CResrcMeshLOD, so a new kind of level needs its own branch above.
        auto& ranges = static_cast<CResrcMeshLOD&>(level);
        for (unsigned a = 0; a < level.AttributeRangeNumber(); ++a)
            CheckRange(image, ranges.AttributeRange(a), level);
        if (auto* blend = dynamic_cast<CResrcBlendShapeLOD*>(&level))
            CheckBlend(image, *blend);
    }
    if (auto triangles = object.CollisionTriangles())
        NFuzz::Check(triangles->stride >= 12 && image.Holds(triangles->indices, 2ull * triangles->indexCount),
                     "collision triangles without positions or outside the image");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    using namespace NMeshWriter;
    seeds.Add("plain mesh of three levels", WriteObject(SamplePlainMesh(3)));
    SObject bump = SamplePlainMesh();
    bump.dataType = 5;
    seeds.Add("bump-mapped mesh", WriteObject(bump));
    seeds.Add("skinned mesh", WriteObject(SampleSkinnedMesh()));
    seeds.Add("bsp mesh", WriteObject(SampleBspMesh()));
    SObject shared = SampleBspMesh();
    // With both links on record 1, CheckBsp visits that leaf twice and counts its faces once.
    shared.bspLevels[0].records[0].back = 1;
    seeds.Add("bsp mesh whose root's sides share a leaf", WriteObject(shared));
    seeds.Add("blend shape", WriteObject(SampleBlendShape()));
    SObject odd = SamplePlainMesh();
    odd.dataType = 7;
    seeds.Add("unknown data type", WriteObject(odd));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly the input's bytes in a block of their own, so that a read past them is caught.
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
    // An empty input may come with a null pointer, which memcpy must not get; the block then has
    // one byte, but the reader is told size 0.
    if (size)
        std::memcpy(bytes.get(), data, size);
    // Declared after the bytes and so destroyed before them, as the object points into them.
    std::unique_ptr<CResrc3DObject> object;
    try
    {
        CByteReader cursor(bytes.get(), size);
        object = std::make_unique<CResrc3DObject>("fuzz.3do", cursor);
    }
    catch (CBaseException* e)
    {
        const auto* generic = dynamic_cast<CGenericException*>(e);
        const auto* hr = dynamic_cast<CHRException*>(e);
        const bool known = (generic && (generic->ErrorCode() == 3 || generic->ErrorCode() == 4)) ||
                           (hr && hr->HResult() == static_cast<long>(E_POINTER));
        // Everything wanted from the exception is read before Delete, after which e must not be
        // used.
        const bool named = e->InfoText().find("File: fuzz.3do\n") != std::string::npos;
        e->Delete();
        NFuzz::Check(known, "a refusal is neither error 3 nor 4 nor the holder's E_POINTER");
        NFuzz::Check(named, "a refusal does not name the file");
        NFuzz::Check(!object, "a refused file left an object");
        return 0;
    }
    NFuzz::NoteAccepted();
    CheckObject(SImage{bytes.get(), size}, *object);
    return 0;
}
