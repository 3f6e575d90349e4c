#pragma once

// The scene file of each ship type, 0 to 19, which the sea scene loads and the sample world writes; any other
// type is a ship without scene objects.
namespace NShipFiles
{
inline constexpr int kShipTypes = 20;
inline constexpr const char* kShipFiles[kShipTypes] = {
    "ships\\01_Pinasse.xml",      "ships\\02_Schaluppe.xml",      "ships\\03_Brigg.xml",
    "ships\\04_Barke.xml",        "ships\\05_Fleute.xml",         "ships\\06_Fregatte.xml",
    "ships\\07_Karavelle.xml",    "ships\\08_Karacke.xml",        "ships\\09_Galeone.xml",
    "ships\\10_Linienschiff.xml", "ships\\11_KriegsFregatte.xml", "ships\\12_HandelsFleute.xml",
    "ships\\13_Kisten_x.xml",     "ships\\14_Ship.xml",           "ships\\15_Ship.xml",
    "ships\\16_Ship.xml",         "ships\\17_Ship.xml",           "ships\\18_Ship.xml",
    "ships\\19_Ship.xml",         "ships\\20_Ship.xml",
};
} // namespace NShipFiles
