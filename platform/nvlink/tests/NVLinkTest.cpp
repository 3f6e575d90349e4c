/*
 * Checks the shader linker on a real device: fragments of vertex shader text go in, linked shaders
 * come out, and what they draw is compared with the same instructions assembled in one piece. The
 * fixture gives each test a linker for up to 16 ids and a device wrapper that notes every shader
 * created through it. A message sink gathers debugger lines, so the refusal tests can ask for a
 * failure code, untouched state and exactly one line with the reason. The last test goes through
 * the module's exported factory instead of constructing the linker itself.
 */
#include "DeviceFixture.h"
#include "Forwarding.h"
#include "MessageSink.h"
#include "Modules.h"
#include "NVLinker.h"
#include "d3dx8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Has to match kPositionOnly, which reads one D3DVSDT_FLOAT3 into v0. The missing w is filled in
// as 1, and that is what lets the 0.25 at the end of c0 move the picture.
struct SClipVertex
{
    float x, y, z;
};
// Strip order: top left, top right, bottom left, bottom right, so four vertices make two
// triangles.
const SClipVertex kScreen[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
const DWORD kPositionOnly[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};

// The position through c0..c3 and a colour that runs over the screen with x and y: a program whose every
// pixel shows when an instruction went missing or came in the wrong order.
const char kTransform[] = "m4x4 r0, v0, c0\n"
                          "mov oPos, r0\n";
const char kColour[] = "mad r1, v0, c4, c5\n"
                       "mov oD0, r1\n";

// Builds block text from name and body pairs; the order of the pairs decides the ids the fragments
// get. A body must end with a newline, because "end" is appended straight after it.
std::string Block(const std::vector<std::pair<std::string, std::string>>& fragments)
{
    std::string text = "; two fragments\n";
    for (const auto& [name, body] : fragments)
        text += "fragment " + name + "\n" + body + "end\n";
    return text;
}

// Records the usage of each shader creation and hands everything on to the real device.
class CShaderCountingDevice : public CForwardingDevice
{
public:
    using CForwardingDevice::CForwardingDevice;
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override
    {
        // The usage is noted after the call and only on success, so usages lists the shaders that
        // really came into being, in order of creation.
        const HRESULT result = m_real->CreateVertexShader(declaration, function, handle, usage);
        if (SUCCEEDED(result))
            usages.push_back(usage);
        return result;
    }
    std::vector<DWORD> usages;
};

// Collects debugger lines while it lives and answers message boxes with 1. There is one sink at a
// time and the destructor sets it to null, so a nested instance would end the capture of the outer
// one.
class CDebugLines : public NWin32::IMessageSink
{
public:
    CDebugLines() { NWin32::SetMessageSink(this); }
    ~CDebugLines() override { NWin32::SetMessageSink(nullptr); }
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

class NVLinkTest : public CDeviceTest
{
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        m_device->AddRef();
        m_counting = new CShaderCountingDevice(m_device);
        m_linker = new CNVLinker(16);
    }
    void TearDown() override
    {
        // The linker's destructor is private, so it can only be let go through Release; it starts
        // with one reference. Both objects go before the base class takes the device down.
        m_linker->Release();
        m_counting->Release();
        CDeviceTest::TearDown();
    }

    // Gives "transform" id 1 and "colour" id 2, which the tests with literal id lists rely on. A
    // failing ASSERT here leaves only this helper, and the calling test runs on.
    void AddTwo()
    {
        const std::string block = Block({{"transform", kTransform}, {"colour", kColour}});
        ASSERT_EQ(S_OK, m_linker->AddFragments(block.data(), static_cast<DWORD>(block.size())));
    }

    void SetConstants()
    {
        // Half the size, moved right by an eighth of the screen; colour (x, y) mapped from [-1, 1] to [0, 1].
        const float constants[6][4] = {{0.5f, 0, 0, 0.25f}, {0, 0.5f, 0, 0},    {0, 0, 1, 0},
                                       {0, 0, 0, 1},        {0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0.25f, 1}};
        // Six registers from c0: four matrix rows for m4x4, then the scale c4 and the offset c5
        // for mad. A corner at x = -1 lands at 0.5 * -1 + 0.25 = -0.25 with red 0, one at x = 1 at
        // 0.75 with red 1.
        m_device->SetVertexShaderConstant(0, constants, 6);
    }

    // Draws the quad with the given shader and returns the picture. It uses m_device directly,
    // although linked shaders are created through m_counting: the wrapper hands creation on to the
    // real device, so the handle is valid there. Clearing to 0 makes everything outside the quad
    // black.
    std::vector<std::uint8_t> Draw(DWORD shader)
    {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        EXPECT_EQ(D3D_OK, m_device->SetVertexShader(shader));
        SetConstants();
        m_device->BeginScene();
        EXPECT_EQ(D3D_OK, m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kScreen, sizeof(SClipVertex)));
        m_device->EndScene();
        return Frame();
    }

    CShaderCountingDevice* m_counting = nullptr;
    CNVLinker* m_linker = nullptr;
};

