#pragma once

#include "D3D8Log.h"

#include <string>

// Keeps the layer's refusals that a test expects out of the output.
class CQuietLayer
{
public:
    CQuietLayer() : m_previous(ND3D8Log::SetSink([](const std::string&) {})) {}
    ~CQuietLayer() { ND3D8Log::SetSink(m_previous); }
    CQuietLayer(const CQuietLayer&) = delete;
    CQuietLayer& operator=(const CQuietLayer&) = delete;

private:
    ND3D8Log::Sink m_previous;
};
