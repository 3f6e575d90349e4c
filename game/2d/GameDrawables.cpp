/*
 * Makes the game's own widgets available to the drawable factory by name and by number. A constant
 * table ties each name and id to two creator functions, and the one public function walks it once
 * and hands every row over. No widget is made on the way: the factory receives function pointers,
 * to be called when a widget is wanted. The registration therefore has to run before the first
 * screen that uses one of these classes is loaded.
 */
#include "GameDrawables.h"

#include "AnimWrapper.h"
#include "CenterButton.h"
#include "ColorGradient.h"
#include "ColorStatic.h"
#include "DrawText.h"
#include "DrawableFactory.h"
#include "DynamicImg.h"
#include "ExTooltipTextBoxEx.h"
#include "HandelsRouteButton.h"
#include "KonvoiZustand.h"
#include "Minimap.h"
#include "NachrichtContainer.h"
#include "PolyTextButton.h"
#include "SchiffListeSchiff.h"
#include "SchiffListeSchiffDrag.h"
#include "SchiffsListeKapitaen.h"
#include "ScrollObject.h"
#include "SeaBattleView.h"
#include "SeamapClouds.h"
#include "Seekarte.h"
#include "SeekarteKreuz.h"
#include "SeekarteMiniSelection.h"
#include "SeekarteRoute.h"
#include "SeekarteSchiff.h"
#include "SeekarteStadt.h"
#include "ShipLoadProgress.h"
#include "SoundButton.h"
#include "StadtSchlachtAnim.h"
#include "StormhelmDiagramm.h"
#include "StretchBg.h"
#include "TownBuilding.h"
#include "TreasureMap.h"
#include "WerftSchiff.h"
#include "Wuerfel.h"
#include "XPBar.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace NK2dLib;

