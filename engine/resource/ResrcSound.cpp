/*
 * Holds one archive sound as several DirectSound buffers, its voices. SelectVoice only stores an
 * index; Ping then has the file loaded if there are no voices and fills the selected one from
 * voice 0, after which the buffer operations act on it. While the selected voice is empty, the
 * setters, Play and Stop return DSERR_INVALIDCALL and the buffer getters return 0. Freeing the
 * device objects drops every voice but keeps the selected index.
 */
#include "ResrcSound.h"

#include "Archiver.h"
#include "BaseException.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcUtil.h"

namespace
{
const char* const kSoundSource = "Resource\\Sound\\ResrcSound";
} // namespace

CResrcSound::CResrcSound(const char* name, DWORD creationFlags, DWORD algorithm3D)
    : CManagedResrc(name, 0, 0), m_creationFlags(creationFlags), m_algorithm3D(algorithm3D)
{
}

CResrcSound::~CResrcSound() = default;

CBaseResrc* CResrcSound::Create(ArchiveHandle archive, const char* name, void* parameters)
{
    const auto* words = static_cast<const DWORD*>(parameters);
    // The mapped bytes go unused here: MakeDeviceObjects maps the file again by its name when the
    // voices are needed.
    return NMappedResrc::Create(archive, name,
                                [words](const char* mapped, const void*, std::uint32_t)
                                { return new CResrcSound(mapped, words ? words[0] : 0, words ? words[1] : 0); });
}

const GUID& CResrcSound::AlgorithmGuid(DWORD algorithm3D)
{
    switch (algorithm3D)
    {
    case 1:
        return DS3DALG_NO_VIRTUALIZATION;
    case 2:
        return DS3DALG_HRTF_FULL;
    case 3:
        return DS3DALG_HRTF_LIGHT;
    default:
        return GUID_NULL;
    }
}

void CResrcSound::Ping()
{
    try
    {
        // A selected index this large would wrap the array's growth; it is refused before anything changes.
        if (m_selected >= kMaxVoices)
        {
            auto* error = new CGenericException(NGantrova::INDEX_OUT_OF_RANGE, kSoundSource, __LINE__);
            error->InfoStream() << "Voice: " << m_selected << '\n';
            throw error;
        }
        // The base ping comes first because voice 0 must exist before it can be duplicated. With 8
        // entries loaded and voice 10 selected, the array then grows to 11 and only entry 10 gets
        // a buffer; 8 and 9 stay empty until they are selected and pinged.
        CManagedResrc::Ping();
        if (m_selected >= m_voices.size())
            m_voices.resize(m_selected + 1);
        if (m_voices[m_selected].IsEmpty())
            m_voices[m_selected] = m_voices[0].Duplicate();
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kSoundSource, __LINE__);
        throw;
    }
}

unsigned CResrcSound::MakeDeviceObjects()
{
    // Existing voices are kept, so a repeated call neither reloads the file nor drops buffers that
    // are playing.
    if (!m_voices.empty())
        return 0;
    const CResrcFileMapping file(ResrcName());
    m_voices.assign(kLoadedVoices, CDXAutoPtrDirectSoundBuffer8());
    try
    {
        if (file.Data())
            m_voices[0] =
                CDXAutoPtrDirectSoundBuffer8(file.Data(), file.Size(), m_creationFlags, AlgorithmGuid(m_algorithm3D));
    }
    catch (...)
    {
        // The array must be empty after a failure: with eight empty entries left in it, the early
        // return above would take the sound for loaded.
        m_voices.clear();
        throw;
    }
    // A file that is no RIFF WAV gives no buffer; a sound without voice 0 would have nothing to duplicate.
    if (m_voices[0].IsEmpty())
    {
        m_voices.clear();
        auto* error = new CGenericException(NGantrova::INVALID_FILE, kSoundSource, __LINE__);
        error->InfoStream() << "File: " << ResrcName() << '\n';
        throw error;
    }
    return 0;
}

void CResrcSound::FreeDeviceObjects()
{
    m_voices.clear();
}

IDirectSoundBuffer8* CResrcSound::Selected() const
{
    // Null covers an index past the array, as after selecting a voice without a ping or after the
    // voices were freed, and an entry that was never filled.
    return m_selected < m_voices.size() && !m_voices[m_selected].IsEmpty() ? m_voices[m_selected].Get() : nullptr;
}

DWORD CResrcSound::Algorithm3D() const
{
    return m_algorithm3D;
}

DWORD CResrcSound::CreationFlags() const
{
    return m_creationFlags;
}

HRESULT CResrcSound::SetCurrentPosition(DWORD position)
{
    IDirectSoundBuffer8* buffer = Selected();
    return buffer ? buffer->SetCurrentPosition(position) : DSERR_INVALIDCALL;
}

DWORD CResrcSound::GetCurrentPosition()
{
    DWORD play = 0;
    // With no buffer the result stays 0, which a caller cannot tell from a play cursor at the
    // start.
    if (IDirectSoundBuffer8* buffer = Selected())
        buffer->GetCurrentPosition(&play, nullptr);
    return play;
}

HRESULT CResrcSound::SetFrequency(DWORD frequency)
{
    IDirectSoundBuffer8* buffer = Selected();
    return buffer ? buffer->SetFrequency(frequency) : DSERR_INVALIDCALL;
}

DWORD CResrcSound::GetFrequency()
{
    DWORD frequency = 0;
    if (IDirectSoundBuffer8* buffer = Selected())
        buffer->GetFrequency(&frequency);
    return frequency;
}

void CResrcSound::SelectVoice(unsigned index)
{
    // Any index is taken here; one of 256 or more is refused only by the next Ping.
    m_selected = index;
}

unsigned CResrcSound::SelectedVoice() const
{
    return m_selected;
}

HRESULT CResrcSound::SetPan(LONG pan)
{
    IDirectSoundBuffer8* buffer = Selected();
    return buffer ? buffer->SetPan(pan) : DSERR_INVALIDCALL;
}

LONG CResrcSound::GetPan()
{
    LONG pan = 0;
    if (IDirectSoundBuffer8* buffer = Selected())
        buffer->GetPan(&pan);
    return pan;
}

HRESULT CResrcSound::Play(DWORD priority, DWORD flags)
{
    IDirectSoundBuffer8* buffer = Selected();
    return buffer ? buffer->Play(0, priority, flags) : DSERR_INVALIDCALL;
}

DWORD CResrcSound::GetStatus()
{
    DWORD status = 0;
    if (IDirectSoundBuffer8* buffer = Selected())
        buffer->GetStatus(&status);
    return status;
}

HRESULT CResrcSound::Stop()
{
    IDirectSoundBuffer8* buffer = Selected();
    return buffer ? buffer->Stop() : DSERR_INVALIDCALL;
}

HRESULT CResrcSound::SetVolume(LONG volume)
{
    IDirectSoundBuffer8* buffer = Selected();
    return buffer ? buffer->SetVolume(volume) : DSERR_INVALIDCALL;
}

LONG CResrcSound::GetVolume()
{
    // In DirectSound 0 is full volume, so an empty voice reads as unattenuated and not as silent.
    LONG volume = 0;
    if (IDirectSoundBuffer8* buffer = Selected())
        buffer->GetVolume(&volume);
    return volume;
}
