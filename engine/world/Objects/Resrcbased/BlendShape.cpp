/*
 * Morphs a mesh on the CPU for each draw. A draw takes the resource's first level, locks its
 * vertex buffer, rebuilds the vertices from the base mesh plus the weighted target offsets, and
 * then draws each attribute range with the container at the same position. Weight setters only
 * mark a target as changed; the next blend decides whether that target is active, so the
 * per-target records are mutable state shared by the setters and the const drawing path. The level
 * in use is held between draws and given back when replaced or on destruction. The same blend also
 * fills a memory copy when the current shape is written to a mesh file.
 */
#include "BlendShape.h"

#include "BaseException.h"
#include "BaseLight.h"
#include "FvfConverter.h"
#include "GenericException.h"
#include "HRException.h"
#include "PackedData.h"
#include "RenderDevice.h"
#include "ResrcBlendShape.h"
#include "ResrcBlendShapeLOD.h"
#include "ResrcChunk.h"
#include "ScratchBlock.h"
#include "TransformationNode.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr const char* kBlendShapeSource = "World\\Objects\\ResrcBased\\PrimitiveType\\BlendShape";
// The blend data must be cut into blocks of this many vertices, and the scratch arrays are sized
// by it. A block-relative vertex number therefore fits the single bytes of the vertex lists.
constexpr unsigned kBlendBlock = 128;

// Copies the word out because the data's address need not be a multiple of 4.
std::uint32_t BlendWord(const std::uint8_t* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Where each element of the level's format sits in a vertex; -1 for one the format does not have.
struct SBlendLayout
{
    int position = -1;
    int normal = -1;
    int diffuse = -1;
    int specular = -1;
    int texture = -1;
};

// Derives the element offsets from the level's vertex format. Positions need at least three floats
// and sit at the start of the vertex. The first texture set counts only with exactly two floats,
// because gathering and scattering move 8 bytes for it.
SBlendLayout BlendLayoutOf(const CResrcBaseMeshLOD& level)
{
    CFvfConverter converter;
    converter.fvf = level.FVF();
    converter.stride = level.VertexSize();
    converter.count = level.VertexNumber();
    converter.ComputeLayout();
    SBlendLayout layout;
    if (converter.positionFloats >= 3)
        layout.position = 0;
    layout.normal = converter.normalOffset;
    layout.diffuse = converter.diffuseOffset;
    layout.specular = converter.specularOffset;
    if (converter.textureSets[0].floats == 2)
        layout.texture = converter.textureSets[0].offset;
    return layout;
}

// One block's elements of up to 128 vertices, gathered from the base, moved by the targets, scattered out.
struct SBlendScratch
{
    // Positions and normals take four floats per vertex, matching the four-float offsets of the
    // targets; a colour takes 4 bytes and a texture coordinate two floats. One set serves all
    // blocks of a blend in turn.
    SBlendScratch() : positions(4 * kBlendBlock), normals(4 * kBlendBlock), diffuse(4 * kBlendBlock),
                      specular(4 * kBlendBlock), texture(2 * kBlendBlock)
    {
    }
    CScratchBlock<float> positions;
    CScratchBlock<float> normals;
    CScratchBlock<std::uint8_t> diffuse;
    CScratchBlock<std::uint8_t> specular;
    CScratchBlock<float> texture;
};

// Copies vertex v of the block, counted from 0 within the block, into the arrays. Elements missing
// from the layout are skipped and their array slots keep stale values, so blending must test the
// layout too.
void BlendGather(const SBlendLayout& layout, const std::uint8_t* vertex, unsigned v, SBlendScratch& s)
{
    if (layout.position >= 0)
    {
        std::memcpy(s.positions.Data() + 4 * v, vertex + layout.position, 12);
        // The fourth float fills the slot that the four-float offsets also move; it is not
        // scattered back.
        s.positions.Data()[4 * v + 3] = 1.0f;
    }
    if (layout.normal >= 0)
    {
        std::memcpy(s.normals.Data() + 4 * v, vertex + layout.normal, 12);
        s.normals.Data()[4 * v + 3] = 1.0f;
    }
    if (layout.diffuse >= 0)
        std::memcpy(s.diffuse.Data() + 4 * v, vertex + layout.diffuse, 4);
    if (layout.specular >= 0)
        std::memcpy(s.specular.Data() + 4 * v, vertex + layout.specular, 4);
    if (layout.texture >= 0)
        std::memcpy(s.texture.Data() + 2 * v, vertex + layout.texture, 8);
}

// Writes back the gathered elements and nothing else. Other bytes of the vertex, such as a second
// texture set, keep whatever the destination already held.
void BlendScatter(const SBlendLayout& layout, std::uint8_t* vertex, unsigned v, const SBlendScratch& s)
{
    if (layout.position >= 0)
        std::memcpy(vertex + layout.position, s.positions.Data() + 4 * v, 12);
    if (layout.normal >= 0)
        std::memcpy(vertex + layout.normal, s.normals.Data() + 4 * v, 12);
    if (layout.diffuse >= 0)
        std::memcpy(vertex + layout.diffuse, s.diffuse.Data() + 4 * v, 4);
    if (layout.specular >= 0)
        std::memcpy(vertex + layout.specular, s.specular.Data() + 4 * v, 4);
    if (layout.texture >= 0)
        std::memcpy(vertex + layout.texture, s.texture.Data() + 2 * v, 8);
}

// Offset i belongs to vertex list[i] of the block, and n is the number of floats per element. With
// n = 4, list[i] = 5 and weight 0.5, an offset of 2.0 adds 1.0 to the float at index 20. Targets
// add up because each works on the result of the one before.
void BlendFloats(float* into, const std::uint8_t* offsets, const std::uint8_t* list, std::uint32_t k, unsigned n,
                 float weight)
{
    for (std::uint32_t i = 0; i < k; ++i)
    {
        float offset[4];
        std::memcpy(offset, offsets + 4 * n * i, 4 * n);
        float* element = into + n * list[i];
        for (unsigned c = 0; c < n; ++c)
            element[c] += weight * offset[c];
    }
}

// Colours move byte by byte by the signed offset times the weight in 256ths, wrapping at 256.
void BlendColours(std::uint8_t* into, const std::uint8_t* offsets, const std::uint8_t* list, std::uint32_t k,
                  float weight)
{
    // A weight of 0.5 becomes 128, so an offset of -10 gives -1280 >> 8 = -5. The shift rounds
    // down: at that weight an offset of 1 moves nothing, while -1 moves the byte by -1.
    const int scaled = static_cast<int>(std::lround(weight * 256.0f));
    for (std::uint32_t i = 0; i < k; ++i)
        for (unsigned c = 0; c < 4; ++c)
        {
            const int offset = static_cast<std::int8_t>(offsets[4 * i + c]);
            std::uint8_t& byte = into[4 * list[i] + c];
            byte = static_cast<std::uint8_t>(byte + ((scaled * offset) >> 8));
        }
}

void PutWord(CPackedData& out, std::uint32_t value)
{
    out.Append(&value, 4);
}
} // namespace