namespace
{
// One row of the table. The table's size is written out as 41, which is the 42 ids from 100 to 141
// less the free one. A new row needs that number raised, or the code does not compile; a number
// too high would leave empty rows at the end, with null names and null creators, and the loop
// would pass those to the factory as well.
struct SGameDrawableClass
{
    // Older screens refer to a class by this number, so an id in use must not be given to another
    // class or renumbered. A new class needs an id that no other row has, since a second
    // registration under a taken id does not replace the first.
    std::uint32_t id;
    // The text by which screens name the class, so renaming a C++ class must not change it. It
    // need not match the C++ name: "CExTooltip" stands for CExTooltipTextBoxEx. The pointer refers
    // to a string literal and stays valid for the whole run.
    const char* name;
    // In every row an instance of the same template, made for the row's class. The class named
    // here and the one in the next column have to agree, as the compiler does not check that both
    // belong together.
    CDrawableFactory::LoadCreator load;
    // Usually the matching template instance as well. The tooltip is the exception: it passes its
    // own CreateBlank, so a change to the template does not reach it.
    CDrawableFactory::CreateCreator create;
};

// In the order of the ids; 135 is not used.
const std::array<SGameDrawableClass, 41> kGameDrawableClasses = {{
    {100, "CStretchBg", &LoadDrawableInstance<CStretchBg>, &CreateDrawableInstance<CStretchBg>},
    {101, "CDrawText", &LoadDrawableInstance<CDrawText>, &CreateDrawableInstance<CDrawText>},
    {102, "CSeekarte", &LoadDrawableInstance<CSeekarte>, &CreateDrawableInstance<CSeekarte>},
    {103, "CSeekarteStadt", &LoadDrawableInstance<CSeekarteStadt>, &CreateDrawableInstance<CSeekarteStadt>},
    {104, "CSeekarteSchiff", &LoadDrawableInstance<CSeekarteSchiff>, &CreateDrawableInstance<CSeekarteSchiff>},
    {105, "CSeekarteRoute", &LoadDrawableInstance<CSeekarteRoute>, &CreateDrawableInstance<CSeekarteRoute>},
    {106, "CSchiffListeSchiffDrag", &LoadDrawableInstance<CSchiffListeSchiffDrag>,
     &CreateDrawableInstance<CSchiffListeSchiffDrag>},
    {107, "CSchiffsListeKapitaen", &LoadDrawableInstance<CSchiffsListeKapitaen>,
     &CreateDrawableInstance<CSchiffsListeKapitaen>},
    {108, "CSchiffListeSchiff", &LoadDrawableInstance<CSchiffListeSchiff>, &CreateDrawableInstance<CSchiffListeSchiff>},
    {109, "CSeekarteKreuz", &LoadDrawableInstance<CSeekarteKreuz>, &CreateDrawableInstance<CSeekarteKreuz>},
    {110, "CNachrichtContainer", &LoadDrawableInstance<CNachrichtContainer>,
     &CreateDrawableInstance<CNachrichtContainer>},
    {111, "CAnimWrapper", &LoadDrawableInstance<CAnimWrapper>, &CreateDrawableInstance<CAnimWrapper>},
    {112, "CKonvoiZustand", &LoadDrawableInstance<CKonvoiZustand>, &CreateDrawableInstance<CKonvoiZustand>},
    {113, "CHandelsRouteButton", &LoadDrawableInstance<CHandelsRouteButton>,
     &CreateDrawableInstance<CHandelsRouteButton>},
    {114, "CSeaBattleView", &LoadDrawableInstance<CSeaBattleView>, &CreateDrawableInstance<CSeaBattleView>},
    {115, "CWuerfel", &LoadDrawableInstance<CWuerfel>, &CreateDrawableInstance<CWuerfel>},
    {116, "CMinimap", &LoadDrawableInstance<CMinimap>, &CreateDrawableInstance<CMinimap>},
    {117, "CXPBar", &LoadDrawableInstance<CXPBar>, &CreateDrawableInstance<CXPBar>},
    {118, "CDynamicImg", &LoadDrawableInstance<CDynamicImg>, &CreateDrawableInstance<CDynamicImg>},
    {119, "CStormhelmDiagramm", &LoadDrawableInstance<CStormhelmDiagramm>,
     &CreateDrawableInstance<CStormhelmDiagramm>},
    {120, "CTreasureMap", &LoadDrawableInstance<CTreasureMap>, &CreateDrawableInstance<CTreasureMap>},
    {121, "CExTooltip", &LoadDrawableInstance<CExTooltipTextBoxEx>, &CExTooltipTextBoxEx::CreateBlank},
    {122, "CPolyTextButton", &LoadDrawableInstance<CPolyTextButton>, &CreateDrawableInstance<CPolyTextButton>},
    {123, "CColorStatic", &LoadDrawableInstance<CColorStatic>, &CreateDrawableInstance<CColorStatic>},
    {124, "CStadtSchlachtAnim", &LoadDrawableInstance<CStadtSchlachtAnim>, &CreateDrawableInstance<CStadtSchlachtAnim>},
    {125, "CWerftSchiff", &LoadDrawableInstance<CWerftSchiff>, &CreateDrawableInstance<CWerftSchiff>},
    {126, "CSoundButton1", &LoadDrawableInstance<CSoundButton1>, &CreateDrawableInstance<CSoundButton1>},
    {127, "CSoundButton2", &LoadDrawableInstance<CSoundButton2>, &CreateDrawableInstance<CSoundButton2>},
    {128, "CSoundButton3", &LoadDrawableInstance<CSoundButton3>, &CreateDrawableInstance<CSoundButton3>},
    {129, "CSoundButton4", &LoadDrawableInstance<CSoundButton4>, &CreateDrawableInstance<CSoundButton4>},
    {130, "CSoundButton5", &LoadDrawableInstance<CSoundButton5>, &CreateDrawableInstance<CSoundButton5>},
    {131, "CSoundButton6", &LoadDrawableInstance<CSoundButton6>, &CreateDrawableInstance<CSoundButton6>},
    {132, "CSoundButton7", &LoadDrawableInstance<CSoundButton7>, &CreateDrawableInstance<CSoundButton7>},
    {133, "CSoundButton8", &LoadDrawableInstance<CSoundButton8>, &CreateDrawableInstance<CSoundButton8>},
    {134, "CShipLoadProgress", &LoadDrawableInstance<CShipLoadProgress>, &CreateDrawableInstance<CShipLoadProgress>},
    {136, "CSeekarteMiniSelection", &LoadDrawableInstance<CSeekarteMiniSelection>,
     &CreateDrawableInstance<CSeekarteMiniSelection>},
    {137, "CTownBuilding", &LoadDrawableInstance<CTownBuilding>, &CreateDrawableInstance<CTownBuilding>},
    {138, "CScrollObject", &LoadDrawableInstance<CScrollObject>, &CreateDrawableInstance<CScrollObject>},
    {139, "CSeamapClouds", &LoadDrawableInstance<CSeamapClouds>, &CreateDrawableInstance<CSeamapClouds>},
    {140, "CCenterButton", &LoadDrawableInstance<CCenterButton>, &CreateDrawableInstance<CCenterButton>},
    {141, "CColorGradient", &LoadDrawableInstance<CColorGradient>, &CreateDrawableInstance<CColorGradient>},
}};
} // namespace

// The factory is only borrowed for the call. As taken names and ids keep their class, the order
// against other registrations matters: whoever registers first wins.
void RegisterGameDrawables(CDrawableFactory& factory)
{
    // Rows go in table order, with the name before the id in the call although the id comes first
    // in the row.
    for (const SGameDrawableClass& row : kGameDrawableClasses)
        factory.RegisterDrawableClass(row.name, row.id, row.load, row.create);
}
