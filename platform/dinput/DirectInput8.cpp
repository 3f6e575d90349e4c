/*
 * Creates a reference-counted object that answers only for IUnknown and IID_IDirectInput8A.
 * DirectInput8Create checks its arguments, then the result stored by SetCreateFailure, and
 * allocates last. Constructor and destructor keep the count that LiveObjects reports.
 */
#include "dinput.h"

#include <atomic>

const IID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

namespace
{
std::atomic<int> g_live{0};
std::atomic<HRESULT> g_failure{S_OK};

class CDirectInput8 final : public IDirectInput8
{
public:
    CDirectInput8() { ++g_live; }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirectInput8A)
        {
            // The pointer handed out carries its own reference, so the caller owes a matching
            // Release.
            AddRef();
            *object = static_cast<IDirectInput8*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // Kept in a local because m_references no longer exists after the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~CDirectInput8() { --g_live; }
    // Starts at 1 for the creator, so DirectInput8Create needs no AddRef.
    std::atomic<ULONG> m_references{1};
};
} // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID riid, void** out, IUnknown* outer)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return E_NOINTERFACE;
    if (version < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION)
        return DIERR_BETADIRECTINPUTVERSION;
    if (!(riid == IID_IDirectInput8A))
        return E_NOINTERFACE;
    // Comes after the argument checks, so a wrong version still gets its own error.
    if (const HRESULT failure = g_failure.load(); failure != S_OK)
        return failure;
    *out = static_cast<IDirectInput8*>(new CDirectInput8);
    return S_OK;
}

int NDInput::LiveObjects()
{
    return g_live.load();
}

void NDInput::SetCreateFailure(HRESULT result)
{
    g_failure = result;
}
