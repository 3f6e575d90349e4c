/*
 * Reads a 3D object resource: two tag words, a 64-byte header, a list of effect attribute ids and
 * then the mesh data, whose class depends on the type in the header. The constructor takes these
 * from the cursor strictly in file order, since the header gives the length of the list and the
 * kind of mesh. The accessors afterwards decode header fields on demand by byte offset, and
 * CollisionTriangles picks geometry from the mesh.
 */
#include "Resrc3DObject.h"

#include "BaseException.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcBlendShape.h"
#include "ResrcBspMesh.h"
#include "ResrcChunk.h"
#include "ResrcMesh.h"
#include "ResrcPMesh.h"
#include "ResrcSkinnedMesh.h"

#include <cstring>

namespace
{
const char* const kResrc3DObjectSource = "Resource\\Resrc3DObject";

[[noreturn]] void RefuseObject(unsigned id, unsigned line, const char* name)
{
    auto* error = new CGenericException(id, kResrc3DObjectSource, line);
    error->InfoStream() << "File: " << (name ? name : "") << '\n';
    throw error;
}
} // namespace

CResrc3DObject::CResrc3DObject(const char* name, CByteReader& cursor) : CBaseResrc(name, 0)
{
    if (cursor.Remaining() < 4 || cursor.U32() != NResrcChunk::Tag(" 3DO"))
        RefuseObject(NGantrova::INVALID_FILE, __LINE__, name);
    if (cursor.Remaining() < 4 || cursor.U32() != NResrcChunk::Tag("2.00"))
        RefuseObject(NGantrova::INVALID_VERSION, __LINE__, name);
    try
    {
        // Flags lie at byte 0, the mesh type at 4, the centre at 8, SpcExt at 24, the effect count
        // at 40 and the name at 44, where its 20 bytes end the header at 64.
        m_header = NResrcChunk::Take(cursor, 64, kResrc3DObjectSource, __LINE__);
        // The scene graph takes the default name as a text: it must end inside its 20 bytes.
        if (!std::memchr(m_header + 44, 0, 20))
            NResrcChunk::Refuse(NGantrova::INVALID_FILE, kResrc3DObjectSource, __LINE__,
                                "An object name without its end");
        // The count comes from the file, so the size is worked out in 64 bits: 0x40000000 entries
        // would wrap to 0 bytes in 32.
        m_effects = NResrcChunk::Take(cursor, 4 * std::uint64_t{EffectNumber()}, kResrc3DObjectSource, __LINE__);
        NResrcChunk::Pad(cursor, kResrc3DObjectSource, __LINE__);
        switch (MeshType())
        {
        case 1:
        // CollisionTriangles relies on types 1 and 5 both creating a CResrcMesh.
        case 5:
            m_mesh = std::make_unique<CResrcMesh>(cursor);
            break;
        case 2:
            m_mesh = std::make_unique<CResrcSkinnedMesh>(cursor);
            break;
        case 3:
            m_mesh = std::make_unique<CResrcPMesh>(cursor);
            break;
        case 4:
            m_mesh = std::make_unique<CResrcBspMesh>(cursor, EffectNumber());
            break;
        case 6:
            m_mesh = std::make_unique<CResrcBlendShape>(cursor);
            break;
        default:
            // The scene graph refuses to build an object from a data type it does not know.
            break;
        }
    }
    catch (CBaseException* e)
    {
        // The same exception object travels on, with this place and the file name added.
        e->AddCaller(kResrc3DObjectSource, __LINE__);
        e->InfoStream() << "File: " << (name ? name : "") << '\n';
        throw;
    }
}

CBaseResrc* CResrc3DObject::Create(ArchiveHandle archive, const char* name, void*)
{
    return NResrcChunk::CreateMapped<CResrc3DObject>(archive, name);
}

CResrc3DObject::~CResrc3DObject() = default;

unsigned CResrc3DObject::Flags() const
{
    return NResrcChunk::WordAt(m_header);
}

unsigned CResrc3DObject::EffectIndex(std::uint32_t attributeId) const
{
    const unsigned count = EffectNumber();
    for (unsigned i = 0; i < count; ++i)
        if (NResrcChunk::WordAt(m_effects + 4 * std::size_t{i}) == attributeId)
            return i;
    // An id that is not listed gives 0, the same as a match on the first entry. Of duplicate ids
    // the first counts.
    return 0;
}

unsigned CResrc3DObject::EffectNumber() const
{
    return NResrcChunk::WordAt(m_header + 40);
}

const float* CResrc3DObject::Center() const
{
    return reinterpret_cast<const float*>(m_header + 8);
}

CResrcDataType* CResrc3DObject::MeshData() const
{
    return m_mesh.get();
}

unsigned CResrc3DObject::MeshType() const
{
    return NResrcChunk::WordAt(m_header + 4);
}

const char* CResrc3DObject::ObjectName() const
{
    return reinterpret_cast<const char*>(m_header + 44);
}

const float* CResrc3DObject::SpcExt() const
{
    return reinterpret_cast<const float*>(m_header + 24);
}

std::optional<SCollisionTriangles> CResrc3DObject::CollisionTriangles() const
{
    // This test is what makes the cast below valid, as the other types hold other classes or no
    // mesh at all.
    if (MeshType() != 1 && MeshType() != 5)
        return std::nullopt;
    const auto* mesh = static_cast<const CResrcMesh*>(m_mesh.get());
    if (mesh->LODNumber() == 0)
        return std::nullopt;
    // Takes the last level of detail; the test for zero levels has to come first, or the index
    // would fall below 0.
    const CResrcBaseMeshLOD* level = mesh->LOD(mesh->LODNumber() - 1);
    if (level->VertexSize() < 12)
        return std::nullopt;
    return SCollisionTriangles{level->IndexNumber(), level->VertexSize(), level->IndexData(), level->VertexData()};
}
