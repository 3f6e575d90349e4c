// The coast's triangles from a raw data resource of exactly the input's bytes, as a town battle loads them
// through the engine's resource manager. A refused blob leaves the coast with the triangles it had; a taken one
// holds its whole pairs, at most 1,024 of them, each corner the blob's x, y and z stretched by 17, 1 and 13.
#include "BaseException.h"
#include "Coast.h"
#include "EngineLinks.h"
#include "FuzzSupport.h"
#include "ResrcManager.h"
#include "SeaSceneWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace
{
const char* const kSurfTexture = "surf.vyr";

// The engine's manager over the target's folder, with a texture file the coast keeps; no device, so the coast
// makes no buffer.
void StartCoastFolder()
{
    static const bool started = []
    {
        std::filesystem::current_path(NFuzz::WorkFolder());
        // Never freed: the coast gives its texture back to it when the process ends.
        NGantrovaExtension::EngineLinks().resrcManager = new CResrcManager(2, 0x01000000);
        NFuzz::WriteFile(NFuzz::WorkFolder() / kSurfTexture,
                         NFuzz::BytesOf(std::string("VYRRES2.00") + std::string(22, '\0')));
        return true;
    }();
    (void)started;
}

std::vector<std::array<NSeaSceneWriter::SPoint, 3>> SeedTriangles(int count)
{
    std::vector<std::array<NSeaSceneWriter::SPoint, 3>> triangles;
    for (int t = 0; t < count; ++t)
    {
        const float x = float(t);
        triangles.push_back({NSeaSceneWriter::SPoint{x, 0.5f, 1}, {x + 1, 0.25f, 1}, {x, 0, 2}});
    }
    return triangles;
}

float FloatAt(const std::uint8_t* at)
{
    float value = 0.0f;
    std::memcpy(&value, at, 4);
    return value;
}

// Equal as stored bits: a blob's NaN must come through as it was.
bool SameStore(const std::vector<CCoast::SPoint>& a, const std::vector<CCoast::SPoint>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("two triangles", NSeaSceneWriter::CoastData(SeedTriangles(2)));
    seeds.Add("one pair and one alone", NSeaSceneWriter::CoastData(SeedTriangles(3)));
    seeds.Add("three hundred triangles", NSeaSceneWriter::CoastData(SeedTriangles(300)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StartCoastFolder();
    // The coast holds a coast of its own before the input comes.
    static const std::vector<std::uint8_t> before = NSeaSceneWriter::CoastData(SeedTriangles(4));
    NFuzz::WriteFile(NFuzz::WorkFolder() / "before.dat", before);
    NFuzz::WriteFile(NFuzz::WorkFolder() / "input.dat", data, size);
    CCoast coast;
    coast.LoadTriangles("before.dat", kSurfTexture);
    NFuzz::Check(coast.TriangleCount() == 4, "the coast of before is not loaded");
    const std::vector<CCoast::SPoint> held = coast.Stored();

    try
    {
        coast.LoadTriangles("input.dat", kSurfTexture);
    }
    catch (NGantrova::IBaseException* e)
    {
        // Only a file the archive layer cannot map is refused so.
        e->Delete();
        NFuzz::Check(size == 0, "a blob of bytes is refused with an exception");
        NFuzz::Check(SameStore(held, coast.Stored()) && coast.TriangleCount() == 4, "a refusal changed the coast");
        return 0;
    }
    std::uint32_t count = 0;
    if (size >= 8)
        std::memcpy(&count, data + 4, 4);
    const bool fits = size >= 8 && (size - 8) / 72 == count;
    if (!fits)
    {
        NFuzz::Check(SameStore(held, coast.Stored()) && coast.TriangleCount() == 4, "a refusal changed the coast");
        return 0;
    }
    NFuzz::NoteAccepted();
    const std::size_t kept = std::min<std::size_t>(count / 2 * 2, CCoast::kMaxTriangles);
    NFuzz::Check(coast.TriangleCount() == int(kept), "the coast holds other than the blob's whole pairs");
    NFuzz::Check(coast.Stored().size() == 3 * kept, "the store and the count differ");
    std::vector<CCoast::SPoint> expected;
    for (std::size_t v = 0; v < 3 * kept; ++v)
    {
        const std::uint8_t* at = data + 8 + 24 * v;
        expected.push_back({17.0f * FloatAt(at), FloatAt(at + 4), 13.0f * FloatAt(at + 8)});
    }
    NFuzz::Check(SameStore(expected, coast.Stored()), "a corner is not the blob's");
    NFuzz::Check(coast.PartCount() == int(kept) - 2, "the part count is not the triangles less two");
    return 0;
}
