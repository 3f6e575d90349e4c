#pragma once

namespace NGantrova
{
// Device objects that do not survive a device reset are released before it and made again after it.
class IDeviceResetListener
{
public:
    virtual void InitVertexShader() = 0;
    virtual void KillVertexShader() = 0;

protected:
    ~IDeviceResetListener() = default;
};
} // namespace NGantrova
