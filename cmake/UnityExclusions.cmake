# Source files (from the top of the tree) that are compiled alone in a unity build: each defines a file-local
# name that another file of its target defines too, or sees a name another file brings in. A new file gets a
# file-local name of its own instead of a line here.
set(VENDRAL_UNITY_EXCLUDED
    engine/DXWrapper/DXAPDirect3D.cpp
    engine/DXWrapper/DXAPDirect3DX.cpp
    engine/DXWrapper/DXAPDirectInput.cpp
    engine/DXWrapper/DXAPDirectSound.cpp
    engine/Exception/ErrorDataBase.cpp
    engine/Interfaces/GanSceneParser.cpp
    engine/Memory/ScratchPad.cpp
    engine/Render/BitmapTextPrinter.cpp
    engine/Render/DynamicRenderer.cpp
    engine/Render/GanTypeTextPrinter.cpp
    engine/Render/Graphics.cpp
    engine/Render/MTextureRenderer.cpp
    engine/Render/Renderer2D.cpp
    engine/Render/ScreenGrabber.cpp
    engine/resource/ResrcBitmapFont.cpp
    engine/resource/ResrcCursor.cpp
    engine/resource/ResrcDynamicImage.cpp
    engine/resource/ResrcDynamicTexture.cpp
    engine/resource/ResrcManager.cpp
    engine/resource/ResrcRenderTarget.cpp
    engine/resource/ResrcStaticImage.cpp
    engine/resource/ResrcStaticTexture.cpp
    engine/resource/ResrcTrueTypeFont.cpp
    engine/resource/ResrcTrueTypeFontFace.cpp
    engine/resource/TextureUpload.cpp
    engine/tests/ResrcTest.cpp
    font/tests/EntryTest.cpp
    game/Simulation/EreignisListe.cpp
    game/Simulation/Gewerbe.cpp
    game/Simulation/Haendler.cpp
    game/Simulation/HaendlerStatistik.cpp
    game/Simulation/Kontor.cpp
    game/Simulation/Konvoi.cpp
    game/Simulation/KonvoiCargo.cpp
    game/Simulation/KonvoiHarbour.cpp
    game/Simulation/KonvoiMorale.cpp
    game/Simulation/KonvoiSea.cpp
    game/Simulation/NPC.cpp
    game/Simulation/NachrichtenListe.cpp
    game/Simulation/Namensregister.cpp
    game/Simulation/Nation.cpp
    game/Simulation/NationControl.cpp
    game/Simulation/NationStatistics.cpp
    game/Simulation/PirateIsland.cpp
    game/Simulation/RoutePoints.cpp
    game/Simulation/SeaObject.cpp
    game/Simulation/Seamarker.cpp
    game/Simulation/Stadt.cpp
    game/Simulation/StadtPreise.cpp
    game/Simulation/Stadtplatz.cpp
    game/Simulation/Unwetter.cpp
    game/Simulation/WorldOps.cpp
    game/Simulation/WorldSave.cpp
    game/Simulation/tests/GewerbeTest.cpp
    game/Simulation/tests/KontorDayTest.cpp
    game/Simulation/tests/KontorTest.cpp
    game/Simulation/tests/KonvoiHarbourTest.cpp
    game/Simulation/tests/KonvoiMoraleTest.cpp
    game/Simulation/tests/KonvoiMovementTest.cpp
    game/Simulation/tests/KonvoiTradeTest.cpp
    game/Simulation/tests/SeaWorldTest.cpp
    game/Simulation/tests/StadtBuildingsTest.cpp
    game/Simulation/tests/StadtDayTest.cpp
    game/Simulation/tests/StadtPreiseTest.cpp
    game/Simulation/tests/StadtServicesTest.cpp
    game/Simulation/tests/StadtTest.cpp
    game/headless/HeadlessOptions.cpp
    game/missions/MissionState.cpp
    game/missions/MissionWorldOps.cpp
    game/missions/OpcodesHandler.cpp
    game/missions/OpcodesPerson.cpp
    game/missions/OpcodesTown.cpp
    game/missions/OpcodesTrader.cpp
    game/missions/OpcodesWorld.cpp
    game/missions/tests/MissionStateTest.cpp
    game/missions/tests/MissionVmTest.cpp
    game/seabattle/BattleShipGunnery.cpp
    game/seabattle/BattleShipTactics.cpp
    game/seabattle/SeaBattle.cpp
    game/seabattle/SeaBattleResults.cpp
    game/seabattle/ShipContacts.cpp
    game/session/ClientCommandRules.cpp
    game/session/ConvoyCommands.cpp
    game/session/LogBookCommands.cpp
    game/session/NetGameNetwork.cpp
    game/session/SaveGame.cpp
    game/session/SaveGameInfo.cpp
    game/session/TownCommands.cpp
    game/session/bench/StartWorldBenchmark.cpp
    game/session/tests/CommandDispatchTest.cpp
    game/session/tests/ConvoyCommandsTest.cpp
    game/session/tests/ConvoyServiceCommandsTest.cpp
    game/session/tests/LoopbackSessionTest.cpp
    game/session/tests/NetworkSessionTest.cpp
    game/session/tests/OptionsTest.cpp
    game/session/tests/StartWorldTest.cpp
    game/session/tests/TownCommandsTest.cpp
    image/Compressed/SldComp.cpp
    image/Tools/Scalers.cpp
    image/tests/SldImageTest.cpp
    image/tests/TiledTest.cpp
    k2d/Src/Application.cpp
    k2d/Src/IM/W32IMHandler.cpp
    k2d/Src/Win32/RunFrame.cpp
    k2d/Src/Win32/W32Application.cpp
    k2d/Src/Win32/tests/K2dLibraryTest.cpp
    k2d/Src/Win32/tests/W32ApplicationTest.cpp
    k2d/Src/Window/Drawable.cpp
    k2d/Src/Window/Screen.cpp
    k2d/Src/Window/WindowManager.cpp
    platform/d3d8/EffectFormat.cpp
    platform/d3d8/tests/ShaderTest.cpp
    platform/win32/tests/ModulesTest.cpp
    platform/win32/tests/StartupInfoTest.cpp
    tools/sampleworld/Caribbean.cpp
    tools/sampleworld/bench/SampleWorldBenchmark.cpp
)

# Sets SKIP_UNITY_BUILD_INCLUSION on the excluded files in every target of <dir> and its subfolders.
function(vendral_exclude_from_unity dir)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
        get_target_property(_type ${_target} TYPE)
        if(_type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(_sources ${_target} SOURCES)
        get_target_property(_source_dir ${_target} SOURCE_DIR)
        if(NOT _sources)
            continue()
        endif()
        foreach(_source ${_sources})
            if(_source MATCHES "^\\$<")
                continue()
            endif()
            get_filename_component(_absolute ${_source} ABSOLUTE BASE_DIR ${_source_dir})
            file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${_absolute})
            if(_relative IN_LIST VENDRAL_UNITY_EXCLUDED)
                set_property(SOURCE ${_absolute} TARGET_DIRECTORY ${_target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
    get_property(_children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_child ${_children})
        vendral_exclude_from_unity(${_child})
    endforeach()
endfunction()
