#pragma once

class CResrcManager;

// What every engine resource has: a name shared by the manager, a user count and the type id it was
// last handed out under.
class CBaseResrc
{
public:
    enum : unsigned
    {
        FLAG_SUSPENDED = 1,
        FLAG_2 = 2,
        FLAG_OWNS_NAME = 4,
        FLAG_FOREIGN_DATA = 8,
    };

    CBaseResrc(const char* name, unsigned flags);
    CBaseResrc(const CBaseResrc& other);
    CBaseResrc& operator=(const CBaseResrc& other);

    virtual unsigned Flags() const;
    virtual int IsSuspended() const;
    virtual const char* ResrcName() const;
    virtual void Ping();
    virtual unsigned RefCount() const;
    virtual ~CBaseResrc();

    unsigned _Flags() const { return m_flags; }
    int _IsSuspended() const { return (m_flags & FLAG_SUSPENDED) != 0; }
    const char* _ResrcName() const { return m_name; }
    unsigned _RefCount() const { return m_refCount; }
    unsigned TypeId() const { return m_typeId; }

protected:
    void SetFlag(unsigned flag) { m_flags |= flag; }
    void ClearFlag(unsigned flag) { m_flags &= ~flag; }

private:
    friend class CResrcManager;

    void AdoptName(const CBaseResrc& other);

    unsigned m_flags;
    unsigned m_refCount = 0;
    const char* m_name;
    unsigned m_typeId = 0;
};
