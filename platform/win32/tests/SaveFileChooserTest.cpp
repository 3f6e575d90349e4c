/*
 * Checks that GetSaveFileNameA passes the caller's record to the chooser set for the process and
 * returns its answer. With none set it cancels and leaves the name alone.
 */
#include "SaveFileChooser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
class CAnsweringChooser : public NWin32::ISaveFileChooser
{
public:
    bool ChooseSaveFile(OPENFILENAMEA& dialog) override
    {
        proposed = dialog.lpstrFile;
        // Copies at most 63 characters into the test's 64; the array's last byte is still zero
        // from its initialisation and ends the name.
        std::strncpy(dialog.lpstrFile, "/tmp/chosen.txt", dialog.nMaxFile - 1);
        return true;
    }
    std::string proposed;
};

struct SChooserReset
{
    ~SChooserReset() { NWin32::SetSaveFileChooser(nullptr); }
};
} // namespace

TEST(SaveFileChooserTest, TheLayersOwnChooserCancelsAndAReplacementAnswers)
{
    char file[64] = "lasterr.txt";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    EXPECT_FALSE(GetSaveFileNameA(&dialog));
    EXPECT_STREQ(file, "lasterr.txt");

    SChooserReset reset;
    CAnsweringChooser chooser;
    NWin32::SetSaveFileChooser(&chooser);
    EXPECT_TRUE(GetSaveFileNameA(&dialog));
    EXPECT_EQ(chooser.proposed, "lasterr.txt");
    EXPECT_STREQ(file, "/tmp/chosen.txt");

    // The chooser is still set, so these refusals come before its answer counts.
    dialog.lpstrFile = nullptr;
    EXPECT_FALSE(GetSaveFileNameA(&dialog)) << "no room for an answer";
    EXPECT_FALSE(GetSaveFileNameA(nullptr));
}
