#include "NetSettings.h"

#include "Registry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

TEST(NetSettings, ReadsDottedAddresses)
{
    const struct
    {
        const char* text;
        std::optional<std::uint32_t> address;
    } cases[] = {
        {"127.0.0.1", 0x7F000001u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"192.168.2.23", 0xC0A80217u},
        {"0.0.0.0", 0u},
        {"127.0.0", std::nullopt},
        {"127.0.0.1.", std::nullopt},
        {"127.0.0.256", std::nullopt},
        {"127.0.0.0001", std::nullopt},
        {"127..0.1", std::nullopt},
        {" 127.0.0.1", std::nullopt},
        {"127.0.0.1 ", std::nullopt},
        {"localhost", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NNet::ParseDottedAddress(c.text), c.address) << c.text;
}

// A value that cannot be used names its key and the form it needs; a file that is no settings file is reported,
// not taken for one without network settings; an empty or missing file holds no settings and is no error.
TEST(NetSettings, UnusableSettingsAreNamedWithTheFormTheyNeed)
{
    CTempFolder folder("netsettings");
    std::string random;
    for (int i = 0; i < 200; ++i)
        random += static_cast<char>((i * 73 + 11) & 0xFF);
    const struct
    {
        std::string text;
        const char* says; // nullptr: read without error
    } cases[] = {
        {"[HKCU\\Software\\Keltrim\\Lanthorn]\nGamePort=dword:zz\n", "GamePort=dword:000048a0"},
        {"[HKCU\\Software\\Keltrim\\Lanthorn]\nSearchPort=dword:0001ffff\n", "SearchPort is not a port"},
        {random, "is not a settings file"},
        {"", nullptr},
        {"[HKCU\\Software\\Keltrim\\Lanthorn]\nGamePort=dword:000048a0\n", nullptr},
        {"; only a comment\n[HKCU\\Software\\Other]\n", nullptr},
    };
    for (const auto& c : cases)
    {
        NWin32::SetRegistryFile(folder.Write("registry.ini", c.text));
        std::string error;
        const std::optional<NNet::SNetSettings> settings = NNet::ReadNetSettings(error);
        if (c.says)
        {
            EXPECT_FALSE(settings) << c.text;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
        else
            EXPECT_TRUE(settings) << c.text << ": " << error;
    }
    NWin32::SetRegistryFile(folder.Path() / "missing.ini");
    std::string error;
    EXPECT_TRUE(NNet::ReadNetSettings(error)) << error;
    NWin32::SetRegistryFile({});
}
