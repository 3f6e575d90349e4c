#pragma once

#include "AnimationController.h"
#include "EngineResrcRef.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"
#include "k2d/Src/Object.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace NK2dLib
{
class CRenderData;
class CTexturePage;

// A sequence of nine-cell frames cut from texture-page parts, stepped by its own timeline and drawn at any
// size: corners keep their size, edges follow one side and the middle both (cells 0 to 8 row by row).
class CAnimation : public CObject
{
public:
    static constexpr std::uint32_t kHeaderSize = 32;
    static constexpr std::uint32_t kSeparatorSize = 12;
    static constexpr std::uint32_t kCellRecordSize = 344;
    static constexpr std::uint32_t kCellNameSize = 260;
    static constexpr std::uint32_t kSetRecordSize = 12;
    static constexpr std::int32_t kNoMinimum = 2048;

    struct SCellPart
    {
        CTexturePage* page = nullptr;
        std::int32_t index = 0;
    };
    // Where the cells of one frame go inside the animation.
    struct SFrameLayout
    {
        std::uint8_t present[9] = {};
        std::int32_t x[9] = {};
        std::int32_t y[9] = {};
        std::int32_t w[9] = {};
        std::int32_t h[9] = {};
    };

    CAnimation(const std::string& name, CObject* parent, bool mostDerived = true);
    ~CAnimation() override;

    const std::string& GetClassName() const override;

    // The "ANIM<id>" description compiled into a new block (delete[]) with its size; null when the
    // description cannot be built. A cell whose page cannot be compiled stays absent.
    static std::uint8_t* BuildAnimationData(const char* iniName, std::int32_t id, std::uint32_t& size);
    // Builds the block and writes it with one write; false when either fails.
    static bool WriteAnimationFile(const char* iniName, std::int32_t id, std::FILE* file);

    // Reads the animation file (through the engine, as a whole file); false, and nothing kept, when it is
    // missing or malformed. A part name the part map lacks throws CPartMapperException.
    bool Load(const char* fileName);
    // The bytes of an animation file: false, and nothing kept, when anything in them lies outside them.
    bool ParseData(const std::uint8_t* data, std::size_t size);
    void Clear();
    // Shares another animation's loaded file and pages; plays on its own timeline.
    void CopyFrom(const CAnimation& other);

    void Play(bool forward);
    void Stop();
    void SetPaused(bool paused);
    void SetLoop(bool loop);
    void SetCurrentFrame(std::int32_t frame);
    std::int32_t GetCurrentFrame() const;
    std::int32_t GetFrameCount() const;
    bool IsPlaying() const;
    bool IsForward() const;

    void GetSize(CScreenRect& out) const;
    CScreenRect GetFrameRect() const;
    // The smallest size every frame fits, from the cells that neither tile nor stretch; 2048 x 2048 with
    // nothing loaded or no frames.
    void GetMinimumSize(CScreenRect& out) const;
    bool SetSize(std::int32_t width, std::int32_t height);
    bool SetSizeFromCorners(const CScreenRect& rect);
    void SetSizeAndDraw(CRenderData& renderData, std::int32_t width, std::int32_t height, const CScreenPoint& position);
    void Draw(CRenderData& renderData, const CScreenPoint& position);

    SigC::Connection ConnectFrameChanged(const SigC::Slot1<void, std::int32_t>& slot);
    SigC::Connection ConnectFinished(const SigC::Slot0<void>& slot);

    virtual void OnFrame(std::int32_t frame, bool hidden);
    void OnFinished();

    // The new entry's position; the list takes its own count of the page.
    std::size_t AddCellPart(CTexturePage* page, std::int32_t index);
    CTexturePage* GetCellPage(std::size_t position) const;
    std::int32_t GetCellPartIndex(std::size_t position) const;
    std::size_t GetCellPartCount() const { return m_cellParts.size(); }
    void PingPages();

    CAnimationController& GetController() { return m_controller; }
    const std::vector<SFrameLayout>& GetLayout() const { return m_layout; }
    bool IsLoaded() const { return m_data != nullptr; }

private:
    void ReleaseContent();
    void ConnectController();
    const std::uint8_t* Cell(std::int32_t frame, int cell) const;

    CEngineResrcRef m_file;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_dataSize = 0;
    std::uint8_t* m_ownedBlock = nullptr;
    const std::uint8_t* m_header = nullptr;
    const std::uint8_t* m_cells = nullptr;
    const std::uint8_t* m_sets = nullptr;
    std::int32_t m_currentFrame = -1;
    std::int32_t m_overrideFrame = -1;
    std::vector<SCellPart> m_cellParts;
    CAnimationController m_controller;
    SigC::Signal<void, std::int32_t> m_frameChanged;
    SigC::Signal<void> m_finished;
    std::vector<SFrameLayout> m_layout;
    std::int32_t m_displayWidth = 0;
    std::int32_t m_displayHeight = 0;
};
} // namespace NK2dLib
