/*
 * Runs the menus against recorders and a private copy of the global state. SetUp loads the texts
 * and the sample world, saves the globals and puts its own players in them, and makes the
 * controller last, so the controller starts with all of that in place. A test opens a menu through
 * OpenFrontEnd, acts on the navigator's screens and reads the recorders. TearDown removes the
 * controller first, while the recorders are still installed, and then empties the net game and
 * writes the saved globals back.
 */
#pragma once

// The front end over the sample world's layouts: the screen test kit with the in-game controller that keeps the
// navigator, the session of the program, a recording situation player and music player, and the texts of the
// menus' ids as "n" or "n(%1,...)". Every global the menus write goes back afterwards.

#include "ScreenTestKit.h"

#include "CInGameController.h"
#include "MenuNavigator.h"
#include "MusicPlayer.h"
#include "NetGame.h"
#include "Options.h"
#include "SaveGameInfo.h"
#include "SituationSoundPlayer.h"
#include "TextBox.h"
#include "TextBoxEx.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Records the three music calls in order, for example "menu mode" and then "play " with the file
// name. The other overrides do nothing, and those with a result return a fixed one.
class CRecordingMenuSounds : public SituationSoundPlayer
{
public:
    bool PlayScriptMusic(const std::string&) override { return false; }
    void BeginScriptMusic() override {}
    void EndScriptMusic() override {}
    std::int32_t PlayBattleSound(std::uint32_t, std::uint32_t, std::uint32_t) override { return -2; }
    void PlayBoardingSound(std::uint32_t) override {}
    void PlayMusicFile(const std::string& file) override { calls.push_back("play " + file); }
    void SetMusicMode(bool menu) override { calls.push_back(menu ? "menu mode" : "situation mode"); }
    void StopMenuMusic() override { calls.push_back("stop"); }

    std::vector<std::string> calls;
};

class CRecordingMusicPlayer : public MusicPlayer
{
public:
    void SetStreamVolume(std::uint32_t volume) override
    {
        streamVolumes.push_back(volume);
        // Volumes are recorded and still passed on to the real player, whereas samples below are
        // only recorded and reported with 0.
        MusicPlayer::SetStreamVolume(volume);
    }
    std::int32_t PlaySample(std::int32_t channel, const std::string& file, std::int32_t volume, std::int32_t pan,
                            bool steal) override
    {
        // File, channel, volume and pan, separated by spaces: "a.wav", 2, 100, 0 with steal set
        // gives "a.wav 2 100 0 steal".
        samples.push_back(file + " " + std::to_string(channel) + " " + std::to_string(volume) + " " +
                          std::to_string(pan) + (steal ? " steal" : ""));
        return 0;
    }

    std::vector<std::uint32_t> streamVolumes;
    std::vector<std::string> samples;
};

