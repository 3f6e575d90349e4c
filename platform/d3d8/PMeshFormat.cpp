/*
 * Turns a byte stream into a base mesh and a list of vertex splits, refusing it at the first thing
 * that does not fit. Parse reads the head, the vertices, the base faces and then the splits in
 * order, replaying each split on a list of corners so that the next is checked against the mesh it
 * will meet. CPMeshReader holds the position they all advance. Counts are compared with the bytes
 * left before memory is set aside for them.
 */
#include "PMeshFormat.h"

#include "Device8.h"

#include <cstring>

namespace
{
constexpr BYTE kPMeshMagic[4] = {'V', 'P', 'M', 'S'};
constexpr DWORD kPMeshVersion = 1;
constexpr std::size_t kPMeshFaceBytes = 16;

// Reads words from the bytes and never past them.
class CPMeshReader
{
public:
    CPMeshReader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Word(DWORD& value)
    {
        // The position never passes the size as long as Take is used after a check, so this
        // difference cannot wrap.
        if (m_size - m_at < 4)
            return false;
        // Put together byte by byte, lowest first, so neither alignment nor the machine's byte
        // order matters: 01 02 00 00 reads as 513.
        value = static_cast<DWORD>(m_data[m_at]) | static_cast<DWORD>(m_data[m_at + 1]) << 8 |
                static_cast<DWORD>(m_data[m_at + 2]) << 16 | static_cast<DWORD>(m_data[m_at + 3]) << 24;
        m_at += 4;
        return true;
    }
    // Whether `count` records of `each` bytes still follow, before anything is made for them.
    bool Holds(std::uint64_t count, std::size_t each) const { return count <= (m_size - m_at) / each; }
    // Makes no check of its own; the caller must first know that the bytes are there.
    const BYTE* Take(std::size_t bytes)
    {
        const BYTE* at = m_data + m_at;
        m_at += bytes;
        return at;
    }
    std::size_t Offset() const { return m_at; }

private:
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

bool ReadPMeshFace(CPMeshReader& in, DWORD vertices, SPMeshFace& face)
{
    // The range check comes with the read, so an accepted face can index its vertices directly.
    // The attribute takes any value.
    for (DWORD& index : face.indices)
        if (!in.Word(index) || index >= vertices)
            return false;
    return in.Word(face.attribute);
}
} // namespace

std::vector<DWORD> SPMeshData::FaceCounts() const
{
    // One entry more than there are splits: 2 base faces and splits adding 1 and 2 give 2, 3, 5.
    std::vector<DWORD> counts{static_cast<DWORD>(baseFaces.size())};
    for (const SPMeshSplit& split : splits)
        counts.push_back(counts.back() + static_cast<DWORD>(split.faces.size()));
    return counts;
}

bool NPMeshFormat::Parse(const BYTE* data, std::size_t size, bool wideIndices, SPMeshData& mesh, std::size_t& used,
                         std::string& reason)
{
    if (!data || size < 4 || std::memcmp(data, kPMeshMagic, 4) != 0)
    {
        reason = "not a progressive mesh of this layer";
        return false;
    }
    CPMeshReader in(data, size);
    in.Take(4);
    // Everything is gathered in a local mesh, so that a failure halfway leaves the caller's
    // untouched.
    SPMeshData read;
    DWORD version = 0, splits = 0, faces = 0;
    if (!in.Word(version) || !in.Word(read.fvf) || !in.Word(read.stride) || !in.Word(read.vertexCount) ||
        !in.Word(splits) || !in.Word(faces))
    {
        reason = "the head is cut short";
        return false;
    }
    if (version != kPMeshVersion)
    {
        reason = "version " + std::to_string(version) + " is not 1";
        return false;
    }
    UINT stride = 0;
    std::vector<bool> colours;
    const DWORD position = read.fvf & D3DFVF_POSITION_MASK;
    if (!CDirect3DDevice8::DescribeFvf(read.fvf, stride, colours) || position == D3DFVF_XYZRHW || position == 0 ||
        stride != read.stride)
    {
        reason = "the vertex format has no untransformed position or another size";
        return false;
    }
    // The first test keeps vertexCount - 3 from wrapping. With 10 vertices, 7 splits leave the 3
    // base vertices required, and 8 are refused.
    if (read.vertexCount < 3 || splits > read.vertexCount - 3 || faces == 0)
    {
        reason = "fewer than three base vertices or no base face";
        return false;
    }
    // 0x10000 vertices still fit, since the highest index is then 0xFFFF.
    if (!wideIndices && read.vertexCount > 0x10000)
    {
        reason = "more vertices than 16-bit indices reach";
        return false;
    }
    if (!in.Holds(read.vertexCount, read.stride))
    {
        reason = "the vertices are cut short";
        return false;
    }
    const BYTE* vertices = in.Take(static_cast<std::size_t>(read.vertexCount) * read.stride);
    read.vertices.assign(vertices, vertices + static_cast<std::size_t>(read.vertexCount) * read.stride);
    const DWORD base = read.vertexCount - splits;
    if (!in.Holds(faces, kPMeshFaceBytes))
    {
        reason = "the base faces are cut short";
        return false;
    }
    // The corners as each level leaves them, to see that every split moves corners of its parent.
    std::vector<DWORD> corners;
    read.baseFaces.resize(faces);
    for (SPMeshFace& face : read.baseFaces)
    {
        if (!ReadPMeshFace(in, base, face))
        {
            reason = "a base face names a vertex outside the base mesh";
            return false;
        }
        corners.insert(corners.end(), face.indices, face.indices + 3);
    }
    read.splits.resize(splits);
    for (DWORD k = 0; k < splits; ++k)
    {
        SPMeshSplit& split = read.splits[k];
        // Splits add vertices in stored order after the base ones: with 4 base vertices, split 2
        // adds vertex 6.
        const DWORD added = base + k;
        DWORD moved = 0;
        if (!in.Word(split.parent) || !in.Word(moved) || !in.Holds(moved, 8))
        {
            reason = "split " + std::to_string(k) + " is cut short";
            return false;
        }
        if (split.parent >= added)
        {
            reason = "split " + std::to_string(k) + " comes off a vertex it does not follow";
            return false;
        }
        split.corners.resize(moved);
        for (SPMeshCorner& corner : split.corners)
        {
            // These results need no test, since Holds has already found 8 bytes for each corner.
            in.Word(corner.face);
            in.Word(corner.corner);
            const std::size_t at = static_cast<std::size_t>(corner.face) * 3 + corner.corner;
            // The ranges are tested before the list is read. Naming a corner twice in one split
            // fails as well, because the first time it already moved to the new vertex.
            if (corner.corner > 2 || corner.face >= corners.size() / 3 || corners[at] != split.parent)
            {
                reason = "split " + std::to_string(k) + " moves a corner that is not its parent's";
                return false;
            }
            corners[at] = added;
        }
        DWORD newFaces = 0;
        if (!in.Word(newFaces) || !in.Holds(newFaces, kPMeshFaceBytes))
        {
            reason = "split " + std::to_string(k) + " is cut short";
            return false;
        }
        split.faces.resize(newFaces);
        for (SPMeshFace& face : split.faces)
        {
            // The new vertex itself is allowed here, hence the limit one higher.
            if (!ReadPMeshFace(in, added + 1, face))
            {
                reason = "split " + std::to_string(k) + " adds a face of a vertex it does not have yet";
                return false;
            }
            // Added after this split's corners have moved, so a split can move corners of earlier
            // faces but not of its own.
            corners.insert(corners.end(), face.indices, face.indices + 3);
        }
    }
    // Reached only when every check has passed. Bytes after the mesh are not looked at, and `used`
    // tells the caller where they begin.
    mesh = std::move(read);
    used = in.Offset();
    return true;
}
