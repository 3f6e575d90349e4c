#include "DirectInput.h"

#include "K2dDirectX.h"
#include "Win32.h"

namespace NK2dLib
{
bool CDirectInput::Initialize(std::uintptr_t target)
{
    m_target = target;
    if (NDirectX::dxapDI8.IsEmpty())
    {
        void* created = nullptr;
        if (!CheckDXResult(
                DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr)))
            return false;
        // The global takes a reference of its own; the creating holder gives its reference back.
        CDXAutoPtrDirectInput8 made(static_cast<IDirectInput8*>(created));
        NDirectX::dxapDI8 = made;
    }
    return !NDirectX::dxapDI8.IsEmpty();
}

bool CDirectInput::SetTarget(std::uintptr_t target)
{
    m_target = target;
    return true;
}
} // namespace NK2dLib