// A string table of those wordings, which wins over the kit's for the ids it holds.
inline std::vector<std::uint8_t> WordedTextTable(const std::map<std::uint32_t, std::u16string>& texts)
{
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> body;
    const auto word = [](std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        // Low byte first, whatever the byte order of the machine.
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    // Each text takes three words, or 12 bytes, in the index, and the bodies follow it, so offsets
    // count from the start of the table. Two texts of 3 and 5 characters get the offsets 24 and
    // 30, and the table is 40 bytes long.
    std::uint32_t offset = static_cast<std::uint32_t>(texts.size() * 12);
    for (const auto& [id, text] : texts)
    {
        word(index, id);
        word(index, offset);
        word(index, 0);
        offset += static_cast<std::uint32_t>(text.size() * 2);
        for (char16_t c : text)
        {
            // Each character is written as two bytes, low one first, with no terminator after the
            // text. That is why the offset grows by exactly twice the length.
            body.push_back(static_cast<std::uint8_t>(c));
            body.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    }
    index.insert(index.end(), body.begin(), body.end());
    return index;
}

class FrontEndFixture : public ScreenTestKit
{
protected:
    // The refused characters of the names, as the sample data words them.
    static constexpr const char16_t* kRefusedCharacters = u"0123456789-'!\"#$%&()*+,./:;<=>?@[\\]^_`{|}~";

    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // A fatal assertion in the kit's SetUp leaves only that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        std::vector<STestText> texts;
        for (std::uint32_t id : {5112u, 5113u, 5476u, 5477u, 5478u, 5479u, 6465u, 6466u, 6673u, 7209u, 7210u, 7211u,
                                 7212u, 7216u, 7217u, 7229u})
            texts.push_back({id});
        for (std::uint32_t id = 5353; id <= 5356; ++id)
            texts.push_back({id});
        for (std::uint32_t id = 4549; id <= 4552; ++id)
            texts.push_back({id, 2});
        for (std::uint32_t id = 4557; id <= 4560; ++id)
            texts.push_back({id, 1});
        for (std::uint32_t id = 4561; id <= 4576; ++id)
            texts.push_back({id});
        for (std::uint32_t id = 6222; id <= 6225; ++id)
            texts.push_back({id});
        for (std::uint32_t id = 6467; id <= 6473; ++id)
            texts.push_back({id});
        for (std::uint32_t id = 6675; id <= 6683; ++id)
            texts.push_back({id});
        LoadTexts(texts);
        // Id 6673 is in the list above as well; this table wins, so the menus read the real
        // characters instead of the test wording.
        const std::vector<std::uint8_t> worded = WordedTextTable({{6673, kRefusedCharacters}});
        ASSERT_TRUE(m_application.LoadStringTableFromMemory("FrontEnd", worded.data(),
                                                            static_cast<std::uint32_t>(worded.size())));
        MountSampleWorld();

        m_savedSounds = g_pSituationSoundPlayer;
        m_savedMusic = g_pMusicPlayer;
        g_pSituationSoundPlayer = &m_sounds;
        g_pMusicPlayer = &m_music;
        // Options are copied whole, because tests and menus change them in place through the
        // reference Get returns.
        m_savedOptions = Options::Get();
        m_savedInfo = g_SaveGameInfo;
        // A fresh value, so that nothing left by an earlier test shows up in the menus.
        g_SaveGameInfo = SaveGameInfo();
        m_savedPausedBeforeMenu = g_bPausedBeforeMenu;
        // The pending name and kind are not saved; they are cleared here and again in TearDown.
        g_PendingGameName.clear();
        g_PendingGameKind = 0;
        controller = std::make_unique<CInGameController>();
    }

    void TearDown() override
    {
        controller.reset();
        GetNetGame().CloseSession();
        // Commands a test issued and never ran go with it.
        GetNetGame().GetOutgoing().Clear();
        GetNetGame().GetIncoming().Clear();
        GetNetGame().SetLocalTraderIndex(0);
        g_PendingGameName.clear();
        g_PendingGameKind = 0;
        g_bPausedBeforeMenu = m_savedPausedBeforeMenu;
        g_SaveGameInfo = m_savedInfo;
        Options::Get() = m_savedOptions;
        // The globals point at members of this fixture, so they must be set back before it is
        // destroyed.
        g_pMusicPlayer = m_savedMusic;
        g_pSituationSoundPlayer = m_savedSounds;
        // The name must be the one the table was loaded under in SetUp.
        m_application.UnloadStringTableFromMemory("FrontEnd");
        ScreenTestKit::TearDown();
    }

    // The front end as the controller opens it on menu n.
    MenuNavigator* OpenFrontEnd(std::int32_t menu)
    {
        // The mode is set before the navigator is opened, as it decides which menu comes up. The
        // result can be checked for null before use.
        controller->SetMenuMode(menu);
        controller->OpenMenuNavigator();
        return controller->GetMenuNavigator();
    }
    MenuNavigator* Navigator() const { return controller->GetMenuNavigator(); }
    // The text of a text control of either kind, "(missing)" without one.
    static std::u16string TextOf(const ScreenController& screen, const std::string& name)
    {
        // The rich control is tried first, then the plain one. The fixed text for neither lets a
        // comparison fail readably instead of following a null pointer.
        if (auto* rich = screen.FindControl<NK2dLib::CTextBoxEx>(name))
            return rich->GetText();
        if (auto* plain = screen.FindControl<NK2dLib::CTextBox>(name))
            return plain->GetText();
        return u"(missing)";
    }

    std::unique_ptr<CInGameController> controller;
    // The recorders live as long as the fixture, so their records can still be read after the
    // controller is gone.
    CRecordingMenuSounds m_sounds;
    CRecordingMusicPlayer m_music;

private:
    SituationSoundPlayer* m_savedSounds = nullptr;
    MusicPlayer* m_savedMusic = nullptr;
    Options m_savedOptions;
    SaveGameInfo m_savedInfo;
    std::uint8_t m_savedPausedBeforeMenu = 0;
};
