/*
 * Builds the image of a 3D object file with a blend-shape mesh out of a referenced base object and
 * target objects. Callers name the base and the targets first, then call Compile, which writes the
 * object head and one record per level into m_output, and finally Save. CompileLevel copies the
 * base's geometry and then, batch by batch and target by target, computes differences into scratch
 * areas, picks the vertices that moved and writes those alone. Lengths go out as zero and are
 * patched once the data behind them is complete. Once m_output holds bytes, the setters for base
 * and targets throw.
 */
#include "ResrcBlendShapeCompiler.h"

#include "EngineState.h"
#include "ErrorId.h"
#include "FvfConverter.h"
#include "GenericException.h"
#include "Resrc3DObject.h"
#include "ResrcChunk.h"
#include "ResrcMesh.h"
#include "ScratchPad.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace
{
const char* const kBlendCompilerSource = "Resource\\ResrcBlendShapeCompiler";
// With 128 vertices to a batch, an index within the batch is at most 127 and fits the one-byte
// entries of the vertex list. CResrcBlendShapeLOD refuses any other batch size.
constexpr std::uint32_t kBatchVertices = 128;
// A difference counts once its squared length reaches this; a part is carried when some difference is above it.
const float kBlendThreshold = std::bit_cast<float>(0x2EDBE6FEu);

// The exception is thrown as a pointer, so a handler has to catch a pointer type; one that catches
// by reference would not match.
[[noreturn]] void RefuseBlend(unsigned line, const std::string& text)
{
    auto* error = new CGenericException(NGantrova::INVALIDPARAM, kBlendCompilerSource, line);
    error->InfoStream() << text;
    throw error;
}

void AppendWord(CPackedData& out, std::uint32_t word)
{
    out.Append(&word, 4);
}

// Goes back to a placeholder at start, writes the length from there to the end, and returns to the end.
void FillLength(CPackedData& out, std::uint32_t start)
{
    const std::uint32_t end = out.Position();
    out.SetPosition(start);
    // The length counts its own four bytes: a section that is just its 16-byte head stores 16.
    AppendWord(out, end - start);
    out.SetPosition(end);
}

// The cast is unchecked. It relies on the setters, which ignore objects whose MeshType() is not 1.
CResrcBaseMesh* MeshOf(const CResrc3DObject* object)
{
    return static_cast<CResrcBaseMesh*>(object->MeshData());
}

// readBase points into the level's own data, so the result is usable while the mesh stays
// referenced. ComputeLayout comes last, after the fields that describe the vertices are set.
CFvfConverter DescribeLevel(const CResrcBaseMeshLOD& level)
{
    CFvfConverter vertices;
    vertices.readBase = static_cast<const std::uint8_t*>(level.VertexData());
    vertices.fvf = level.FVF();
    vertices.stride = level.VertexSize();
    vertices.count = level.VertexNumber();
    vertices.ComputeLayout();
    return vertices;
}

// Copies the bytes because a float inside a packed vertex need not lie at an address aligned for
// float.
float BlendFloat(const std::uint8_t* at)
{
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

// The six working areas of a level, taken from the engine's scratch pad and given back in reverse order
// however the level ends. Without a pad they come from the heap.
class CBlendScratch
{
public:
    // Room for one full batch per area: 128 vertices of 16 bytes make 2048, of 4 bytes 512, of 8
    // bytes 1024, and the last area takes one index byte per vertex.
    static constexpr unsigned kSizes[6] = {2048, 2048, 512, 512, 1024, kBatchVertices};

    CBlendScratch() : m_pad(EngineState().scratchPad)
    {
        // The six areas add up to 6272 bytes, which the 8192 cover. The vector gets its size
        // before pointers into it are handed out, since a later resize could move its storage.
        if (!m_pad)
            m_heap.resize(8192);
        std::size_t heapOffset = 0;
        for (unsigned i = 0; i < 6; ++i)
        {
            if (m_pad)
            {
                m_areas[i] = static_cast<std::uint8_t*>(m_pad->Alloc(kSizes[i]));
                m_taken = i + 1;
            }
            else
            {
                m_areas[i] = m_heap.data() + heapOffset;
                heapOffset += kSizes[i];
            }
        }
    }
    ~CBlendScratch()
    {
        while (m_pad && m_taken > 0)
            m_pad->Free(kSizes[--m_taken]);
    }
    // A copy would give the same areas back to the pad a second time.
    CBlendScratch(const CBlendScratch&) = delete;
    CBlendScratch& operator=(const CBlendScratch&) = delete;

    std::uint8_t* Area(unsigned i) const { return m_areas[i]; }

private:
    CScratchPad* m_pad;
    unsigned m_taken = 0;
    std::uint8_t* m_areas[6] = {};
    std::vector<std::uint8_t> m_heap;
};

struct SBlendPart
{
    unsigned flag;
    unsigned area;
    unsigned size;      // bytes per vertex
    unsigned alignment; // of the part in the file
};

// The row order is the order of the parts in a section. CResrcBlendShapeLOD walks them with the
// same order, sizes and alignments, so both tables have to change together. Areas 0 to 4 hold
// differences; area 5 is left for the vertex list.
constexpr SBlendPart kBlendParts[] = {
    {CResrcBlendShapeCompiler::BLEND_POSITIONS, 0, 16, 16}, {CResrcBlendShapeCompiler::BLEND_NORMALS, 1, 16, 16},
    {CResrcBlendShapeCompiler::BLEND_DIFFUSE, 2, 4, 8},     {CResrcBlendShapeCompiler::BLEND_SPECULAR, 3, 4, 8},
    {CResrcBlendShapeCompiler::BLEND_TEXTURE, 4, 8, 8},
};

// Where the part lies in a vertex of each mesh, or false when one of them lacks it.
bool PartOffsets(unsigned flag, const CFvfConverter& base, const CFvfConverter& target, int& from, int& to)
{
    switch (flag)
    {
    case CResrcBlendShapeCompiler::BLEND_POSITIONS:
        // Positions start the vertex, so both offsets are 0 and the float count tells whether the
        // part is there.
        from = to = 0;
        return base.positionFloats > 0 && target.positionFloats > 0;
    case CResrcBlendShapeCompiler::BLEND_NORMALS:
        from = base.normalOffset;
        to = target.normalOffset;
        break;
    case CResrcBlendShapeCompiler::BLEND_DIFFUSE:
        from = base.diffuseOffset;
        to = target.diffuseOffset;
        break;
    case CResrcBlendShapeCompiler::BLEND_SPECULAR:
        from = base.specularOffset;
        to = target.specularOffset;
        break;
    // Texture coordinates: the first set alone is compared, and it must have two floats in both
    // meshes to fill the 8-byte entry.
    default:
        from = base.textureSets[0].offset;
        to = target.textureSets[0].offset;
        if (base.textureSets[0].floats != 2 || target.textureSets[0].floats != 2)
            return false;
    }
    // A negative offset marks an element that the vertex format lacks.
    return from >= 0 && to >= 0;
}
} // namespace

// The name is copied, so the caller's string need not outlive the object. Null becomes an empty
// name because strdup cannot take null.
CResrcBlendShapeCompiler::CResrcBlendShapeCompiler(const char* name)
    : CBaseResrc(strdup(name ? name : ""), FLAG_SUSPENDED | FLAG_OWNS_NAME)
{
}

CBaseResrc* CResrcBlendShapeCompiler::Create(ArchiveHandle, const char* name, void*)
{
    return new CResrcBlendShapeCompiler(name);
}

CResrcBlendShapeCompiler::~CResrcBlendShapeCompiler()
{
    ReleaseSources();
}

// Any bytes in the output count as compiled, so base and targets cannot change under an image
// already begun.
void CResrcBlendShapeCompiler::RefuseWhenCompiled(unsigned line) const
{
    if (m_output.Size() != 0)
        RefuseBlend(line, "Blendshape already compiled!\n");
}

void CResrcBlendShapeCompiler::SetBaseMesh(CResrc3DObject* object)
{
    RefuseWhenCompiled(__LINE__);
    if (!object || object->MeshType() != 1)
        return;
    CResrcManager* manager = CResrcManager::EngineManager();
    // The new reference is taken before the old one is dropped; setting the same object again
    // could otherwise free it in between.
    manager->AddRef(object);
    if (m_base)
        manager->Release(m_base);
    m_base = object;
    // This overwrites an earlier SetName, so a caller's own name has to be set after the base.
    SetName(object->ObjectName());
}

void CResrcBlendShapeCompiler::SetBaseMesh(const char* name)
{
    RefuseWhenCompiled(__LINE__);
    CResrcManager* manager = CResrcManager::EngineManager();
    auto* object = static_cast<CResrc3DObject*>(manager->GetResource(name, 1, nullptr, false));
    // The object overload takes its own reference, so the one from the lookup is given back on
    // both paths, including when that overload throws.
    try
    {
        SetBaseMesh(object);
    }
    catch (...)
    {
        manager->Release(object);
        throw;
    }
    manager->Release(object);
}

void CResrcBlendShapeCompiler::AddBlendShape(CResrc3DObject* object)
{
    RefuseWhenCompiled(__LINE__);
    if (!object || object->MeshType() != 1)
        return;
    // Stored before the reference is taken: if push_back throws, no extra reference is left
    // behind. The order of the calls becomes the order of the targets in the file, and an object
    // added twice makes two targets.
    m_targets.push_back(object);
    CResrcManager::EngineManager()->AddRef(object);
}

void CResrcBlendShapeCompiler::AddBlendShape(const char* name)
{
    RefuseWhenCompiled(__LINE__);
    CResrcManager* manager = CResrcManager::EngineManager();
    auto* object = static_cast<CResrc3DObject*>(manager->GetResource(name, 1, nullptr, false));
    try
    {
        AddBlendShape(object);
    }
    catch (...)
    {
        manager->Release(object);
        throw;
    }
    manager->Release(object);
}

void CResrcBlendShapeCompiler::SetName(const char* text)
{
    // Compile writes the full 20 bytes, so the tail is cleared as well. The last byte stays zero
    // as the terminator, and null gives an empty name.
    std::memset(m_objectName, 0, sizeof m_objectName);
    if (text)
        std::strncpy(m_objectName, text, sizeof m_objectName - 1);
}

void CResrcBlendShapeCompiler::Save(const char* path)
{
    m_output.Save(path);
}

// Empties the members before releasing anything, so a second call, such as the destructor's after
// Compile, finds nothing left to release. Without a manager the pointers are just dropped.
void CResrcBlendShapeCompiler::ReleaseSources()
{
    CResrcManager* manager = CResrcManager::EngineManager();
    std::vector<CResrc3DObject*> targets;
    targets.swap(m_targets);
    CResrc3DObject* base = m_base;
    m_base = nullptr;
    if (!manager)
        return;
    for (CResrc3DObject* target : targets)
        manager->Release(target);
    if (base)
        manager->Release(base);
}

void CResrcBlendShapeCompiler::Compile(unsigned flags)
{
    if (!m_base)
        RefuseBlend(__LINE__, "A basemesh is required for blendshape generation.\n");
    if (m_targets.empty())
        RefuseBlend(__LINE__, "No blendshapes.\n");

    CPackedData& out = m_output;
    AppendWord(out, NResrcChunk::Tag(" 3DO"));
    AppendWord(out, NResrcChunk::Tag("2.00"));
    AppendWord(out, 0);
    AppendWord(out, 6);
    out.Append(m_base->Header() + 8, 32);
    const std::uint32_t effects = m_base->EffectNumber();
    AppendWord(out, effects);
    out.Append(m_objectName, sizeof m_objectName);

    // The table maps each effect to the slot that holds it in the base.
    for (std::uint32_t i = 0; i < effects; ++i)
    {
        // With base entries {2, 0, 1}, effect 0 is found in slot 1, effect 1 in slot 2 and effect
        // 2 in slot 0, so 1, 2, 0 is written. The first match wins among duplicates, and an effect
        // the table lacks gets slot 0.
        std::uint32_t slot = 0;
        for (std::uint32_t p = 0; p < effects; ++p)
            if (NResrcChunk::WordAt(m_base->EffectTable() + 4 * std::size_t{p}) == i)
            {
                slot = p;
                break;
            }
        AppendWord(out, slot);
    }
    out.Align(16);

    const std::uint32_t levels = MeshOf(m_base)->LODNumber();
    AppendWord(out, NResrcChunk::Tag("BMES"));
    AppendWord(out, NResrcChunk::Tag("1.00"));
    AppendWord(out, 0);
    AppendWord(out, levels);
    // The target count ends the chunk's head because CResrcBlendShape takes it just before it
    // reads the levels.
    AppendWord(out, static_cast<std::uint32_t>(m_targets.size()));
    for (std::uint32_t j = 0; j < levels; ++j)
        CompileLevel(j, flags);
    // The sources are held until here because CompileLevel reads their vertices in place.
    ReleaseSources();
}

// Appends one level: the base's geometry, its attribute ranges, then the blend block, whose
// batches hold one section per target. Records simply follow one another in m_output, so levels
// have to be compiled in rising order.
void CResrcBlendShapeCompiler::CompileLevel(unsigned j, unsigned flags)
{
    // A target short of levels would be asked for one it does not have.
    for (const CResrc3DObject* target : m_targets)
        if (MeshOf(target)->LODNumber() <= j)
            RefuseBlend(__LINE__, std::string("Blendshape ") + target->ResrcName() + " has " +
                                      std::to_string(MeshOf(target)->LODNumber()) +
                                      " levels of detail where the basemesh has " +
                                      std::to_string(MeshOf(m_base)->LODNumber()) + ".\n");

    CPackedData& out = m_output;
    const auto* level = static_cast<const CResrcMeshLOD*>(MeshOf(m_base)->LOD(j));
    const std::uint32_t records = level->AttributeRangeNumber();
    const std::uint32_t vertexCount = level->VertexNumber();
    AppendWord(out, NResrcChunk::Tag(" LOD"));
    AppendWord(out, 0);
    AppendWord(out, records);
    AppendWord(out, level->FVF());
    AppendWord(out, level->IndexNumber());
    AppendWord(out, vertexCount);
    AppendWord(out, level->VertexSize());
    out.Append(level->IndexData(), 2 * level->IndexNumber());
    // Indices are two bytes each, so an odd number of them would leave the vertices off a
    // four-byte boundary.
    out.Align(4);
    out.Append(level->VertexData(), vertexCount * level->VertexSize());
    for (std::uint32_t r = 0; r < records; ++r)
    {
        AppendWord(out, NResrcChunk::Tag("ATTR"));
        out.Append(level->AttributeRange(r), sizeof(SAttributeRange));
    }

    const std::uint32_t targets = static_cast<std::uint32_t>(m_targets.size());
    const std::uint32_t blockStart = out.Position();
    // These six words are the 24-byte head that CResrcBlendShapeLOD checks; the leading 0 is
    // replaced by the block's length at the end. The batch count rounds up: 300 vertices give (300
    // + 127) / 128 = 3.
    for (const std::uint32_t word :
         {0u, kBatchVertices, (vertexCount + kBatchVertices - 1) / kBatchVertices, targets, 1u, 12u})
        AppendWord(out, word);
    CBlendScratch scratch;
    const CFvfConverter base = DescribeLevel(*level);

    for (std::uint32_t b = 0; b < vertexCount; b += kBatchVertices)
    {
        // With 300 vertices the batches start at 0, 128 and 256 and hold 128, 128 and 44.
        const std::uint32_t inBatch = std::min(kBatchVertices, vertexCount - b);
        const std::uint32_t batchStart = out.Position();
        AppendWord(out, 0);
        for (const CResrc3DObject* targetObject : m_targets)
        {
            const CResrcBaseMeshLOD& targetLevel = *MeshOf(targetObject)->LOD(j);
            // Vertices are paired by index, so a target with fewer of them than the base would be
            // read past its end.
            if (targetLevel.VertexNumber() != vertexCount)
                RefuseBlend(__LINE__, std::string("Vertexcount of blendshape ") + targetObject->ResrcName() +
                                          "does not match!.\nBasemesh: " + std::to_string(vertexCount) +
                                          "\nBlendshape: " + std::to_string(targetLevel.VertexNumber()) + "\n");
            const CFvfConverter target = DescribeLevel(targetLevel);

            // Differences of every requested part both meshes have; a part whose differences are all within
            // the threshold is dropped from the section.
            unsigned carried = 0;
            bool listed[kBatchVertices] = {};
            for (const SBlendPart& part : kBlendParts)
            {
                int from = 0, to = 0;
                if (!(flags & part.flag) || !PartOffsets(part.flag, base, target, from, to))
                    continue;
                std::uint8_t* deltas = scratch.Area(part.area);
                // Kept apart from listed until the part is known to be carried, so a dropped part
                // adds no vertices to the list.
                bool above[kBatchVertices] = {};
                bool any = false;
                for (std::uint32_t v = 0; v < inBatch; ++v)
                {
                    const std::uint8_t* was = base.readBase + std::size_t(b + v) * base.stride + from;
                    const std::uint8_t* now = target.readBase + std::size_t(b + v) * target.stride + to;
                    std::uint8_t* delta = deltas + std::size_t(v) * part.size;
                    if (part.size == 4)
                    {
                        // Byte differences wrap modulo 256: going from 250 to 10 stores 16, and
                        // 250 + 16 wraps back to 10. There is no threshold here; one changed byte
                        // is enough.
                        for (int c = 0; c < 4; ++c)
                            delta[c] = static_cast<std::uint8_t>(now[c] - was[c]);
                        above[v] = std::memcmp(now, was, 4) != 0;
                        any = any || above[v];
                        continue;
                    }
                    // A 16-byte entry holds three floats and a fourth that stays 0; an 8-byte
                    // entry holds two.
                    const unsigned floats = part.size == 16 ? 3 : 2;
                    float d[4] = {0, 0, 0, 0};
                    float squared = 0.0f;
                    for (unsigned c = 0; c < floats; ++c)
                    {
                        d[c] = BlendFloat(now + 4 * c) - BlendFloat(was + 4 * c);
                        squared += d[c] * d[c];
                    }
                    std::memcpy(delta, d, part.size);
                    above[v] = squared >= kBlendThreshold;
                    any = any || squared > kBlendThreshold;
                }
                if (!any)
                    continue;
                carried |= part.flag;
                // One list serves all carried parts, so a vertex that moved in one of them gets an
                // entry in the others too, however small its difference there.
                for (std::uint32_t v = 0; v < inBatch; ++v)
                    listed[v] = listed[v] || above[v];
            }

            std::uint8_t* list = scratch.Area(5);
            std::uint32_t moved = 0;
            for (std::uint32_t v = 0; v < inBatch; ++v)
                if (listed[v])
                    list[moved++] = static_cast<std::uint8_t>(v);
            // A target without changes in this batch still gets its 16-byte head, with no flags
            // and no vertices, because the reader expects one section per target in each batch.
            const std::uint32_t sectionStart = out.Position();
            AppendWord(out, 0);
            AppendWord(out, 1);
            AppendWord(out, carried);
            AppendWord(out, moved);
            out.Append(list, moved);
            for (const SBlendPart& part : kBlendParts)
            {
                if (!(carried & part.flag))
                    continue;
                // The list takes one byte per vertex, so the data after it needs padding: in a
                // section that starts at a multiple of 16 with 5 vertices, head and list end at
                // 21, and 11 more bytes bring the positions to 32.
                out.Align(part.alignment);
                // The areas are addressed by index within the batch, as the list is, so entry i of
                // a part belongs to vertex list[i].
                for (std::uint32_t i = 0; i < moved; ++i)
                    out.Append(scratch.Area(part.area) + std::size_t(list[i]) * part.size, part.size);
            }
            FillLength(out, sectionStart);
        }
        // Sections, batch and block are closed from the inside out, so each length covers data
        // that is already finished.
        FillLength(out, batchStart);
    }
    FillLength(out, blockStart);
}
