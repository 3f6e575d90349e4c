#pragma once

#include "BaseObject.h"

#include <type_traits>

// A holder's reference to a world object that the object's end clears: what a modifier, a shadow, a selector or
// an animator names but does not own reads as null once that object is gone, never as freed memory. The links
// to one object form a list that the object keeps; the world is used from one thread only.
class CObjectLinkBase
{
protected:
    CObjectLinkBase() = default;
    ~CObjectLinkBase() { Attach(nullptr, nullptr); }
    CObjectLinkBase(const CObjectLinkBase&) = delete;
    CObjectLinkBase& operator=(const CObjectLinkBase&) = delete;

    // Leaves the list of the object held before and joins that of the new one; an object that is no world
    // object (an interface of another kind) is held without a list and never cleared.
    void Attach(CBaseObject* watched, void* object);
    void* Held() const { return m_object; }

private:
    // The object's end: the link reads null from now on.
    void Cut();

    CBaseObject* m_watched = nullptr;
    void* m_object = nullptr;
    CObjectLinkBase* m_previous = nullptr;
    CObjectLinkBase* m_next = nullptr;

    friend class CBaseObject;
};

template <class T> class CObjectLink : private CObjectLinkBase
{
public:
    CObjectLink() = default;
    CObjectLink(T* object) { Set(object); }
    CObjectLink(const CObjectLink& other) : CObjectLinkBase() { Set(other.Get()); }
    CObjectLink& operator=(const CObjectLink& other)
    {
        if (this != &other)
            Set(other.Get());
        return *this;
    }
    CObjectLink& operator=(T* object)
    {
        Set(object);
        return *this;
    }
    ~CObjectLink() = default;

    T* Get() const { return static_cast<T*>(Held()); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

private:
    void Set(T* object)
    {
        if constexpr (std::is_base_of_v<CBaseObject, std::remove_const_t<T>>)
            Attach(const_cast<std::remove_const_t<T>*>(object), const_cast<std::remove_const_t<T>*>(object));
        else
            Attach(WatchedOf(object), const_cast<std::remove_const_t<T>*>(object));
    }
    static CBaseObject* WatchedOf(T* object)
    {
        return dynamic_cast<CBaseObject*>(const_cast<std::remove_const_t<T>*>(object));
    }
};
