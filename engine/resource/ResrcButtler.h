#pragma once

#include "ResrcManager.h"

// A handle that holds one reference on a resource and gives it back when it goes.
template <class TResrc, unsigned TypeId, int Extra> class CResrcButtler
{
public:
    CResrcButtler() = default;

    explicit CResrcButtler(const char* name)
        : m_resrc(static_cast<TResrc*>(Manager()->GetResource(name, TypeId, nullptr, false)))
    {
    }

    // The resource of that name made with the creation parameters when it is not open yet.
    CResrcButtler(const char* name, void* parameters)
        : m_resrc(static_cast<TResrc*>(Manager()->GetResource(name, TypeId, parameters, false)))
    {
    }

    // A reference of its own on a resource the caller holds; null gives an empty handle.
    explicit CResrcButtler(TResrc* resource) : m_resrc(resource)
    {
        if (m_resrc)
            Manager()->AddRef(m_resrc);
    }

    CResrcButtler(const CResrcButtler& other) : m_resrc(other.m_resrc)
    {
        if (m_resrc)
            Manager()->AddRef(m_resrc);
    }

    // The new reference is taken before the old one goes, so a self-assignment keeps the resource.
    CResrcButtler& operator=(const CResrcButtler& other)
    {
        CResrcManager* manager = Manager();
        manager->AddRef(other.m_resrc);
        manager->Release(m_resrc);
        m_resrc = other.m_resrc;
        return *this;
    }

    ~CResrcButtler()
    {
        if (m_resrc)
            Manager()->Release(m_resrc);
    }

    TResrc* Get() const { return m_resrc; }
    TResrc* operator->() const { return m_resrc; }
    explicit operator bool() const { return m_resrc != nullptr; }

private:
    static CResrcManager* Manager() { return CResrcManager::EngineManager(); }

    TResrc* m_resrc = nullptr;
};
