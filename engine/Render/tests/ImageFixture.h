/*
 * Gives each test its own device, image library client, scratch pad, clock, archive and resource
 * manager, and takes them down afterwards. SetUp replaces the client and the scratch pad in the
 * global engine state and keeps the former pointers, so TearDown has to put them back. A test
 * usually makes a picture in memory, stores it in the test's folder, loads it through the manager
 * and reads the resulting texture back from the device. The order in SetUp and TearDown matters,
 * because the later objects use the earlier ones.
 */
#pragma once

// The render fixture with what the texture and image resources need: the image library, a scratch pad, a
// resource manager over a folder of the test's own files.

#include "Archiver.h"
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "EngineState.h"
#include "IVyrClient.h"
#include "ManualClock.h"
#include "PaletteTable.h"
#include "RenderFixture.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "VyrResource.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class ImageTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        CPaletteTable::Reset();
        // The global clock now points into this fixture, so TearDown has to take it out before the
        // member is destroyed.
        NWin32::SetClock(&m_clock);
        ASSERT_EQ(1, VyrInitialize(&m_vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24));
        m_savedVyr = EngineState().vyrClient;
        EngineState().vyrClient = m_vyr;
        m_pad = new CScratchPad(64);
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = m_pad;
        // The process id and the test name keep test processes that run side by side out of each
        // other's files.
        m_folder =
            std::filesystem::temp_directory_path() / ("vendral-images-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_archive = arc_CreateContainerEx("ImageTest", 0);
        m_manager = new CResrcManager(2, 0x0A000000);
        m_manager->SetArchive(m_archive);
    }

    void TearDown() override
    {
        // The graphics object goes before the manager that its resources come from, and the
        // manager before the archive it was given.
        delete m_graphics;
        m_graphics = nullptr;
        delete m_manager;
        arc_ReleaseContainer(m_archive);
        delete m_pad;
        EngineState().scratchPad = m_savedPad;
        EngineState().vyrClient = m_savedVyr;
        NWin32::SetClock(nullptr);
        CPaletteTable::Reset();
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not stop the rest of the teardown.
        std::filesystem::remove_all(m_folder, ignored);
        RenderTest::TearDown();
    }

    // A 32-bit picture whose pixel (x, y) is colour(x, y) as ARGB.
    CRef<CBgra32Image> Picture(unsigned width, unsigned height,
                               const std::function<std::uint32_t(unsigned, unsigned)>& colour)
    {
        auto image = CRef<CBgra32Image>::Adopt(m_vyr->CreateBgra32Image(width, height));
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
            {
                const std::uint32_t c = colour(x, y);
                // Rows lie Pitch() bytes apart, which need not be width * 4, so pixel (1, 2)
                // starts at 2 * Pitch() + 4.
                std::memcpy(image->WritableData() + y * image->Pitch() + x * 4, &c, 4);
            }
        return image;
    }

    // The picture written as a ".vyr" file (a mip chain, or tiled) in the test's folder; the full path.
    std::string WriteVyr(const char* name, CImageBase* image, bool tiled = false, const void* userData = nullptr,
                         std::uint32_t userSize = 0)
    {
        auto resource =
            CRef<CVyrResource>::Adopt(tiled ? m_vyr->ResourceFromImageTiled(image) : m_vyr->ResourceFromImage(image));
        // Without a data pointer the resource gets no user data, whatever userSize says.
        if (userData)
            resource->SetUserData(userData, userSize);
        const std::string path = (m_folder / name).string();
        resource->Save(path.c_str());
        return path;
    }

    // Sets the clock before the manager updates its time, so that both agree on the same
    // millisecond.
    void At(unsigned ms)
    {
        m_clock.Set(ms);
        m_manager->UpdateTime();
    }

    // Red, green and blue step by 7 per column, 5 per row and 1 per either, each modulo 256, so a
    // shifted or transposed picture shows up. Pixel (250, 249) gives 1750, 1245 and 499, which
    // wrap to 0xD6, 0xDD and 0xF3: 0xFFD6DDF3.
    static std::uint32_t Gradient(unsigned x, unsigned y)
    {
        return 0xFF000000u | ((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x + y) & 0xFF);
    }

    // The pixels of a texture level as ARGB, read through a system-memory copy.
    static std::uint32_t TexturePixel(IDirect3DTexture8* texture, unsigned level, unsigned x, unsigned y)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        // The copy has a single level of the size of the requested one, so any source level lands
        // in its level 0. Direct3D cannot lock ordinary default-pool textures, but it can lock one
        // in system memory.
        CDXAutoPtrDirect3DTexture8 copy;
        EXPECT_EQ(D3D_OK, RenderDevice()->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM,
                                                        copy.Out()));
        CDXAutoPtrDirect3DSurface8 from, to;
        texture->GetSurfaceLevel(level, from.Out());
        copy->GetSurfaceLevel(0, to.Out());
        EXPECT_EQ(D3D_OK, RenderDevice()->CopyRects(from, nullptr, 0, to, nullptr));
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
        std::uint32_t pixel = 0;
        // The offset counts four bytes per pixel, so the texture must have a 32-bit format.
        std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        copy->UnlockRect(0);
        return pixel;
    }

    NWin32::CManualClock m_clock;
    IVyrClient* m_vyr = nullptr;
    // What the engine state held before SetUp, kept for TearDown; m_savedPad does the same for the
    // scratch pad.
    IVyrClient* m_savedVyr = nullptr;
    CScratchPad* m_pad = nullptr;
    CScratchPad* m_savedPad = nullptr;
    std::filesystem::path m_folder;
    ArcContainer* m_archive = nullptr;
    CResrcManager* m_manager = nullptr;
};
