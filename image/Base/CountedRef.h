#pragma once

#include <utility>

// A counted reference to a library object or buffer: adds a reference when it takes a pointer, releases
// the old one on assignment and at its end. Adopt takes over a reference the caller already holds.
template <class T> class CRef
{
public:
    CRef() = default;
    CRef(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    CRef(const CRef& other) : CRef(other.m_object) {}
    CRef(CRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U> CRef(const CRef<U>& other) : CRef(other.Get()) {}
    ~CRef() { Reset(); }

    CRef& operator=(const CRef& other)
    {
        Assign(other.m_object);
        return *this;
    }
    CRef& operator=(CRef&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    CRef& operator=(T* object)
    {
        Assign(object);
        return *this;
    }

    static CRef Adopt(T* counted)
    {
        CRef ref;
        ref.m_object = counted;
        return ref;
    }

    void Reset()
    {
        if (T* old = std::exchange(m_object, nullptr))
            old->Release();
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void Assign(T* object)
    {
        if (object == m_object)
            return;
        if (object)
            object->AddRef();
        Reset();
        m_object = object;
    }

    T* m_object = nullptr;
};
