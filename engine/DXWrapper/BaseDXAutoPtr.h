#pragma once

// The owning holder of one DirectX interface: copies add a reference, destruction releases, and
// ForceRelease drops every reference at engine exit.

#include "WinTypes.h"

template <class T> class CBaseDXAutoPtr
{
public:
    CBaseDXAutoPtr() = default;
    // Takes over the caller's reference.
    explicit CBaseDXAutoPtr(T* object) : m_object(object) {}
    CBaseDXAutoPtr(const CBaseDXAutoPtr& other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->AddRef();
    }
    CBaseDXAutoPtr& operator=(const CBaseDXAutoPtr& other)
    {
        if (this != &other)
        {
            T* taken = other.m_object;
            if (taken)
                taken->AddRef();
            Release();
            m_object = taken;
        }
        return *this;
    }
    ~CBaseDXAutoPtr() { Release(); }

    // Releases until the object reports no references left, then empties the holder.
    void ForceRelease()
    {
        if (!m_object)
            return;
        while (m_object->Release() != 0)
        {
        }
        m_object = nullptr;
    }

    void Release()
    {
        if (m_object)
            m_object->Release();
        m_object = nullptr;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    operator T*() const { return m_object; }
    bool IsEmpty() const { return m_object == nullptr; }

    // The out-address for a creating call; whatever was held is released first.
    T** Out()
    {
        Release();
        return &m_object;
    }

protected:
    T* m_object = nullptr;
};
