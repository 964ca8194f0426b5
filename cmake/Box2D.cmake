# Box2D, built here from Debian's source package of the version the system has (fetched once into
# the user's cache folder by scripts/debian-source), the same way for the desktop and the browser. Its
# trigonometry goes to the engine's own (engine/base/Trig.h) instead of the C library's, whose last
# bits differ between the desktop's and the browser's, so both builds step every body alike and a
# round replays the same on either. Defines box2d::box2d.
set(FLAPSTRIKE_BOX2D_SOURCE "" CACHE PATH "Box2D's unpacked source (empty: Debian's, of the installed version)")
set(box2d_source "${FLAPSTRIKE_BOX2D_SOURCE}")
if(NOT box2d_source)
  # Quick once fetched; the first time it asks the archive (scripts/setup does that already).
  execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/debian-source" box2d libbox2d-dev
                  OUTPUT_VARIABLE box2d_source OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE fetched)
endif()
if(NOT EXISTS "${box2d_source}/include/box2d/box2d.h")
  message(FATAL_ERROR "Box2D's Debian source could not be had (scripts/debian-source box2d libbox2d-dev says why); "
                      "or point FLAPSTRIKE_BOX2D_SOURCE at an unpacked box2d source package")
endif()

# The engine reaches into how 2.4.1 keeps a body's placement (engine/physics/BodyPlacement.cpp).
file(STRINGS "${box2d_source}/CMakeLists.txt" box2d_project REGEX "^project\\(box2d VERSION ")
if(NOT box2d_project MATCHES "VERSION 2\\.4\\.1\\)")
  message(FATAL_ERROR "Box2D 2.4.1 is needed; ${box2d_source} holds ${box2d_project}")
endif()

file(GLOB_RECURSE box2d_sources CONFIGURE_DEPENDS "${box2d_source}/src/*.cpp")
# Its profiling timer is ours: one that reads no clock (engine/physics/StepTimer.cpp says why).
list(FILTER box2d_sources EXCLUDE REGEX "/b2_timer\\.cpp$")
list(APPEND box2d_sources "${PROJECT_SOURCE_DIR}/engine/physics/StepTimer.cpp")
add_library(flapstrike_box2d STATIC ${box2d_sources})
target_include_directories(flapstrike_box2d SYSTEM PUBLIC "${box2d_source}/include"
                           PRIVATE "${box2d_source}/src")
# Every file that includes Box2D's headers gets the same names, since their inline rotations call
# sinf and cosf too.
set(box2d_trig -include "${PROJECT_SOURCE_DIR}/engine/base/TrigNames.h")
# Someone else's code: optimised and without our warnings or sanitizers in every build (the
# rounding stays the same: -ffp-contract=off keeps each operation on its own).
set_target_properties(flapstrike_box2d PROPERTIES COMPILE_OPTIONS "-O2;-ffp-contract=off;-w;${box2d_trig}"
                      INTERFACE_COMPILE_OPTIONS "${box2d_trig}" CXX_STANDARD 17)

add_library(flapstrike_trig STATIC "${PROJECT_SOURCE_DIR}/engine/base/Trig.cpp")
target_include_directories(flapstrike_trig PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(flapstrike_box2d PUBLIC flapstrike_trig)
add_library(box2d::box2d ALIAS flapstrike_box2d)
