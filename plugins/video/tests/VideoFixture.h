#pragma once

// A started engine for the video classes: a window, the graphics object on the Direct3D layer, the real image
// library, a resource manager over an archive container whose names fall back to the test's own folder, the
// plug-in entered into it, the manual clock and a sink that keeps message boxes and debugger output.

#include "Archiver.h"
#include "BaseException.h"
#include "EngineCaught.h"
#include "GenericException.h"
#include "Graphics.h"
#include "ManualClock.h"
#include "MessageSink.h"
#include "QvmPlugIn.h"
#include "QvmWriter.h"
#include "ResrcManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CScratchPad;
class IVyrClient;

struct SQvmBox
{
    std::string text;
    std::string caption;
    UINT type;
};

class CQvmRecordingSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT type) override
    {
        boxes.push_back({std::string(text), std::string(caption), type});
        return 1;
    }
    void DebugOutput(std::string_view text) override { debug += text; }

    std::vector<SQvmBox> boxes;
    std::string debug;
};

using SQvmCaught = SEngineCaught;
inline SQvmCaught CatchEngineError(const std::function<void()>& action)
{
    return CatchEngineException(action);
}

// The graphics object, keeping the list of the callbacks registered with it.
class CVideoGraphics : public CGraphics
{
public:
    void RegisterCallBack(ICallBack& callBack, CALLBACKTYPE type) override
    {
        CGraphics::RegisterCallBack(callBack, type);
        registered.push_back(&callBack);
    }
    void UnregisterCallBack(ICallBack& callBack, CALLBACKTYPE type) override
    {
        CGraphics::UnregisterCallBack(callBack, type);
        std::erase(registered, &callBack);
    }
    bool Holds(const ICallBack* callBack) const
    {
        return std::find(registered.begin(), registered.end(), callBack) != registered.end();
    }

    std::vector<const ICallBack*> registered;
};

class VideoTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bytes under the name (folders with '\' or '/') in the test's folder.
    void WriteFile(const std::string& name, const NQvmWriter::CBytes& bytes);
    CBaseResrc* Get(const char* name, unsigned type) { return m_manager->GetResource(name, type, nullptr, false); }

    // The back buffer's pixels (B, G, R, A, top row first); returns its width.
    static unsigned BackBuffer(std::vector<std::uint8_t>& bgra);
    // A pixel of a texture's level 0 as 0xRRGGBB, expanded from its format.
    static std::uint32_t TexturePixel(IDirect3DTexture8* texture, unsigned x, unsigned y);

    NWin32::CManualClock m_clock{100000};
    CQvmRecordingSink m_sink;
    HWND m_window = nullptr;
    CVideoGraphics* m_graphics = nullptr;
    IVyrClient* m_vyr = nullptr;
    IVyrClient* m_savedVyr = nullptr;
    CScratchPad* m_pad = nullptr;
    CScratchPad* m_savedPad = nullptr;
    std::filesystem::path m_folder;
    std::filesystem::path m_savedFolder;
    ArcContainer* m_archive = nullptr;
    CResrcManager* m_manager = nullptr;
    NQvm::SEngineLinks m_savedLinks;
};

// Whether each channel of two 0xRRGGBB colours lies within the tolerance.
bool ColoursNear(std::uint32_t a, std::uint32_t b, int tolerance);
