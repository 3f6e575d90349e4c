#pragma once

#include "ResrcBaseStream.h"
#include "ResrcManager.h"

// A sound file played as a stream (type 23), with its volume in hundredths of a decibel.
class CResrcAudioStream : public CResrcBaseStream
{
public:
    static constexpr unsigned kTypeId = 23;

    explicit CResrcAudioStream(const char* name);
    ~CResrcAudioStream() override;

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;

    virtual void SetVolume(LONG volume);
    virtual LONG Volume();

private:
    IBasicAudio* m_audio = nullptr;
};
