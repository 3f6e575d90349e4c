// A progressive mesh in the Direct3D layer's stream form, read from exactly the input's bytes as
// D3DXLoadPMeshFromStream reads it. A refused stream gives a reason and leaves the mesh and its length as they
// were; a taken one names only vertices and faces it has at each level, goes down to its base mesh and back
// exactly, and writes back to the bytes it was read from.
#include "FuzzSupport.h"
#include "MeshSamples.h"
#include "MeshWriter.h"
#include "PMeshFormat.h"

#include <cstring>
#include <memory>

namespace
{
SPMeshData PreparedPMesh()
{
    SPMeshData mesh;
    mesh.fvf = 0x102;
    mesh.stride = 20;
    mesh.vertexCount = 3;
    mesh.vertices.assign(60, 0x5A);
    mesh.baseFaces = {{{0, 1, 2}, 9}};
    return mesh;
}

bool SamePMesh(const SPMeshData& a, const SPMeshData& b)
{
    return a.fvf == b.fvf && a.stride == b.stride && a.vertexCount == b.vertexCount && a.vertices == b.vertices &&
           a.baseFaces.size() == b.baseFaces.size() && a.splits.size() == b.splits.size() &&
           std::memcmp(a.baseFaces.data(), b.baseFaces.data(), a.baseFaces.size() * sizeof(SPMeshFace)) == 0;
}

NMeshWriter::SProgressiveFace WriterFace(const SPMeshFace& face)
{
    return {{face.indices[0], face.indices[1], face.indices[2]}, face.attribute};
}

// Every level's corners, and the way back down to the base mesh.
void CheckLevels(const SPMeshData& mesh)
{
    const DWORD base = mesh.BaseVertices();
    std::vector<DWORD> corners;
    for (const SPMeshFace& face : mesh.baseFaces)
        corners.insert(corners.end(), face.indices, face.indices + 3);
    const std::vector<DWORD> baseCorners = corners;
    for (std::size_t k = 0; k < mesh.splits.size(); ++k)
    {
        const SPMeshSplit& split = mesh.splits[k];
        NFuzz::Check(split.parent < base + k, "a split comes off a vertex it does not follow");
        for (const SPMeshCorner& corner : split.corners)
        {
            NFuzz::Check(corner.corner < 3 && corner.face < corners.size() / 3, "a split moves a missing corner");
            NFuzz::Check(corners[corner.face * 3 + corner.corner] == split.parent, "a split moves a corner of another");
            corners[corner.face * 3 + corner.corner] = static_cast<DWORD>(base + k);
        }
        for (const SPMeshFace& face : split.faces)
            for (DWORD index : face.indices)
                NFuzz::Check(index <= base + k, "a split's face names a vertex not yet added");
        for (const SPMeshFace& face : split.faces)
            corners.insert(corners.end(), face.indices, face.indices + 3);
    }
    for (std::size_t k = mesh.splits.size(); k-- > 0;)
    {
        const SPMeshSplit& split = mesh.splits[k];
        corners.resize(corners.size() - 3 * split.faces.size());
        for (const SPMeshCorner& corner : split.corners)
            corners[corner.face * 3 + corner.corner] = split.parent;
    }
    NFuzz::Check(corners == baseCorners, "going down the levels does not give the base mesh back");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    using namespace NMeshWriter;
    const SProgressive sample = *SampleProgressiveMesh().progressive;
    seeds.Add("two splits", WriteProgressive(sample));
    SProgressive coarse = sample;
    coarse.splits.clear();
    coarse.vertices.resize(4 * 12);
    seeds.Add("no split", WriteProgressive(coarse));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly the input's bytes in a block of their own, so that a read past them is caught.
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    SPMeshData mesh = PreparedPMesh();
    std::size_t used = 77;
    std::string why;
    if (!NPMeshFormat::Parse(bytes.get(), size, false, mesh, used, why))
    {
        NFuzz::Check(!why.empty(), "a refused stream gives no reason");
        NFuzz::Check(SamePMesh(mesh, PreparedPMesh()) && used == 77, "a refused stream changed the mesh");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(used <= size, "the mesh ends past the input");
    NFuzz::Check(mesh.vertices.size() == static_cast<std::size_t>(mesh.vertexCount) * mesh.stride,
                 "the vertices are not the count's");
    NFuzz::Check(mesh.vertexCount <= 0x10000, "more vertices than 16-bit indices reach");
    for (const SPMeshFace& face : mesh.baseFaces)
        for (DWORD index : face.indices)
            NFuzz::Check(index < mesh.BaseVertices(), "a base face names a vertex outside the base mesh");
    CheckLevels(mesh);

    NMeshWriter::SProgressive written;
    written.fvf = mesh.fvf;
    written.vertexSize = mesh.stride;
    written.vertices = mesh.vertices;
    for (const SPMeshFace& face : mesh.baseFaces)
        written.faces.push_back(WriterFace(face));
    for (const SPMeshSplit& split : mesh.splits)
    {
        NMeshWriter::SProgressiveSplit out;
        out.parent = split.parent;
        for (const SPMeshCorner& corner : split.corners)
            out.moves.push_back({corner.face, corner.corner});
        for (const SPMeshFace& face : split.faces)
            out.faces.push_back(WriterFace(face));
        written.splits.push_back(out);
    }
    const NMeshWriter::Bytes again = NMeshWriter::WriteProgressive(written);
    NFuzz::Check(again.size() == used && std::memcmp(again.data(), bytes.get(), used) == 0,
                 "the mesh does not write back to its bytes");
    return 0;
}
