#pragma once

// The root of every object the library hands out. Counts are plain integers: objects shared between
// threads need the library lock around every use.
class CCountedObject
{
public:
    virtual ~CCountedObject() = default;
    virtual int AddRef() { return ++m_refCount; }
    // Destroys the object when the last reference goes; returns the count left.
    virtual int Release()
    {
        const int left = --m_refCount;
        if (left == 0)
            delete this;
        return left;
    }

    int RefCount() const { return m_refCount; }

    CCountedObject(const CCountedObject&) = delete;
    CCountedObject& operator=(const CCountedObject&) = delete;

protected:
    CCountedObject() = default;

private:
    int m_refCount = 0;
};
