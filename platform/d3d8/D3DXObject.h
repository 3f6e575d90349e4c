#pragma once

// The reference count and QueryInterface that every D3DX object of the layer shares. Internal to the layer.

#include "D3D8Log.h"
#include "d3dx8.h"

#include <string>

template <class TInterface> class CD3DXObject : public TInterface
{
public:
    CD3DXObject(const CD3DXObject&) = delete;
    CD3DXObject& operator=(const CD3DXObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IUnknown))
            return ND3D8Log::Fail(E_NOINTERFACE, (std::string(m_name) + "::QueryInterface").c_str(),
                                  "interface not offered");
        *object = static_cast<TInterface*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // `name` is the interface's name for log lines, such as "ID3DXMesh".
    explicit CD3DXObject(const char* name) : m_name(name) {}
    virtual ~CD3DXObject() = default;

private:
    const char* m_name;
    ULONG m_references = 1;
};
