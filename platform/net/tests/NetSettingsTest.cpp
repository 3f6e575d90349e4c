#include "NetSettings.h"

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
