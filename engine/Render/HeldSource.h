#pragma once

#include "BaseResrc.h"
#include "ResrcManager.h"

// A resource reference held for the length of a scope (a renderer's source while a print changes it).
class CHeldSource
{
public:
    explicit CHeldSource(CBaseResrc* resource) : m_resource(resource)
    {
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->AddRef(m_resource);
    }
    ~CHeldSource()
    {
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->Release(m_resource);
    }
    CHeldSource(const CHeldSource&) = delete;
    CHeldSource& operator=(const CHeldSource&) = delete;
    CBaseResrc* Get() const { return m_resource; }

private:
    CBaseResrc* m_resource;
};
