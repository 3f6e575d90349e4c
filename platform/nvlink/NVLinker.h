#pragma once

#include "FragmentBlock.h"
#include "NVLink.h"

#include <cstddef>
#include <string>
#include <vector>

// The linker behind INVLink. Fragment ids count from 1 in the order the fragments were added; 0 ends a list.
class CNVLinker final : public INVLink
{
public:
    explicit CNVLinker(std::uint32_t maxFragments) : m_maxFragments(maxFragments) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;

    HRESULT AddFragments(const void* block, DWORD length) override;
    HRESULT GetFragmentID(const char* name, DWORD* id) override;
    HRESULT LinkShader(IDirect3DDevice8* device, const DWORD* declaration, const DWORD* fragmentIds, DWORD* handle,
                       DWORD options, std::uintptr_t reserved) override;
    HRESULT ReleaseShader(IDirect3DDevice8* device, DWORD handle) override;
    HRESULT TearDown() override;

    std::size_t FragmentCount() const { return m_fragments.size(); }
    // The program text a list links to, "vs.1.1" first; false with the reason for a list that does not link.
    bool ProgramText(const DWORD* fragmentIds, std::string& text, std::string& why) const;

private:
    ~CNVLinker() = default;

    std::uint32_t m_maxFragments;
    ULONG m_references = 1;
    bool m_tornDown = false;
    std::vector<SShaderFragment> m_fragments;
};
