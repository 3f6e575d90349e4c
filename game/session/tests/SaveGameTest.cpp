#include "ByteWriter.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "LzBlockPacker.h"
#include "NachrichtenListe.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Options.h"
#include "SaveGameInfo.h"
#include "SessionFakes.h"
#include "TempFolder.h"
#include "World.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// A save file of the given version whose image holds the information block and then a few bytes.
std::string SaveFileOf(std::uint32_t version, const SaveGameInfo& info)
{
    CByteWriter image;
    image.U32(version);
    info.Serialize(image);
    image.Zeros(24);
    std::vector<std::uint8_t> packed(image.Size() + 4);
    packed.resize(LzBlockPacker().LzPack(image.Data().data(), packed.data(), static_cast<std::uint32_t>(image.Size())));
    return std::string(packed.begin(), packed.end());
}

SaveGameInfo Described()
{
    SaveGameInfo info;
    info.firstName = u"Jan";
    info.houseName = u"Haus";
    info.money = 4711;
    return info;
}

class SaveGameTest : public ::testing::Test
{
protected:
    SaveGameTest()
    {
        World::Reset();
        m_filled = World::AddHaendler();
    }
    ~SaveGameTest() override
    {
        World::Reset();
        Options::Get().autoSave = 1;
    }
    bool WorldUntouched() const { return World::GetHaendlerCount() == m_filled + 1; }

    CCurrentTempFolder m_folder{"savegame"};
    CTestNetGame m_session;
    std::uint16_t m_filled = 0;
};
} // namespace

TEST(SaveGameName, OnlyPlainNamesInsideTheFolderAreTaken)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Spiel 1", true}, {"AutoSave_3", true}, {"K\xf6nigin", true}, {"a.b", true},   {"", false},
        {"..\\x", false},  {"a/b", false},       {"a\\b", false},      {"c:x", false},  {".hidden", false},
        {"..", false},     {"tab\there", false}, {"new\nline", false}, {"\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidSaveName(c.name), c.valid) << c.name;
}

TEST_F(SaveGameTest, RefusedNamesTouchNoFile)
{
    CFakeController controller;
    m_folder.Write("x.brq", SaveFileOf(502, Described()));
    m_folder.Write("Save/ok.brq", SaveFileOf(502, Described()));
    for (const char* name : {"../x", "..\\x", "a/b", "", "\x01"})
    {
        EXPECT_FALSE(SaveGame(name)) << name;
        EXPECT_FALSE(LoadGame(name)) << name;
        SaveGameInfo target;
        EXPECT_FALSE(ReadSaveGameInfo(name, target, 0)) << name;
        EXPECT_EQ(target.money, 0u);
    }
    EXPECT_TRUE(WorldUntouched());
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Save" / "a"));
}

TEST_F(SaveGameTest, ReadSaveGameInfoTakesOnlyTheCurrentVersion)
{
    m_folder.Write("Save/current.brq", SaveFileOf(502, Described()));
    m_folder.Write("Save/older.brq", SaveFileOf(501, Described()));
    SaveGameInfo target;
    target.money = 1;
    EXPECT_FALSE(ReadSaveGameInfo("older", target, 0));
    EXPECT_EQ(target.money, 1u);
    EXPECT_EQ(target.firstName, u"");
    EXPECT_FALSE(ReadSaveGameInfo("missing", target, 0));
    ASSERT_TRUE(ReadSaveGameInfo("current", target, 0));
    EXPECT_EQ(target.money, 4711u);
    EXPECT_EQ(target.houseName, u"Haus");
}

TEST_F(SaveGameTest, ABlockTheUnpackerRefusesLeavesTheGameUntouched)
{
    const std::string good = SaveFileOf(502, Described());
    struct Case
    {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"header above the limit", std::string("\xff\xff\xff\x7f\0\0\0\0", 8)},
        {"empty file", ""},
    };
    for (const Case& c : cases)
    {
        m_folder.Write("Save/bad.brq", c.file);
        SaveGameInfo target;
        EXPECT_FALSE(ReadSaveGameInfo("bad", target, 0)) << c.name;
        EXPECT_FALSE(LoadGame("bad")) << c.name;
        EXPECT_TRUE(WorldUntouched()) << c.name;
        EXPECT_EQ(m_session.GetOutgoing().Count(), 0) << c.name;
    }
}

// Every section has its owner: a save loads back, the log book and the name registry as they were saved.
TEST_F(SaveGameTest, ASaveLoadsBackWithTheLogBookAndTheNames)
{
    CFakeController controller;
    CNachricht news;
    news.type = 300;
    news.senderKind = 0;
    const std::uint16_t index = CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, news);
    CNamensregister::Get().Clear();
    CNamensregister::Get().AddName(2, u"Hope");
    ASSERT_TRUE(SaveGame("new"));
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "Save" / "new.brq"));
    CNachrichtenListe::Get().Reset();
    CNamensregister::Get().Clear();
    ASSERT_TRUE(LoadGame("new"));
    EXPECT_EQ(CNachrichtenListe::Get().GetChronicleHead(), index);
    ASSERT_NE(CNachrichtenListe::Get().GetRecord(index), nullptr);
    EXPECT_EQ(CNachrichtenListe::Get().GetRecord(index)->type, 300);
    std::u16string name;
    CNamensregister::Get().GetName(2, 0, name);
    EXPECT_EQ(name, u"Hope");
    CNachrichtenListe::Get().Reset();
    CNamensregister::Get().Clear();
}

TEST_F(SaveGameTest, NoAutomaticSaveWhileTheOptionIsOff)
{
    CFakeController controller;
    Options::Get().autoSave = 0;
    const std::uint16_t counter = g_SaveGameInfo.autoSaveCounter;
    m_session.AutoSave();
    EXPECT_EQ(g_SaveGameInfo.autoSaveCounter, counter);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Save"));
}

TEST_F(SaveGameTest, NothingIsSavedWithoutAnInGameController)
{
    EXPECT_FALSE(SaveGame("game"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "Save"));
}
