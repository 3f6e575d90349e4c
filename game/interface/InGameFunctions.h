#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CCaptain;
class CKonvoi;
class CSchiff;

// Small values that the in-game controller's dialogs and the screens show of the world's records.

// v itself when it is a multiple of ten, else the next multiple above; for the non-negative counts that reach it.
std::int32_t RoundUpToTen(std::int32_t v);
// The convoy's condition byte; 0 for none.
std::uint8_t GetConvoyStatusByte(const CKonvoi* convoy);
// How many of its type's cannons the ship carries, 0 (none) to 4 (all); 0 for no ship or a type without a
// maximum.
std::uint8_t GetShipFillLevel(const CSchiff* ship);
// The ship's hull against its maximum in whole percent; 0 for no ship or no maximum.
std::int32_t GetPercentOfMaximum(const CSchiff* ship);

// A convoy's number and its name as the name registry gives it (a kind other than 0 asks for the short form).
struct SConvoyNameEntry
{
    std::uint32_t convoy = 0xFFFF;
    std::u16string name;
};
SConvoyNameEntry GetConvoyNameEntry(std::uint16_t convoy, std::uint32_t nameKind);

// The most sailors the convoy's ships can carry together; 0 for no live convoy.
std::uint32_t GetConvoyMaxCrewByIndex(std::uint16_t convoy);
// The captain's three skills summed in a byte, as a rating of 0 to 68; 0 for none.
std::uint32_t GetThreeByteRating(const CCaptain* captain);
void CopyWideChars(char16_t* destination, const char16_t* source, std::size_t count);
