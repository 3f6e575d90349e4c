// The world's part of a save game, read into a world that holds one town.
#include "Autoorder.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "FuzzSupport.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Seamarker.h"
#include "Stadt.h"
#include "World.h"

namespace
{
constexpr std::uint32_t kVersions[] = {502, 108, 107, 103, 102, 17};

NFuzz::Bytes Saved()
{
    CByteWriter out;
    World::Save(out);
    return out.Take();
}

void Prepare()
{
    World::Reset();
    auto* town = new CStadt();
    town->PlaceAt(30, 40);
    World::AddStadt(town);
}

NFuzz::Bytes SmallWorld()
{
    World::Reset();
    for (std::int16_t x : {100, 700})
    {
        auto* town = new CStadt();
        town->PlaceAt(x, 300);
        World::AddStadt(town);
    }
    CHaendler& house = *World::GetHaendler(World::AddHaendler());
    house.kind = 0;
    World::AddKontor(house.ownIndex, 1);
    const std::uint16_t ship = World::AddSchiff(0, static_cast<std::uint8_t>(house.ownIndex), 2);
    World::AddKonvoi(0, 0, 0, static_cast<std::uint8_t>(house.ownIndex), ship, CONVOY_PLAYER);
    World::AddCaptain();
    World::LoadTownDistances();
    return Saved();
}

// The small world with two sea markers, the second named by the first's slot as a damaged image would name it.
NFuzz::Bytes WorldWithMarkers()
{
    SmallWorld();
    const std::uint16_t first = World::AddSeamarker();
    World::GetSeamarker(first)->Init(9, 300, 300, 900000);
    const std::uint16_t second = World::AddSeamarker();
    World::GetSeamarker(second)->Init(3, 320, 300, 900000);
    World::GetSeamarker(second)->id = first;
    return Saved();
}

// The small world's convoy on a route of two stops, beside a freed record.
NFuzz::Bytes WorldWithRoute()
{
    SmallWorld();
    const std::uint16_t first = World::AddAutoorder();
    const std::uint16_t second = World::AddAutoorder();
    World::DeleteAutoorder(World::AddAutoorder());
    World::GetAutoorder(first)->town = 0;
    World::GetAutoorder(first)->next = second;
    World::GetAutoorder(first)->priceLimit[2] = 30;
    World::GetAutoorder(second)->town = 1;
    World::GetAutoorder(second)->amountLimit[0] = -4;
    World::GetKonvoi(0)->autoorder = first;
    return Saved();
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    World::Reset();
    seeds.Add("empty world", WithOptions({0}, Saved()));
    seeds.Add("two towns, a house, a convoy", WithOptions({0}, SmallWorld()));
    seeds.Add("a convoy on an automatic route", WithOptions({0}, WorldWithRoute()));
    seeds.Add("sea markers, one named by another's slot", WithOptions({0}, WorldWithMarkers()));
    World::Reset();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CInput input(data, size);
    const std::uint32_t version = kVersions[input.Choice(std::size(kVersions))];
    Prepare();
    const NFuzz::Bytes before = Saved();
    CByteReader in(input.Rest(), input.RestSize());
    try
    {
        World::Load(in, version);
    }
    catch (const CExeptInfo&)
    {
        NFuzz::Check(Saved() == before, "a refused image changed the world");
        return 0;
    }
    NFuzz::NoteAccepted();
    // A sea marker is named by its slot whatever the image gives it, or its removal would take another.
    for (std::uint16_t m = 0; m < World::GetSeamarkerTableSize(); ++m)
        NFuzz::Check(World::GetSeamarker(m) == nullptr || World::GetSeamarker(m)->id == m,
                     "a loaded sea marker is named by another slot than its own");
    const NFuzz::Bytes saved = Saved();
    NFuzz::Check(saved.size() == World::GetSaveSize(), "the saved world is not its size");
    // A load turns the flag list round, so the image comes back after two loads.
    NFuzz::Bytes again = saved;
    for (int pass = 0; pass < 2; ++pass)
    {
        Prepare();
        CByteReader back(again);
        try
        {
            World::Load(back, 502);
        }
        catch (const CExeptInfo&)
        {
            NFuzz::Fail("a world that was taken saves bytes that are refused");
        }
        NFuzz::Check(back.AtEnd(), "a world that was taken saves bytes that are not all read back");
        again = Saved();
        NFuzz::Check(again.size() == saved.size(), "a world that was taken saves another size once loaded again");
    }
    NFuzz::Check(again == saved, "a world that was taken saves other bytes once loaded again");
    World::Reset();
    return 0;
}