// The base is built first, so the resource is already held when the targets are counted. New
// targets start with zero weights and marked as changed.
CBlendShape::CBlendShape(CTransformationNode* parent, const CResrcHandle& resource, const char* name)
    : C3DObject(parent, resource, name), m_targets(TargetNumber())
{
}

CBlendShape::CBlendShape(const CBlendShape& source, CTransformationNode* parent, const char* name)
    : C3DObject(source, parent, name), m_targets(source.m_targets)
{
    m_targets.resize(TargetNumber());
}

// No weights are read from the element, so a loaded shape starts as its base mesh.
CBlendShape::CBlendShape(CXMLINode& element, CTransformationNode* parent)
    : C3DObject(element, parent), m_targets(TargetNumber())
{
}

CBlendShape::~CBlendShape()
{
    // Runs before the base class gives back the resource that owns the level.
    if (m_currentLOD)
        m_currentLOD->ReleaseBuffers();
}

// The flags are ignored. A failed allocation of the object gives null, while exceptions from the
// copy itself still reach the caller.
IBaseObject* CBlendShape::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CBlendShape(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CBlendShape::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BLENDSHAPE || C3DObject::WhoAreYou(kind);
}

// Null without a resource or when its mesh data is of another kind; the target count is then 0 and
// nothing is drawn.
CResrcBlendShape* CBlendShape::BlendData() const
{
    return m_resource ? dynamic_cast<CResrcBlendShape*>(m_resource->MeshData()) : nullptr;
}

unsigned CBlendShape::TargetNumber() const
{
    const CResrcBlendShape* data = BlendData();
    return data ? data->BlendShapeNumber() : 0;
}

// The caller passes its own line so that the exception points at the method that was asked.
// Exceptions are thrown as pointers, so they must be caught as pointers.
const CBlendShape::STarget& CBlendShape::TargetAt(unsigned target, unsigned line) const
{
    if (target >= m_targets.size())
    {
        auto* e = new CGenericException(NGantrova::INDEX_OUT_OF_RANGE, kBlendShapeSource, line);
        e->InfoStream() << "Blend target " << target << " of " << m_targets.size() << '\n';
        throw e;
    }
    return m_targets[target];
}

