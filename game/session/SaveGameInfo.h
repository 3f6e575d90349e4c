#pragma once

#include <cstdint>
#include <string>

class CByteReader;
class CByteWriter;

// What describes a game: the settings of the game-start screens and a summary of the player's house, as the
// load screen shows it. A save game begins with it; the picture of the player ("run\<client>.bmp") travels
// inside it. One instance serves the program (g_SaveGameInfo); the load screen makes its own.
class SaveGameInfo
{
public:
    static constexpr std::uint32_t FixedSize = 42;
    static constexpr std::uint32_t PictureLimit = 16u << 20;

    SaveGameInfo() = default;

    // The summary of the running game's player house, the date and the play time.
    void Fill();
    void SetDate();
    std::uint32_t GetSize() const;
    void Serialize(CByteWriter& out) const;
    // Reads the block; with pictureFlag set a picture is written back to its file. Throws CExeptInfo for a
    // block that is cut short or lacks its end marker; the fields are then as they were.
    void Parse(CByteReader& in, std::uint32_t version, std::uint8_t pictureFlag);

    // "run\<name>.bmp" for the client number a picture name stands for; empty for any other name.
    static std::string PicturePath(const std::string& pictureName);

    std::uint8_t setupA = 1;
    std::uint8_t setupB = 1;
    std::uint8_t rank = 0;
    std::uint32_t assets = 0;
    std::uint32_t money = 0;
    std::uint16_t ships = 0;
    std::u16string firstName;
    std::u16string houseName;
    std::string pictureName;
    std::uint8_t playerTrader = 0;
    std::uint8_t setupRecord = 0;
    std::uint32_t date = 0;
    std::uint16_t autoSaveCounter = 0; // not stored
    std::uint16_t playHours = 0;
    std::uint8_t playMinutes = 0;
    std::uint8_t convoyTown = 0;
};

extern SaveGameInfo g_SaveGameInfo;

// Copies the chosen picture to this machine's picture file; false without a client number or when the copy
// failed.
bool SetPlayerPicture(const char* sourcePath);