TEST_F(NVLinkTest, TwoFragmentsDrawAsTheSameInstructionsAssembledWhole)
{
    AddTwo();
    DWORD transform = 0, colour = 0;
    ASSERT_EQ(S_OK, m_linker->GetFragmentID("transform", &transform));
    ASSERT_EQ(S_OK, m_linker->GetFragmentID("colour", &colour));
    EXPECT_EQ(1u, transform);
    EXPECT_EQ(2u, colour);
    const DWORD list[] = {transform, colour, 0};
    DWORD linked = 0;
    ASSERT_EQ(S_OK, m_linker->LinkShader(m_counting, kPositionOnly, list, &linked, 0, 0));
    ASSERT_NE(0u, linked);
    // Kept as a copy, so the second drawing can be compared with it byte for byte.
    const std::vector<std::uint8_t> fromLinker = Draw(linked);

    const std::string whole = std::string("vs.1.1\n") + kTransform + kColour;
    ID3DXBuffer* tokens = nullptr;
    ASSERT_EQ(D3D_OK, D3DXAssembleShader(whole.data(), static_cast<UINT>(whole.size()), 0, nullptr, &tokens, nullptr));
    DWORD direct = 0;
    ASSERT_EQ(D3D_OK, m_device->CreateVertexShader(kPositionOnly, static_cast<const DWORD*>(tokens->GetBufferPointer()),
                                                   &direct, 0));
    tokens->Release();
    const std::vector<std::uint8_t> fromWhole = Draw(direct);
    EXPECT_TRUE(fromLinker == fromWhole);

    // The quad covers columns 24 to 55 and rows 16 to 47; its colour is (0.5 x + 0.5, 0.5 y + 0.5, 0.25) of the
    // untransformed corner position (x, y).
    EXPECT_TRUE(PixelNear(20, 32, 0));
    EXPECT_TRUE(PixelNear(40, 12, 0));
    for (const auto& [px, py] : {std::pair{26, 18}, std::pair{40, 32}, std::pair{53, 45}})
    {
        // Goes back from a pixel to the untransformed corner position: to clip space, then minus
        // the shift, then divided by the scale. For px = 40: 40.5 / 32 - 1 = 0.265625, less 0.25
        // is 0.015625, over 0.5 is 0.03125, which gives red 0.515625 * 255, rounded to 131. y has
        // no shift and is turned over, because rows count downwards.
        const float x = (((px + 0.5f) / 32 - 1) - 0.25f) / 0.5f;
        const float y = (1 - (py + 0.5f) / 32) / 0.5f;
        const auto channel = [](float v) { return static_cast<DWORD>(std::lround(v * 255)); };
        EXPECT_TRUE(PixelNear(px, py, D3DCOLOR_XRGB(channel(0.5f * x + 0.5f), channel(0.5f * y + 0.5f), 64), 4));
    }
    EXPECT_EQ(S_OK, m_linker->ReleaseShader(m_counting, linked));
    m_device->DeleteVertexShader(direct);
}

TEST_F(NVLinkTest, TheSoftwareOptionMakesASoftwareProcessingShader)
{
    AddTwo();
    const DWORD list[] = {1, 2, 0};
    DWORD plain = 0, software = 0;
    ASSERT_EQ(S_OK, m_linker->LinkShader(m_counting, kPositionOnly, list, &plain, 0, 0));
    ASSERT_EQ(S_OK, m_linker->LinkShader(m_counting, kPositionOnly, list, &software, INVLink::kSoftwareProcessing, 0));
    // Option 0 must reach the device as usage 0 and kSoftwareProcessing as the Direct3D flag.
    // Linking the same list twice makes two shaders with handles of their own.
    EXPECT_EQ((std::vector<DWORD>{0, D3DUSAGE_SOFTWAREPROCESSING}), m_counting->usages);
    EXPECT_NE(plain, software);
    EXPECT_EQ(S_OK, m_linker->ReleaseShader(m_counting, plain));
    EXPECT_EQ(S_OK, m_linker->ReleaseShader(m_counting, software));
    // A released shader is gone from the device.
    CLogCapture quiet;
    EXPECT_NE(D3D_OK, m_device->SetVertexShader(plain));
    // Made only after the SetVertexShader call, so that the single line counted below comes from
    // the second release alone.
    CDebugLines lines;
    EXPECT_TRUE(FAILED(m_linker->ReleaseShader(m_counting, plain)));
    EXPECT_EQ(1u, lines.lines.size());
}