// Bit i of the selector stands for weights[i]: a selector of 5 writes weights[0] and weights[2]
// and leaves the other three. Bits above the fifth are ignored.
unsigned CBlendShape::SetWeights(unsigned target, unsigned elements, float value)
{
    auto& record = const_cast<STarget&>(TargetAt(target, __LINE__));
    for (unsigned i = 0; i < 5; ++i)
        if (elements & (1u << i))
            record.weights[i] = value;
    // The active flag is stale from here until the next blend recomputes it.
    record.changed = 1;
    return target;
}

float CBlendShape::Weight(unsigned target, unsigned element) const
{
    const STarget& record = TargetAt(target, __LINE__);
    // Compares the whole selector instead of testing bits: 4 gives weights[2], while 5 matches no
    // element and falls through to 0.
    for (unsigned i = 0; i < 5; ++i)
        if (element == (1u << i))
            return record.weights[i];
    return 0.0f;
}

void CBlendShape::SetWeight(unsigned target, float value)
{
    SetWeights(target, ELEMENT_ALL, value);
}

// Speaks for the whole target only while its five weights are equal, as after SetWeight; after
// SetWeights on other elements it does not show them.
float CBlendShape::Weight(unsigned target) const
{
    return Weight(target, ELEMENT_POSITION);
}

// Picks level 0 whatever the detail and holds its buffers until the next choice or the destructor.
// Null, with the held level unchanged, when there is no blend data or no level.
CResrcBlendShapeLOD* CBlendShape::ChooseLOD() const
{
    CResrcBlendShape* data = BlendData();
    if (!data || data->LODNumber() == 0)
        return nullptr;
    auto* chosen = static_cast<CResrcBlendShapeLOD*>(data->LOD(0));
    // Taken before the old level is given back. Both are usually the same level, and the other
    // order could drop its buffers and build them again for each draw.
    chosen->AcquireBuffers();
    if (m_currentLOD)
        m_currentLOD->ReleaseBuffers();
    m_currentLOD = chosen;
    return chosen;
}

