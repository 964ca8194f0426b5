# One ctest entry per test suite of a GoogleTest program, for programs whose suites share costly
# set-up (a real scene loaded once per process): each suite runs in a process of its own, its
# tests one after the other. The suites are listed from the built program after every build, the
# way per-test discovery does it. A failing entry's output shows every test of the suite with its
# log lines, and gtest's closing list names the tests that failed.
#
#   flapstrike_suite_tests(TARGET [LABELS label...] [TIMEOUT seconds])
set(FLAPSTRIKE_SUITE_LISTER ${CMAKE_CURRENT_LIST_DIR}/ListSuites.cmake)

function(flapstrike_suite_tests target)
  cmake_parse_arguments(arg "" "TIMEOUT" "LABELS" ${ARGN})
  set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  string(REPLACE ";" "," labels "${arg_LABELS}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${listed} -DPREFIX=${target}
            -DLABELS=${labels} -DTIMEOUT=${arg_TIMEOUT} -DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
            -P ${FLAPSTRIKE_SUITE_LISTER}
    BYPRODUCTS ${listed}
    COMMENT "Listing the test suites of ${target}"
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${listed}\")\n  include(\"${listed}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
