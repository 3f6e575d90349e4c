#include "StadtDatenRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{
// An ini file in memory with the private-profile calls the town reader uses.
class FakeIni
{
public:
    std::map<std::pair<std::string, std::string>, std::string> values;

    void Set(const std::string& section, const std::string& key, const std::string& value)
    {
        values[{section, key}] = value;
    }
    int GetString(const char* section, const char* key, const char* def, char* out, int size) const
    {
        auto it = values.find({section, key});
        const std::string text = it == values.end() ? def : it->second;
        std::strncpy(out, text.c_str(), size - 1);
        out[size - 1] = '\0';
        return static_cast<int>(std::strlen(out));
    }
    int GetInt(const char* section, const char* key, int def) const
    {
        auto it = values.find({section, key});
        return it == values.end() ? def : std::atoi(it->second.c_str());
    }
};
} // namespace

// The file keeps half map units; every point that is missing falls back to the town's position.
TEST(StadtDatenTest, PositionIsDoubledAndIsEveryDefault)
{
    FakeIni ini;
    ini.Set("Stadt0", "Stadtposition", "100,50");
    StadtDatenRecord r;
    ASSERT_TRUE(NStadtDaten::ReadRecord(ini, 0, r));
    EXPECT_EQ(r.positionX, 200);
    EXPECT_EQ(r.positionY, 100);
    for (auto [x, y] :
         {std::pair{r.nameX, r.nameY}, {r.iconsX, r.iconsY}, {r.bannerX, r.bannerY}, {r.approachX, r.approachY}})
    {
        EXPECT_EQ(x, 200);
        EXPECT_EQ(y, 100);
    }
    EXPECT_EQ(r.nameAlignment, 'l');
    EXPECT_EQ(r.seaAlignment, 0);
    EXPECT_EQ(r.byte20, 0);
    EXPECT_EQ(r.byte22, 0);
    EXPECT_STREQ(r.name, "");
}

TEST(StadtDatenTest, KeysThatArePresentReplaceTheDefaults)
{
    FakeIni ini;
    ini.Set("Stadt3", "Stadtposition", "10,20");
    ini.Set("Stadt3", "Name", "Port Royal");
    ini.Set("Stadt3", "PosName", "11,21");
    ini.Set("Stadt3", "PosIcons", "broken");
    ini.Set("Stadt3", "Anfahrt", "30,40");
    ini.Set("Stadt3", "NameAusrichtung", "rechts");
    ini.Set("Stadt3", "MeerAusrichtung", "6");
    StadtDatenRecord r;
    ASSERT_TRUE(NStadtDaten::ReadRecord(ini, 3, r));
    EXPECT_STREQ(r.name, "Port Royal");
    EXPECT_EQ(r.nameX, 22);
    EXPECT_EQ(r.nameY, 42);
    EXPECT_EQ(r.iconsX, 20); // unparsable: the position
    EXPECT_EQ(r.approachX, 60);
    EXPECT_EQ(r.approachY, 80);
    EXPECT_EQ(r.nameAlignment, 'r');
    EXPECT_EQ(r.seaAlignment, 6);
}

// A town without a readable position does not exist, and with it the list of towns ends.
TEST(StadtDatenTest, MissingOrBadPositionEndsTheList)
{
    FakeIni ini;
    ini.Set("Stadt0", "Stadtposition", "1,1");
    ini.Set("Stadt1", "Name", "Nowhere");
    ini.Set("Stadt2", "Stadtposition", "5;5");
    StadtDatenRecord r;
    EXPECT_TRUE(NStadtDaten::ReadRecord(ini, 0, r));
    EXPECT_FALSE(NStadtDaten::ReadRecord(ini, 1, r));
    EXPECT_EQ(r.positionX, 0);
    EXPECT_EQ(r.positionY, 0);
    EXPECT_FALSE(NStadtDaten::ReadRecord(ini, 2, r));
}

// The name field is 32 bytes: a longer name keeps 31 characters and its terminator.
TEST(StadtDatenTest, LongNameKeepsItsTerminator)
{
    FakeIni ini;
    ini.Set("Stadt0", "Stadtposition", "1,1");
    ini.Set("Stadt0", "Name", std::string(40, 'N'));
    StadtDatenRecord r;
    ASSERT_TRUE(NStadtDaten::ReadRecord(ini, 0, r));
    EXPECT_EQ(std::strlen(r.name), 31u);
    EXPECT_EQ(r.name[31], '\0');
}
