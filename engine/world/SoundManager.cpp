/*
 * Opens DirectSound, plays fire-and-forget sounds on a ring of voices and places the 3D sources
 * around a listener. Initialize fills the engine-wide DirectSound holders and sizes the ring;
 * until it has run, Play and SetMasterVolume return DSERR_INVALIDCALL. Play steps the ring on,
 * cuts off the voice it lands on and takes a reference on the new sound, which a later Play, a new
 * Initialize or the destructor gives back. Update3D does not touch the ring: its sources come from
 * the world's box tree.
 */
#include "engine/world/SoundManager.h"

#include "3DSoundSource.h"
#include "AABBTree.h"
#include "DirectX.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"
#include "Listener.h"
#include "ResrcManager.h"
#include "ResrcSound.h"
#include "ScratchVector.h"
#include "WorldManager.h"

namespace
{
constexpr const char* kSoundManagerSource = "Renderer\\SoundManager";

// The size the primary buffer's description has in the system's own layout.
constexpr DWORD kPrimaryDescriptionSize = 36;

[[noreturn]] void ThrowSoundManagerError(unsigned id, unsigned line, const char* info)
{
    // Errors travel as pointers to heap objects, so a handler has to catch a pointer type.
    auto* e = new CGenericException(id, kSoundManagerSource, line);
    e->InfoStream() << info;
    throw e;
}
} // namespace

// The fields depend on each other: 2 channels of 16 bits make 4 bytes a frame, and 22050 frames of
// 4 bytes make 88200 bytes a second.
const WAVEFORMATEX CSoundManager::kDefaultPrimaryFormat = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};

CSoundManager::~CSoundManager()
{
    ReleaseVoices();
}

void CSoundManager::ReleaseVoices()
{
    CResrcManager* manager = CResrcManager::EngineManager();
    for (SVoice& voice : m_voices)
    {
        // Without a resource manager there is nobody to give the reference to; the voice is
        // emptied all the same.
        if (voice.sound && manager)
            manager->Release(voice.sound);
        voice = SVoice();
    }
}

unsigned CSoundManager::PlayingCount()
{
    unsigned playing = 0;
    for (const SVoice& voice : m_voices)
    {
        if (!voice.sound)
            continue;
        // One resource can sit in several voices, so each voice selects its own buffer before the
        // status is asked.
        voice.sound->SelectVoice(voice.index);
        if (voice.sound->GetStatus() & DSBSTATUS_PLAYING)
            ++playing;
    }
    return playing;
}

void CSoundManager::Initialize(HWND window, unsigned voiceCount, unsigned long cooperativeLevel,
                               const WAVEFORMATEX* format, GUID* device)
{
    NDirectX::dxapDS8 = CDXAutoPtrDirectSound8(device, true);
    CheckHResult(NDirectX::dxapDS8->SetCooperativeLevel(window, static_cast<DWORD>(cooperativeLevel)),
                 kSoundManagerSource, __LINE__);
    DSBUFFERDESC description = {};
    description.dwSize = kPrimaryDescriptionSize;
    // The listener interface needs the 3D flag and SetMasterVolume the volume flag. Buffer size
    // and format stay zero from the initializer, as DirectSound demands for a primary buffer.
    description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    CheckHResult(NDirectX::dxapDS8->CreateSoundBuffer(&description, NDirectX::dxapDSPrimaryBuffer.Out(), nullptr),
                 kSoundManagerSource, __LINE__);
    NDirectX::dxapDS3DListener = CDXAutoPtrDirectSound3DListener8(NDirectX::dxapDSPrimaryBuffer.Get());
    NDirectX::dxapDSPrimaryBuffer->SetFormat(format ? format : &kDefaultPrimaryFormat);
    // A second start would otherwise keep the references of the old ring's sounds for ever.
    ReleaseVoices();
    m_voices.assign(voiceCount, SVoice());
    // Play adds one before it takes the remainder: with 8 voices the first sound goes to (8 + 1) %
    // 8 = 1, with a single voice to 0.
    m_ringPosition = voiceCount;
}

HRESULT CSoundManager::SetMasterVolume(long volume)
{
    if (NDirectX::dxapDSPrimaryBuffer.IsEmpty())
        return DSERR_INVALIDCALL;
    return NDirectX::dxapDSPrimaryBuffer->SetVolume(static_cast<LONG>(volume));
}

long CSoundManager::MasterVolume()
{
    LONG volume = 0;
    if (!NDirectX::dxapDSPrimaryBuffer.IsEmpty())
        NDirectX::dxapDSPrimaryBuffer->GetVolume(&volume);
    return volume;
}

HRESULT CSoundManager::Play(const SVoice& sound)
{
    if (!sound.sound)
        ThrowSoundManagerError(NGantrova::NULL_POINTER_USAGE, __LINE__, "Play: no sound\n");
    // Before Initialize, or after one without voices, the ring has no place to play on.
    if (m_voices.empty())
        return DSERR_INVALIDCALL;
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!manager)
        ThrowSoundManagerError(NGantrova::NULL_POINTER_USAGE, __LINE__, "Play: no resource manager\n");
    m_ringPosition = (m_ringPosition + 1) % static_cast<unsigned>(m_voices.size());
    SVoice& voice = m_voices[m_ringPosition];
    if (voice.sound)
    {
        voice.sound->SelectVoice(voice.index);
        voice.sound->Stop();
        manager->Release(voice.sound);
    }
    manager->AddRef(sound.sound);
    // The reference just taken now belongs to the ring and lasts until this voice is used again or
    // released.
    voice = sound;
    voice.sound->SelectVoice(voice.index);
    voice.sound->Ping();
    return voice.sound->Play(0, 0);
}

void CSoundManager::Update3D(CListener* listener)
{
    if (!listener)
        ThrowSoundManagerError(NGantrova::NULL_POINTER_USAGE, __LINE__, "Update3D: no listener\n");
    CWorldManager* world = CWorldManager::Current();
    // Room for every object of the world, so the collecting cannot find more sources than fit.
    scratchvector<C3DSoundSource*> sources(world ? world->_ObjectCount() : 0);
    if (world && world->_Tree())
        listener->CollectSources(sources, *world->_Tree());
    // The listener is updated even when there is no world or no tree; then the list of sources is
    // simply empty.
    listener->Update();
    for (C3DSoundSource* source : sources)
        source->Update();
}

CSoundManager::SVoice* CSoundManager::Voice(unsigned index)
{
    if (index >= m_voices.size())
    {
        auto* e = new CGenericException(NGantrova::INDEX_OUT_OF_RANGE, kSoundManagerSource, __LINE__);
        e->InfoStream() << "Voice: " << index << " of " << m_voices.size() << '\n';
        throw e;
    }
    // The pointer is good until the next Initialize, which fills the vector anew.
    return &m_voices[index];
}