struct SLinkRefusal
{
    const char* name;
    std::vector<DWORD> list; // ends with 0
    DWORD options;
    bool tearDownFirst;
    // Only asks for the bad instruction's name in the message; the block with the broken fragment
    // is added in every case.
    bool malformedBlock;
};

// Each linker here holds three fragments, 1 to 3, and takes 16 ids. So 9 names nothing, seventeen
// times 1 is one id too many although the id itself is good, and 3 is the broken fragment.
const SLinkRefusal kLinkRefusals[] = {
    {"an unknown id", {1, 9, 0}, 0, false, false},
    {"an empty list", {0}, 0, false, false},
    {"more ids than the linker takes", std::vector<DWORD>(17, 1), 0, false, false},
    {"an option the linker does not know", {1, 2, 0}, 0x20, false, false},
    {"a link after the teardown", {1, 2, 0}, 0, true, false},
    {"a fragment with a malformed instruction", {3, 2, 0}, 0, false, true},
};

TEST_F(NVLinkTest, ARefusedLinkCreatesNothingAndSaysWhyOnce)
{
    for (const SLinkRefusal& c : kLinkRefusals)
    {
        SCOPED_TRACE(c.name);
        // A new linker for each case, because a teardown would otherwise carry over into the cases
        // after it.
        CNVLinker* linker = new CNVLinker(16);
        const std::string block = Block({{"transform", kTransform}, {"colour", kColour}, {"broken", "mvo r0, v0\n"}});
        // Succeeds in spite of "mvo": adding a block does not check its instructions, so a bad one
        // shows up only when a list that uses it is linked.
        ASSERT_EQ(S_OK, linker->AddFragments(block.data(), static_cast<DWORD>(block.size())));
        if (c.tearDownFirst)
        {
            EXPECT_EQ(S_OK, linker->TearDown());
        }
        std::vector<DWORD> list = c.list;
        // The case with seventeen ids has no closing 0; without one the linker could read past the
        // end of the vector.
        if (list.back() != 0)
            list.push_back(0);
        CLogCapture quiet;
        // Starts after the block is added and the teardown is done, so only LinkShader's own line
        // is counted.
        CDebugLines lines;
        // A value other than 0, so the check below proves that a refused link clears the handle.
        DWORD handle = 0x55;
        EXPECT_TRUE(FAILED(linker->LinkShader(m_counting, kPositionOnly, list.data(), &handle, c.options, 0)));
        EXPECT_EQ(0u, handle);
        // The wrapper is shared by all cases, so a shader created in any earlier one would show
        // here as well.
        EXPECT_TRUE(m_counting->usages.empty());
        ASSERT_EQ(1u, lines.lines.size());
        EXPECT_EQ(0u, lines.lines[0].find("nvlinker: LinkShader: ")) << lines.lines[0];
        if (c.malformedBlock)
        {
            EXPECT_NE(std::string::npos, lines.lines[0].find("mvo")) << lines.lines[0];
        }
        linker->Release();
    }
}

struct SBlockRefusal
{
    const char* name;
    std::string block;
    const char* why; // part of the debugger line
};

std::vector<SBlockRefusal> BlockRefusals()
{
    // The case with a known name relies on "colour" from AddTwo. The zero byte needs the explicit
    // length, since a plain literal would stop there; the 28 has to follow any change of that
    // text.
    return {
        {"a fragment without end", "fragment a\nmov oPos, v0\n", "line 2: fragment \"a\" has no end"},
        {"a fragment in a fragment", "fragment a\nfragment b\nend\n", "line 2: fragment \"a\" has no end"},
        {"a name twice", "fragment a\nend\nfragment a\nend\n", "line 3: fragment \"a\" comes twice"},
        {"a name the linker knows", "fragment colour\nend\n", "fragment \"colour\" was added before"},
        {"an instruction outside", "mov oPos, v0\n", "line 1: an instruction outside a fragment"},
        {"an end outside", "end\n", "line 1: end outside a fragment"},
        {"a version line", "fragment a\nvs.1.1\nend\n", "line 2: the linker writes the version itself"},
        {"a name with a blank", "fragment a b\nend\n", "line 1: a fragment name"},
        {"a name too long", "fragment " + std::string(65, 'n') + "\nend\n", "line 1: a fragment name"},
        {"no name", "fragment\nend\n", "line 1: a fragment name"},
        {"a zero byte", std::string("fragment a\nmov oPos,\0 v0\nend\n", 28), "line 2: a character outside"},
        {"a byte above ASCII", "fragment a\n\xE4\nend\n", "line 2: a character outside"},
        {"only comments", "; nothing\n\n// else\n", "no fragment in the block"},
        {"nothing", "", "empty block"},
    };
}

