#pragma once

#include <cstdint>

// What a shown sea battle asks of the program around it: the sea scene's ships and the battle sounds. A headless
// run has none of them, and the battle then skips every such call; tests install recording ones.

// The ships scene of the sea-scene extension, reached through its facade.
class IShipsScene
{
public:
    virtual ~IShipsScene() = default;
    // Advances the battle's 3D scene one frame.
    virtual void Update() = 0;
    // Whether the scene's current event object has an event pending, and its x.
    virtual bool GetPendingEvent(std::int32_t& x) = 0;
    virtual void RemoveShip(std::uint32_t key) = 0;
    // The guns a broadside of the ship shows; −1 shows all of them.
    virtual void SetCannonCount(std::uint32_t key, std::uint8_t broadside, std::int32_t count) = 0;
};

// The application shell's situation sound player.
class ISituationSoundPlayer
{
public:
    virtual ~ISituationSoundPlayer() = default;
    // The channel − 2, or −2 when no channel is free.
    virtual std::int32_t PlayBattleSound(std::uint32_t sound, std::uint32_t volume, std::uint32_t pan) = 0;
    virtual void PlayBoardingSound(std::uint32_t pan) = 0;
};

IShipsScene* GetShipsScene();
void SetShipsScene(IShipsScene* scene);
ISituationSoundPlayer* GetSituationSoundPlayer();
void SetSituationSoundPlayer(ISituationSoundPlayer* player);
