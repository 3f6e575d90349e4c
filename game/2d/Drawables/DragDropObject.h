#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "DragObject.h"

#include <cstdint>
#include <string>

// A ship picked up from a ship list: drop targets know it by its type name and read the ship's number from it.
class CDragDropObject : public NK2dLib::CDragObject
{
public:
    // The type name every ship drag carries and every ship drop target compares.
    static const std::string kTypeName;

    CDragDropObject(std::uint16_t shipId, const std::string& sourceWindowName, const std::string& name,
                    NK2dLib::CObject* parent);
    ~CDragDropObject() override;

    std::uint16_t GetShipId() const { return m_shipId; }
    // The window name of the entry the ship was picked up from.
    const std::string& GetSourceWindowName() const { return m_sourceWindowName; }

private:
    std::uint16_t m_shipId;
    std::string m_sourceWindowName;
};
