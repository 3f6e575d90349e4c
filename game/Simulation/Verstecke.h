#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CByteReader;
class CByteWriter;

// The fixed set of secret places on the sea map, with a used bit per place.
class CVerstecke
{
public:
    static constexpr const char* FILE_NAME = "./Data/verstecke.ini";

    struct Position
    {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::uint16_t direction = 0; // 0 Nord, 2 Ost, 4 Sued, 6 West
    };

    CVerstecke();
    ~CVerstecke();
    CVerstecke(const CVerstecke&) = delete;
    CVerstecke& operator=(const CVerstecke&) = delete;

    bool Load();
    // Forgets every place, as before the first Load.
    void Clear() { FreeStorage(); }
    void ResetUsed();

    std::uint32_t GetUsedSaveSize() const;
    void SaveUsed(CByteWriter& w) const;
    void LoadUsed(CByteReader& r);

    bool TakePosition(std::uint8_t index, std::uint16_t& outX, std::uint16_t& outY);
    void Release(std::uint8_t index, std::uint16_t x, std::uint16_t y);
    std::uint8_t PickFreeHideout(std::uint32_t r) const;
    std::uint8_t TakeFree(std::uint32_t r);
    bool GetPosition(std::uint8_t index, std::uint16_t& outX, std::uint16_t& outY) const;
    std::uint16_t GetDirection(std::uint8_t index) const;
    std::uint8_t FindTownNear(std::uint8_t index, std::int32_t radius) const;

    std::uint32_t count = 0;
    Position* positions = nullptr;
    std::uint32_t* usedBits = nullptr;

    // Why the last load failed, empty after a good one.
    const std::string& LastError() const { return m_lastError; }
    // False for an entry that the file does not give as three numbers; such a place is never handed out.
    bool IsDefined(std::uint32_t index) const { return index < m_defined.size() && m_defined[index]; }

private:
    bool IsUsed(std::uint32_t index) const;
    void SetUsed(std::uint32_t index, bool used);
    std::uint32_t WordCount() const { return (count + 31) / 32; }
    void FreeStorage();

    std::vector<bool> m_defined;
    std::string m_lastError;
};

extern CVerstecke g_Verstecke;
