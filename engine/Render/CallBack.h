#pragma once

// Work that runs at every scene begin (the video plug-in's texture updates).
class ICallBack
{
public:
    virtual void Execute() = 0;

protected:
    ~ICallBack() = default;
};
