# The player save record and its file. Included from game/data/nrbf so the game's own CMakeLists does
# not need to know about it; depends on the codec and the standard library only.
add_library(flapstrike_savefile STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PlayerData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerSaveFile.cpp)
target_include_directories(flapstrike_savefile PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(flapstrike_savefile PUBLIC flapstrike_nrbf)
