/*
 * Keeps the fragments parsed from text blocks and links chosen ones into a Direct3D 8 vertex
 * shader. Blocks have to be added first; a name then gives an id, which is the fragment's place in
 * the list plus one, and a zero-ended list of ids is joined into one program text, assembled and
 * created on the device. Tearing down empties the list and sets a flag that stops further adding
 * and linking. Refusals, apart from those of QueryInterface, leave a line in the debugger output.
 */
#include "NVLinker.h"

#include "d3dx8.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstring>

namespace
{
// One debugger line per refusal, so that a caller's failure can be traced to the linker.
HRESULT Refuse(const char* call, const std::string& why, HRESULT result = E_FAIL)
{
    OutputDebugStringA(("nvlinker: " + std::string(call) + ": " + why + "\n").c_str());
    return result;
}

// The assembler's messages, one line each, joined into one.
std::string OneLine(std::string text)
{
    // Trailing line ends go first so that they do not turn into spaces: "a\nb\n" becomes "a b".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}
} // namespace

HRESULT CNVLinker::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Only IUnknown is answered; for another interface *object stays null and no reference is
    // counted.
    if (std::memcmp(&riid, &IID_IUnknown, sizeof(IID)) != 0)
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
}

ULONG CNVLinker::Release()
{
    // Kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CNVLinker::AddFragments(const void* block, DWORD length)
{
    const char* call = "AddFragments";
    if (m_tornDown)
        return Refuse(call, "the linker is torn down");
    std::vector<SShaderFragment> read;
    std::string why;
    if (!NFragmentBlock::Parse(block, length, read, why))
        return Refuse(call, why, E_INVALIDARG);
    // Parse has already refused names that come twice within the block, so only earlier blocks are
    // compared. All names are checked before the insert, so one known name keeps the whole block
    // out.
    for (const SShaderFragment& fragment : read)
        if (std::any_of(m_fragments.begin(), m_fragments.end(),
                        [&](const SShaderFragment& known) { return known.name == fragment.name; }))
            return Refuse(call, "fragment \"" + fragment.name + "\" was added before", E_INVALIDARG);
    // Appending keeps the ids given out earlier valid, since they are positions.
    m_fragments.insert(m_fragments.end(), read.begin(), read.end());
    return S_OK;
}

HRESULT CNVLinker::GetFragmentID(const char* name, DWORD* id)
{
    const char* call = "GetFragmentID";
    if (!id)
        return Refuse(call, "no output", E_POINTER);
    *id = 0;
    if (!name)
        return Refuse(call, "no name", E_POINTER);
    for (std::size_t i = 0; i < m_fragments.size(); ++i)
        if (m_fragments[i].name == name)
        {
            *id = static_cast<DWORD>(i + 1);
            return S_OK;
        }
    return Refuse(call, "no fragment \"" + std::string(name) + "\"", E_INVALIDARG);
}

bool CNVLinker::ProgramText(const DWORD* fragmentIds, std::string& text, std::string& why) const
{
    if (m_tornDown)
    {
        why = "the linker is torn down";
        return false;
    }
    if (!fragmentIds || fragmentIds[0] == 0)
    {
        why = "no fragment to link";
        return false;
    }
    text = "vs.1.1\n";
    for (std::uint32_t i = 0; fragmentIds[i] != 0; ++i)
    {
        // With a limit of 2, the list 1, 2, 0 passes and 1, 2, 3, 0 stops at i = 2.
        if (i >= m_maxFragments)
        {
            why = "more than " + std::to_string(m_maxFragments) + " fragments";
            return false;
        }
        const DWORD id = fragmentIds[i];
        if (id > m_fragments.size())
        {
            why = "no fragment of id " + std::to_string(id);
            return false;
        }
        // Ids start at 1 because 0 ends the list; an id listed twice adds its text twice.
        text += m_fragments[id - 1].text;
    }
    return true;
}

HRESULT CNVLinker::LinkShader(IDirect3DDevice8* device, const DWORD* declaration, const DWORD* fragmentIds,
                              DWORD* handle, DWORD options, std::uintptr_t reserved)
{
    const char* call = "LinkShader";
    if (!handle)
        return Refuse(call, "no output", E_POINTER);
    *handle = 0;
    if (!device || !declaration)
        return Refuse(call, "no device or no declaration", E_POINTER);
    if ((options & ~kSoftwareProcessing) != 0 || reserved != 0)
        return Refuse(call, "options other than software processing", E_INVALIDARG);
    std::string text, why;
    if (!ProgramText(fragmentIds, text, why))
        return Refuse(call, why, E_INVALIDARG);
    ID3DXBuffer* function = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT assembled =
        D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), 0, nullptr, &function, &errors);
    if (FAILED(assembled))
    {
        // The messages are copied into a string before their buffer is released.
        const std::string messages =
            errors ? OneLine(static_cast<const char*>(errors->GetBufferPointer())) : "assembly failed";
        if (errors)
            errors->Release();
        return Refuse(call, messages, assembled);
    }
    if (errors)
        errors->Release();
    const DWORD usage = (options & kSoftwareProcessing) ? D3DUSAGE_SOFTWAREPROCESSING : 0;
    DWORD made = 0;
    const HRESULT created =
        device->CreateVertexShader(declaration, static_cast<const DWORD*>(function->GetBufferPointer()), &made, usage);
    // Released after the device has been given the code but before the result is checked, so both
    // outcomes free it.
    function->Release();
    if (FAILED(created))
        return Refuse(call, "the device refused the shader", created);
    *handle = made;
    return S_OK;
}

HRESULT CNVLinker::ReleaseShader(IDirect3DDevice8* device, DWORD handle)
{
    if (!device)
        return Refuse("ReleaseShader", "no device", E_POINTER);
    const HRESULT deleted = device->DeleteVertexShader(handle);
    if (FAILED(deleted))
        return Refuse("ReleaseShader", "no shader of handle " + std::to_string(handle), deleted);
    return S_OK;
}

HRESULT CNVLinker::TearDown()
{
    m_fragments.clear();
    // Tells a torn-down linker from a new one that has no fragments yet: AddFragments refuses from
    // here on instead of filling the list again.
    m_tornDown = true;
    return S_OK;
}
