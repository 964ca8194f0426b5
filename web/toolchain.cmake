# The compiler's own toolchain file for the libraries scripts/web-deps builds, made cheaper for their
# configure checks, which are most of the time those builds take: each check is a small project of
# its own that reads this file again, and the compiler's file would ask the compiler for its version
# twice every time. scripts/web-deps asks once and passes the answers.
if(FLAPSTRIKE_CLANG_VERSION AND FLAPSTRIKE_EMSCRIPTEN_VERSION)
  set(CMAKE_C_COMPILER_VERSION "${FLAPSTRIKE_CLANG_VERSION}")
  set(CMAKE_CXX_COMPILER_VERSION "${FLAPSTRIKE_CLANG_VERSION}")
  set(EMSCRIPTEN_VERSION "${FLAPSTRIKE_EMSCRIPTEN_VERSION}")
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FLAPSTRIKE_CLANG_VERSION FLAPSTRIKE_EMSCRIPTEN_VERSION)
endif()
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
