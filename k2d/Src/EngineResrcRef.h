#pragma once

class CBaseResrc;

namespace NK2dLib
{
// Holds one engine reference of an engine resource (or nothing) and gives it back to the engine's
// resource manager when it goes.
class CEngineResrcRef
{
public:
    CEngineResrcRef() = default;
    // Takes over a reference the caller already holds.
    explicit CEngineResrcRef(CBaseResrc* held) : m_resource(held) {}
    CEngineResrcRef(CEngineResrcRef&& other) noexcept : m_resource(other.m_resource) { other.m_resource = nullptr; }
    CEngineResrcRef& operator=(CEngineResrcRef&& other) noexcept;
    CEngineResrcRef(const CEngineResrcRef&) = delete;
    CEngineResrcRef& operator=(const CEngineResrcRef&) = delete;
    ~CEngineResrcRef();

    CBaseResrc* Get() const { return m_resource; }

    // Takes the resource of that name and type from the engine's resource manager: the reference held before
    // goes back first, this handle takes its own and the manager's returned one goes back too. Engine
    // exceptions pass on; the handle then holds nothing.
    CBaseResrc* Acquire(const char* name, unsigned type, void* parameters);
    void Reset();

private:
    CBaseResrc* m_resource = nullptr;
};
} // namespace NK2dLib
