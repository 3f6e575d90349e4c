#pragma once

class CFlagger;

// The ship side of the 3D sea battle and the game's interface to it.
class CShips
{
public:
    CShips() = default;
    CShips(const CShips&) = delete;
    CShips& operator=(const CShips&) = delete;
    virtual ~CShips() = default;

    // The facade hands over its flagger once, before anything else is called.
    void SetFlagger(CFlagger* flagger) { m_flagger = flagger; }
    CFlagger* Flagger() const { return m_flagger; }

private:
    CFlagger* m_flagger = nullptr;
};
