#pragma once

// The shader linker the engine loads as "nvlinker.dll": vertex shaders put together from named fragments of
// vs.1.1 instructions. Blocks of fragments are in the linker's own text form (FragmentFormat.md).

#include "d3d8.h"

#include <cstdint>

class INVLink : public IUnknown
{
public:
    // Adds every fragment of a block; 0 on success. A refused block adds nothing.
    virtual HRESULT AddFragments(const void* block, DWORD length) = 0;
    // The id of a fragment added before; 0 on success, with *id 0 otherwise.
    virtual HRESULT GetFragmentID(const char* name, DWORD* id) = 0;
    // Assembles the fragments of the zero-terminated id list, in list order, into one shader and creates it on
    // the device with the declaration. Option kSoftwareProcessing asks for a shader of software vertex
    // processing. `reserved` is 0. 0 on success; otherwise *handle is 0 and nothing was created.
    virtual HRESULT LinkShader(IDirect3DDevice8* device, const DWORD* declaration, const DWORD* fragmentIds,
                               DWORD* handle, DWORD options, std::uintptr_t reserved) = 0;
    // Deletes a shader this linker made.
    virtual HRESULT ReleaseShader(IDirect3DDevice8* device, DWORD handle) = 0;
    // Forgets every fragment; a link after it fails. The interface itself is released with Release.
    virtual HRESULT TearDown() = 0;

    static constexpr DWORD kSoftwareProcessing = 16;
    // What CreateLinker's second argument must be.
    static constexpr std::uint32_t kInterfaceVersion = 1;

protected:
    ~INVLink() = default;
};

// The linker module's one export, looked up by this plain name: a linker that links lists of at most
// `maxFragments` ids, or null for 0 or an interface version it does not offer.
using CreateLinkerFunction = INVLink* (*)(std::uint32_t maxFragments, std::uint32_t version);
