#pragma once

#include "SeaPoint.h"

#include <cstddef>
#include <cstdint>

class CByteReader;
class CByteWriter;

// A growable array of route points. Routes are copied, trimmed and shared between objects often enough that
// the storage is kept by hand: Free drops only the storage, as the route owners expect.
class CRoutePoints
{
public:
    CRoutePoints() = default;
    explicit CRoutePoints(std::int32_t capacity);
    CRoutePoints(const CRoutePoints& other);
    CRoutePoints& operator=(const CRoutePoints& other);
    ~CRoutePoints();

    void Free();
    void Clear();
    void Append(SeaPoint p);
    void Append(std::int16_t x, std::int16_t y) { Append(SeaPoint{x, y}); }
    void InsertAt(std::int32_t index, SeaPoint p);
    void Truncate(std::int32_t n);
    void ShrinkToFit();
    void RemoveConsecutiveDuplicates();
    void Reverse();
    void Assign(const CRoutePoints& other);
    void TrimEnd(std::uint8_t distance, std::uint8_t keepIndex);

    std::size_t GetSaveSize() const { return 4 + 4 * static_cast<std::size_t>(HasStorage() ? count : 0); }
    void Save(CByteWriter& w) const;
    void Load(CByteReader& r, std::uint32_t version);

    bool HasStorage() const { return data != nullptr; }
    std::int32_t Count() const { return data ? count : 0; }
    std::int32_t Capacity() const { return capacity; }
    SeaPoint& operator[](std::int32_t i) { return data[i]; }
    const SeaPoint& operator[](std::int32_t i) const { return data[i]; }
    SeaPoint& Last() { return data[count - 1]; }

private:
    void Reserve(std::int32_t newCapacity);

    SeaPoint* data = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
};
