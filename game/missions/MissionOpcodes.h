#pragma once

// The opcode families of the mission interpreter beyond its core (control flow, arithmetic, random numbers),
// one file per family. The interpreter hands every opcode it does not run itself to DispatchFamilies.

#include <cstdint>

class MissionInstance;

namespace NMissionOpcodes
{
enum class Outcome
{
    // No family runs this opcode (yet).
    Unknown,
    Done,
    // A result index outside the variables: the instance ends as for any other abort.
    Abort,
};

// The decoded operands of one instruction and the instance that runs it.
struct Operands
{
    MissionInstance& instance;
    const std::int32_t* a;

    // Writes a result variable; false for an index outside the variables.
    bool Put(std::int32_t index, std::int32_t value) const;
};

// A chain of result writes: a row that writes its default first and then its value writes twice, and either
// write may abort.
class Results
{
public:
    explicit Results(const Operands& x) : m_x(x) {}
    Results& operator()(std::int32_t index, std::int32_t value)
    {
        if (m_ok)
            m_ok = m_x.Put(index, value);
        return *this;
    }
    operator Outcome() const { return m_ok ? Outcome::Done : Outcome::Abort; }

private:
    const Operands& m_x;
    bool m_ok = true;
};

Outcome Traders(std::uint32_t op, const Operands& x);
Outcome Convoys(std::uint32_t op, const Operands& x);
Outcome Persons(std::uint32_t op, const Operands& x);
Outcome Towns(std::uint32_t op, const Operands& x);
Outcome Messages(std::uint32_t op, const Operands& x);
Outcome WorldTime(std::uint32_t op, const Operands& x);
Outcome HandlerOperations(std::uint32_t op, const Operands& x);

// Tries every family in turn.
Outcome DispatchFamilies(std::uint32_t op, const Operands& x);
} // namespace NMissionOpcodes