// The reader has walked every block, section and vertex list once, so the walk here checks nothing. The offset
// arrays are aligned as counted from the start of the file.
void CBlendShape::_Blend(const CResrcBlendShapeLOD& level, std::uint8_t* destination) const
{
    const auto* block = static_cast<const std::uint8_t*>(level.BlendData());
    // With another block size nothing is written, and the destination keeps its contents.
    if (BlendWord(block + 4) != kBlendBlock)
        return;
    // The header pointer lies 8 bytes into the file, so this is file offset 0, from which the
    // alignment below is measured.
    const std::uint8_t* image = m_resource->Header() - 8;
    const std::uint32_t batches = BlendWord(block + 8);
    const std::uint32_t targets = BlendWord(block + 12);
    const SBlendLayout layout = BlendLayoutOf(level);
    const auto* source = static_cast<const std::uint8_t*>(level.VertexData());
    const std::uint32_t stride = level.VertexSize();
    const std::uint32_t vertices = level.VertexNumber();
    // Weighs a target anew only after a setter touched it. One weight beyond the threshold makes
    // the whole target active; five weights of 0.0005 leave it passed over.
    for (STarget& record : m_targets)
        if (record.changed)
        {
            record.active = std::any_of(std::begin(record.weights), std::end(record.weights),
                                        [](float w) { return std::fabs(w) > kNegligible; })
                                ? 1
                                : 0;
            record.changed = 0;
        }
    SBlendScratch scratch;
    // The batches follow 24 bytes of block header. Each batch starts with its own length, followed
    // by one section per target.
    const std::uint8_t* batch = block + 24;
    for (std::uint32_t b = 0; b < batches; ++b)
    {
        const std::uint32_t first = kBlendBlock * b;
        // The last block may be short: 300 vertices make blocks of 128, 128 and 44.
        const unsigned m = std::min<std::uint32_t>(kBlendBlock, vertices - first);
        // Gathering starts from the untouched base each time, so offsets do not pile up from one
        // frame to the next.
        for (unsigned v = 0; v < m; ++v)
            BlendGather(layout, source + std::size_t(first + v) * stride, v, scratch);
        const std::uint8_t* section = batch + 4;
        for (std::uint32_t t = 0; t < targets; ++t)
        {
            // The length counts from the start of the section, so an inactive target is skipped
            // without reading its arrays.
            const std::uint32_t length = BlendWord(section);
            // The level may list more targets than this object has records; the extra ones are
            // passed over.
            if (t < m_targets.size() && m_targets[t].active)
            {
                const float* weights = m_targets[t].weights;
                // A section holds its length, a word not used here, the element flags and the
                // count k. Then come k vertex bytes and one offset array for each flag set, in the
                // order of the flags.
                const std::uint32_t flags = BlendWord(section + 8);
                const std::uint32_t k = BlendWord(section + 12);
                const std::uint8_t* list = section + 16;
                const std::uint8_t* at = list + k;
                // Moves the read position up to the next multiple of the alignment. At file offset
                // 1043 with 16 it adds 13 to reach 1056; the outer remainder makes it add 0 when
                // already aligned.
                const auto aligned = [&](std::size_t alignment)
                {
                    const std::size_t offset = static_cast<std::size_t>(at - image);
                    at += (alignment - offset % alignment) % alignment;
                    return at;
                };
                if (flags & ELEMENT_POSITION)
                {
                    aligned(16);
                    if (layout.position >= 0)
                        BlendFloats(scratch.positions.Data(), at, list, k, 4, weights[0]);
                    // The array is stepped over even when the vertex format lacks the element, or
                    // the arrays after it would be read from the wrong place.
                    at += 16u * k;
                }
                if (flags & ELEMENT_NORMAL)
                {
                    aligned(16);
                    if (layout.normal >= 0)
                        BlendFloats(scratch.normals.Data(), at, list, k, 4, weights[1]);
                    at += 16u * k;
                }
                if (flags & ELEMENT_DIFFUSE)
                {
                    // Colour offsets are four signed bytes per listed vertex and are aligned to 8,
                    // not 16.
                    aligned(8);
                    if (layout.diffuse >= 0)
                        BlendColours(scratch.diffuse.Data(), at, list, k, weights[2]);
                    at += 4u * k;
                }
                if (flags & ELEMENT_SPECULAR)
                {
                    aligned(8);
                    if (layout.specular >= 0)
                        BlendColours(scratch.specular.Data(), at, list, k, weights[3]);
                    at += 4u * k;
                }
                // This is the last array of the section, so nothing has to step past it, and the
                // alignment matters only when it is read.
                if ((flags & ELEMENT_TEXTURE) && layout.texture >= 0)
                    BlendFloats(scratch.texture.Data(), aligned(8), list, k, 2, weights[4]);
            }
            section += length;
        }
        // Written once per block, after all targets have moved the scratch values.
        for (unsigned v = 0; v < m; ++v)
            BlendScatter(layout, destination + std::size_t(first + v) * stride, v, scratch);
        batch += BlendWord(batch);
    }
}

unsigned CBlendShape::_Render(const SRenderModifier&) const
{
    return 0;
}

// Rebuilds the vertices, draws and returns the number of faces drawn; 0 without a level or a
// device. The lights are on only for the draws of this object.
unsigned CBlendShape::_Render(const scratchvector<CBaseLight*>& lights, CFloat) const
{
    CResrcBlendShapeLOD* level = ChooseLOD();
    IDirect3DDevice8* device = RenderDevice();
    if (!level || !device)
        return 0;
    BYTE* vertices = nullptr;
    // Zero offset and size lock the whole buffer, since the blend rewrites every vertex.
    CheckHResult(level->VertexBuffer()->Lock(0, 0, &vertices, 0), kBlendShapeSource, __LINE__);
    try
    {
        _Blend(*level, vertices);
    }
    catch (...)
    {
        // The result is not checked here, so that the exception already under way is the one the
        // caller sees.
        level->VertexBuffer()->Unlock();
        throw;
    }
    CheckHResult(level->VertexBuffer()->Unlock(), kBlendShapeSource, __LINE__);
    for (CBaseLight* light : lights)
        light->Enable();
    static const CMatrix4x3 identity;
    // Without a parent node the vertices are taken as world coordinates.
    device->SetTransform(D3DTS_WORLD, m_parent ? &m_parent->FinalTrfm() : &identity);
    device->SetIndices(level->IndexBuffer().Get(), 0);
    device->SetStreamSource(0, level->VertexBuffer().Get(), level->VertexSize());
    device->SetVertexShader(level->FVF());
    unsigned faces = 0;
    try
    {
        // Pings the containers before drawing and throws for a slot without an effect. It stands
        // inside the try so that the lights are still turned off.
        _UpdateEffect();
        // Ranges and containers pair by position; a range without a container is not drawn.
        const unsigned ranges = std::min<unsigned>(level->AttributeRangeNumber(), _EffectContainerNumber());
        for (unsigned i = 0; i < ranges; ++i)
            faces += _RenderEffect(*level->AttributeRange(i), m_containers[i]);
    }
    catch (...)
    {
        for (CBaseLight* light : lights)
            device->LightEnable(light->_LightIndex(), FALSE);
        throw;
    }
    // Lights stay enabled on the device until told otherwise, and would also light whatever is
    // drawn next.
    for (CBaseLight* light : lights)
        device->LightEnable(light->_LightIndex(), FALSE);
    return faces;
}

