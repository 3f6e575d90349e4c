#pragma once

// The contract of every save record: a record that is refused leaves the object byte-identical (it saves
// what it saved before), and one that is taken saves, loads and saves again to the same bytes.

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <initializer_list>

namespace NFuzz
{
// The save version that the game writes, and the versions at which the records change their layout; an
// input's first byte picks the version it is read at.
constexpr std::uint32_t kSaveVersion = 502;
inline constexpr std::uint32_t kRecordVersions[] = {kSaveVersion, 0,  3,  4,  6,   8,   10,  11,  12,  13, 23,
                                                    24,           25, 26, 99, 100, 104, 105, 106, 107, 501};

inline std::uint8_t VersionOption(std::uint32_t version)
{
    for (std::uint8_t i = 0; i < std::size(kRecordVersions); ++i)
    {
        if (kRecordVersions[i] == version)
            return i;
    }
    Fail("no such record version");
}

template <class T, class Save> Bytes SavedBytes(T& object, Save&& save)
{
    CByteWriter out;
    save(object, out);
    return out.Data();
}

// Prepare(T&) sets up the object the record is loaded into; Load(T&, CByteReader&, version) and
// Save(T&, CByteWriter&) are the record's own calls.
template <class T, class Prepare, class Load, class Save>
void CheckRecord(const std::uint8_t* data, std::size_t size, Prepare&& prepare, Load&& load, Save&& save)
{
    CInput input(data, size);
    const std::uint32_t version = kRecordVersions[input.Choice(std::size(kRecordVersions))];
    T target;
    prepare(target);
    const Bytes before = SavedBytes(target, save);
    CByteReader in(input.Rest(), input.RestSize());
    try
    {
        load(target, in, version);
    }
    catch (const CExeptInfo&)
    {
        Check(SavedBytes(target, save) == before, "a refused record changed the object");
        return;
    }
    catch (const CByteReaderOverrun&)
    {
        Check(SavedBytes(target, save) == before, "a refused record changed the object");
        return;
    }
    NoteAccepted();
    const Bytes saved = SavedBytes(target, save);
    T again;
    prepare(again);
    CByteReader back(saved);
    try
    {
        load(again, back, kSaveVersion);
    }
    catch (const CExeptInfo&)
    {
        Fail("a record that was taken saves bytes that are refused");
    }
    catch (const CByteReaderOverrun&)
    {
        Fail("a record that was taken saves bytes that are cut short");
    }
    Check(back.AtEnd(), "a record that was taken saves bytes that are not all read back");
    Check(SavedBytes(again, save) == saved, "a record that was taken saves other bytes once loaded again");
}

// A seed: the record saved by an object, read at the save version.
template <class T, class Save> Bytes RecordSeed(T& object, Save&& save, std::uint32_t version = kSaveVersion)
{
    return WithOptions({VersionOption(version)}, SavedBytes(object, save));
}
} // namespace NFuzz