TEST_F(NVLinkTest, ARefusedBlockAddsNothingAndSaysWhyOnce)
{
    AddTwo();
    for (const SBlockRefusal& c : BlockRefusals())
    {
        SCOPED_TRACE(c.name);
        CDebugLines lines;
        EXPECT_TRUE(FAILED(m_linker->AddFragments(c.block.data(), static_cast<DWORD>(c.block.size()))));
        // The count stays at the two fragments of AddTwo, even for a block whose first fragment
        // was complete before the error, as in "a name twice".
        EXPECT_EQ(2u, m_linker->FragmentCount());
        ASSERT_EQ(1u, lines.lines.size());
        EXPECT_EQ(0u, lines.lines[0].find("nvlinker: AddFragments: ")) << lines.lines[0];
        EXPECT_NE(std::string::npos, lines.lines[0].find(c.why)) << lines.lines[0];
    }
    DWORD id = 7;
    CDebugLines lines;
    // Many refused blocks named a fragment "a"; none of them may have left it behind. The 7 in id
    // must turn into 0.
    EXPECT_TRUE(FAILED(m_linker->GetFragmentID("a", &id)));
    EXPECT_EQ(0u, id);
    EXPECT_EQ(1u, lines.lines.size());
}

TEST_F(NVLinkTest, BlocksAddUpCommentsAndCarriageReturnsAreSkipped)
{
    AddTwo();
    // Mixes CRLF line ends, both comment signs, an indent and a tab before the name. Of all this
    // only "mov oD0, c4" may reach the program text.
    const std::string second = "\r\n// the second block\r\nfragment \t third  \r\n  mov oD0, c4 ; red\r\nend\r\n";
    ASSERT_EQ(S_OK, m_linker->AddFragments(second.data(), static_cast<DWORD>(second.size())));
    DWORD id = 0;
    ASSERT_EQ(S_OK, m_linker->GetFragmentID("third", &id));
    EXPECT_EQ(3u, id);
    // Leaves out id 2, so the text must follow the list and not everything that was added.
    const DWORD list[] = {1, 3, 0};
    std::string text, why;
    ASSERT_TRUE(m_linker->ProgramText(list, text, why)) << why;
    EXPECT_EQ(std::string("vs.1.1\n") + kTransform + "mov oD0, c4\n", text);
    // The same name in another case is another fragment.
    CDebugLines lines;
    EXPECT_TRUE(FAILED(m_linker->GetFragmentID("Third", &id)));
    EXPECT_EQ(1u, lines.lines.size());
}

TEST_F(NVLinkTest, TheModuleMakesLinkersOnlyForACountAndItsVersion)
{
    HMODULE module = LoadLibraryA("nvlinker.dll");
    ASSERT_NE(nullptr, module);
    auto create = reinterpret_cast<CreateLinkerFunction>(GetProcAddress(module, "CreateLinker"));
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(nullptr, create(0, INVLink::kInterfaceVersion));
    EXPECT_EQ(nullptr, create(16, 2));
    // A limit of 2 lets the list {1, 2} through and refuses {1, 2, 2} below: a repeated id counts
    // again.
    INVLink* linker = create(2, INVLink::kInterfaceVersion);
    ASSERT_NE(nullptr, linker);
    const std::string block = Block({{"transform", kTransform}, {"colour", kColour}});
    ASSERT_EQ(S_OK, linker->AddFragments(block.data(), static_cast<DWORD>(block.size())));
    DWORD handle = 0;
    const DWORD two[] = {1, 2, 0};
    ASSERT_EQ(S_OK, linker->LinkShader(m_counting, kPositionOnly, two, &handle, 0, 0));
    EXPECT_EQ(S_OK, linker->ReleaseShader(m_counting, handle));
    {
        CDebugLines lines;
        const DWORD three[] = {1, 2, 2, 0};
        EXPECT_TRUE(FAILED(linker->LinkShader(m_counting, kPositionOnly, three, &handle, 0, 0)));
    }
    void* unknown = nullptr;
    EXPECT_EQ(S_OK, linker->QueryInterface(IID_IUnknown, &unknown));
    EXPECT_EQ(static_cast<IUnknown*>(linker), unknown);
    // QueryInterface took a second reference, so the first Release leaves 1 and the second 0. The
    // module is freed only after that, as the linker's code lives in it.
    EXPECT_EQ(1u, linker->Release());
    EXPECT_EQ(0u, linker->Release());
    FreeLibrary(module);
}
} // namespace