// Builds the whole file in memory and saves it at the end, so an exception during the build leaves
// no partly written file. It takes the level as a draw does, and so needs the level's buffers too.
void CBlendShape::Snapshot(const char* path)
{
    try
    {
        OutputDebugStringA("Blendshape::Snapshot BEGIN\n");
        CResrcBlendShapeLOD* level = ChooseLOD();
        CResrcBlendShape* data = BlendData();
        if (!level || !data)
        {
            auto* e = new CGenericException(NGantrova::INVALID_OPERATION, kBlendShapeSource, __LINE__);
            e->InfoStream() << "A blend shape without levels has nothing to write\n";
            throw e;
        }
        CPackedData out;
        PutWord(out, NResrcChunk::Tag(" 3DO"));
        PutWord(out, NResrcChunk::Tag("2.00"));
        PutWord(out, 0);
        PutWord(out, 1);
        for (const CVector* v : {&m_center, &m_extent})
        {
            const float f[4] = {v->x, v->y, v->z, v->w};
            out.Append(f, 16);
        }
        const unsigned materials = m_resource->EffectNumber();
        PutWord(out, materials);
        // Zeroed first, because all 20 bytes are written whatever the length of the name.
        char name[20] = {};
        m_name.GetString(name);
        out.Append(name, 20);
        // Each material as the position of its first appearance in the resource's list.
        const std::uint8_t* table = m_resource->EffectTable();
        for (unsigned i = 0; i < materials; ++i)
        {
            const std::uint32_t id = NResrcChunk::WordAt(table + 4 * std::size_t(i));
            std::uint32_t position = 0;
            // Stops at i at the latest, so a new id gets its own position. Ids 7, 7, 9 give 0, 0,
            // 2: the numbers are positions in the list and may have gaps.
            while (position < i && NResrcChunk::WordAt(table + 4 * std::size_t(position)) != id)
                ++position;
            PutWord(out, position);
        }
        out.Align(16);
        PutWord(out, NResrcChunk::Tag("MESH"));
        PutWord(out, NResrcChunk::Tag("1.00"));
        PutWord(out, data->HeaderParam());
        const unsigned levels = data->LODNumber();
        PutWord(out, levels);
        // Sized once for all passes of the loop, which holds because ChooseLOD returns the first
        // level each time.
        std::vector<std::uint8_t> blended(std::size_t(level->VertexNumber()) * level->VertexSize());
        for (unsigned l = 0; l < levels; ++l)
        {
            // Every level written is the blended first level: the blend shape works on that one only.
            level = ChooseLOD();
            // The base is copied first because the blend writes only the elements it knows, and
            // nothing at all for another block size.
            std::memcpy(blended.data(), level->VertexData(), blended.size());
            _Blend(*level, blended.data());
            PutWord(out, NResrcChunk::Tag(" LOD"));
            PutWord(out, level->LODParam());
            PutWord(out, level->AttributeRangeNumber());
            PutWord(out, level->FVF());
            PutWord(out, level->IndexNumber());
            PutWord(out, level->VertexNumber());
            PutWord(out, level->VertexSize());
            out.Append(level->IndexData(), 2 * level->IndexNumber());
            // Indices take 2 bytes each, so an odd count would leave the vertices off a 4-byte
            // boundary: 33 indices fill 66 bytes and are padded to 68.
            out.Align(4);
            out.Append(blended.data(), static_cast<std::uint32_t>(blended.size()));
            for (unsigned r = 0; r < level->AttributeRangeNumber(); ++r)
            {
                const SAttributeRange& range = *level->AttributeRange(r);
                PutWord(out, NResrcChunk::Tag("ATTR"));
                for (std::uint32_t word :
                     {range.attributeId, range.faceStart, range.faceCount, range.vertexStart, range.vertexCount})
                    PutWord(out, word);
            }
        }
        out.Save(path);
    }
    catch (CBaseException* e)
    {
        // Adds this method to the exception's trail and passes the same object on; exceptions of
        // other types go through untouched.
        e->AddCaller(kBlendShapeSource, __LINE__);
        throw;
    }
}
