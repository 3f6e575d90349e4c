/*
 * Writes ini files to a temporary folder, has a screen with id 4 load its properties from them and
 * checks what follows: the messages sent, the return value, the child drawables and the compiled
 * texture files. The screen logs size and position messages before the normal handling, so their
 * order can be checked too. The fixture creates the global resource file names after the base
 * set-up and deletes them before the base tear-down.
 */
#include "WindowFixture.h"

#include "ComboBox.h"
#include "ResourceFileNames.h"
#include "Screen.h"
#include "TempFolder.h"

#include <string>

using namespace NK2dLib;

namespace
{
// A screen whose size and position messages are written down.
class CRecordingScreen : public CScreen
{
public:
    // The id 4 selects the numbered sections, which is why the files below use SCREEN4 and
    // TEXLIST4.
    CRecordingScreen() : CScreen("Menu", nullptr, 4) {}
    bool HandleMessage(CMessage& message) override
    {
        if (auto* size = dynamic_cast<CSizeMessage*>(&message))
            seen.push_back("size " + std::to_string(size->GetWidth()) + " " + std::to_string(size->GetHeight()));
        if (auto* position = dynamic_cast<CPositionMessage*>(&message))
            seen.push_back("move " + std::to_string(position->GetX()) + " " + std::to_string(position->GetY()));
        // Passes the message on after noting it, so the size and position really take effect and
        // can be read back.
        return CScreen::HandleMessage(message);
    }
    std::vector<std::string> seen;
};

class ScreenPropertiesTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        g_pResourceFileNames = new CResourceFileNames;
    }
    void TearDown() override
    {
        delete g_pResourceFileNames;
        g_pResourceFileNames = nullptr;
        WindowFixture::TearDown();
    }
    CCurrentTempFolder m_folder{"screenprops"};
};

TEST_F(ScreenPropertiesTest, TheSizeComesFromTheScreenSectionAndThePositionIsTheOrigin)
{
    m_folder.Write("menu.ini", "[SCREEN4]\nSize=1024 768\n[ANIM2]\nPos=0 0\n[BUTTONx]\n[SLIDERabc]\n");
    CRecordingScreen screen;
    // Moves away from the origin first, so the return to 0,0 is visible; clearing seen then drops
    // the message of this move.
    screen.SetPosition(5, 5);
    screen.seen.clear();
    // No texture list, the ANIM at 0 0 and the sections without a number create nothing.
    EXPECT_TRUE(screen.LoadProperties("menu.ini"));
    const std::vector<std::string> expected = {"move 0 0", "size 1024 768"};
    EXPECT_EQ(expected, screen.seen);
    EXPECT_EQ(CScreenPoint(0, 0), screen.GetPosition());
    EXPECT_EQ(CScreenRect(0, 0, 1024, 768), screen.GetRect());
    EXPECT_EQ(nullptr, screen.GetChildren());
}

TEST_F(ScreenPropertiesTest, MissingKeysGiveFalseButDoNotStopTheLoad)
{
    struct SCase
    {
        const char* ini;
        bool result;
    };
    // The result is false when a needed key is missing: the size, or the files or ids of a texture
    // list with a count of 2. Count=0 needs neither.
    const SCase cases[] = {
        {"[SCREEN4]\nSize=320 200\n", true},
        {"[OTHER]\nx=1\n", false},                                          // no size
        {"[TEXLIST4]\nCount=2\nIDs=1 2\n[SCREEN4]\nSize=320 200\n", false}, // no files
        {"[TEXLIST4]\nCount=2\nFiles=a.tga\n[SCREEN4]\nSize=320 200\n", false},
        {"[TEXLIST4]\nCount=0\n[SCREEN4]\nSize=320 200\n", true},
    };
    int i = 0;
    for (const SCase& c : cases)
    {
        const std::string name = "case" + std::to_string(i++) + ".ini";
        m_folder.Write(name, c.ini);
        CRecordingScreen screen;
        EXPECT_EQ(c.result, screen.LoadProperties(name.c_str())) << c.ini;
        // The move to the origin comes first even when the load ends in false; a missing ini file,
        // below, sends nothing at all.
        EXPECT_EQ("move 0 0", screen.seen.front()) << c.ini;
    }
    CRecordingScreen screen;
    EXPECT_FALSE(screen.LoadProperties("missing.ini"));
    EXPECT_TRUE(screen.seen.empty());
}

// A combo box reads its own section "Combobox<id>", the same section without regard to case; the element
// definitions it names are not there, so it stands alone.
TEST_F(ScreenPropertiesTest, AComboBoxSectionCreatesAComboBox)
{
    m_folder.Write("lists.ini", "[SCREEN4]\nSize=320 200\n[COMBOBOX3]\nPos=1 2\nBackground=-1\n");
    CRecordingScreen screen;
    EXPECT_TRUE(screen.LoadProperties("lists.ini"));
    ASSERT_NE(screen.GetChildren(), nullptr);
    ASSERT_EQ(screen.GetChildren()->size(), 1u);
    auto* combo = dynamic_cast<CComboBox*>(screen.GetChildren()->front());
    ASSERT_NE(combo, nullptr);
    // The window name is the ini file name followed directly by the section name.
    EXPECT_EQ("lists.iniCOMBOBOX3", combo->GetWindowName());
    EXPECT_EQ(3, combo->GetDefinitionId());
    EXPECT_EQ(CScreenPoint(1, 2), combo->GetPosition());
    EXPECT_TRUE(combo->IsFactoryCreated());
    EXPECT_EQ(nullptr, combo->GetEditBox());
    // The ini readers went back to the registry: asked without an object, it has none.
    EXPECT_EQ(nullptr, g_pNamedObjectRegistry->Acquire(nullptr, "lists.ini", 0));
    EXPECT_EQ(nullptr, g_pNamedObjectRegistry->Acquire(nullptr, "default.ini", 0));
}

TEST_F(ScreenPropertiesTest, TheTextureListCompilesItsPagesFromTheTextureDescriptions)
{
    m_folder.Write("textures.ini", "[TEX12]\nTextureFile=a.tga\nCount=1\nOffsetNSize0=0 0 8 8\n"
                                   "[TEX13]\nTextureFile=b.tga\nCount=2\n");
    g_pResourceFileNames->SetTextureBaseName("textures.ini");
    m_folder.Write("pages.ini", "[TEXLIST4]\nCount=2\nFiles=a.tga b.tga\nIDs=12 13\n[SCREEN4]\nSize=320 200\n");
    CRecordingScreen screen;
    EXPECT_TRUE(screen.LoadProperties("pages.ini"));
    // Each file holds 28 bytes and then one 284-byte record more than Count: for id 12, Count=1
    // gives 28 + 2 * 284 = 596; for id 13, Count=2 gives 880. The id is padded to eight digits in
    // the file name.
    EXPECT_EQ(m_folder.Read("textures.ini.00000012").size(), 28u + 2 * 284);
    EXPECT_EQ(m_folder.Read("textures.ini.00000013").size(), 28u + 3 * 284);
    EXPECT_EQ(nullptr, g_pNamedObjectRegistry->Acquire(nullptr, "textures.ini", 0));
}
} // namespace
