#pragma once

#include "Drawable.h"
#include "EngineResrcRef.h"
#include "QvmStream.h"
#include "SigC.h"

#include <cstdint>
#include <string>

class CResrcQvmImage;
class CResrcVideoStream;

namespace NK2dLib
{
// Plays a video inside a screen: a ".qvm" file as the video plug-in's image, whose current frame it draws and
// whose end it notices, or a ".wmv" file as the engine's stream, whose own video window it lays over its
// rectangle.
class CVideoQVM : public CDrawable
{
public:
    enum EKind : std::int32_t
    {
        KIND_NONE = 0,
        KIND_IMAGE = 1,
        KIND_STREAM = 2,
    };

    static constexpr std::uint32_t kRecordSize = 272;
    static constexpr std::uint32_t kNameSize = 256;
    static constexpr unsigned kImageResourceType = 251;
    static constexpr unsigned kStreamResourceType = 24;
    // R5G6B5, the pixel format the video's image is made in.
    static constexpr std::uint32_t kPixelFormat = 23;

    CVideoQVM(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CVideoQVM() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    bool LoadProperties(const char* iniFile) override;
    // True also when the named video cannot be had: the control is then without video.
    bool Load(CChunkStream& stream) override;
    bool Save(CChunkStream& stream) override;
    void OnDraw(CDrawMessage& message) override;
    void OnCreate(CCreateMessage& message) override;
    void OnSize(CSizeMessage& message) override;

    // False, and no video, for a name that is empty, missing, of another kind or that the engine cannot open.
    // A stream starts at once; a QVM video waits for Play.
    bool OpenVideo(const char* fileName);
    void Play(bool loop);
    void Stop();
    void SetStretchHorizontal(bool stretch) { m_stretchHorizontal = stretch ? 1 : 0; }
    void SetStretchVertical(bool stretch) { m_stretchVertical = stretch ? 1 : 0; }
    // Emitted with the play count at every end of the video.
    SigC::Connection ConnectFinished(const SigC::Slot1<void, int>& slot);

    EKind GetKind() const { return static_cast<EKind>(m_kind); }
    bool IsPlaying() const { return m_playing != 0; }
    bool IsLooping() const { return m_loop != 0; }
    std::int32_t GetPlayCount() const { return m_playCount; }
    const std::string& GetFileName() const { return m_fileName; }
    const SQvmInfo& GetInfo() const { return m_info; }
    bool GetStretchHorizontal() const { return m_stretchHorizontal != 0; }
    bool GetStretchVertical() const { return m_stretchVertical != 0; }
    bool GetKeptFlag() const { return m_keptFlag != 0; }
    CResrcQvmImage* GetVideoImage() const;
    CResrcVideoStream* GetVideoStream() const;

private:
    // Opens the stored name by its ending; the engine's refusal leaves the control without video.
    void OpenStoredName(bool replaceSlashes);
    // The stream's window over the control's display rectangle of that size, owned by the application's
    // window; a stream that refuses is given back.
    void PlaceWindow(std::int32_t width, std::int32_t height);
    void CloseVideo();

    CEngineResrcRef m_image;
    SQvmInfo m_info{};
    CEngineResrcRef m_stream;
    std::uint32_t m_pixelFormat = kPixelFormat;
    std::uint8_t m_keptFlag = 0;
    std::uint8_t m_stretchHorizontal = 0;
    std::uint8_t m_stretchVertical = 0;
    std::uint8_t m_loop = 0;
    std::uint8_t m_playing = 0;
    std::int32_t m_playCount = 0;
    std::string m_fileName;
    std::int32_t m_kind = KIND_NONE;
    SigC::Signal<void, int> m_finished;
};
} // namespace NK2dLib
