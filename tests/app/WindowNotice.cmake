# The program in a window with content it cannot use: it must stop with status 1 and say why on
# stderr (the window shows the same words until the notice frames run out).
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/content ${DIR}/data)
# Status 5 is the virtual display's wrapper failing to remove its own temporary folder after the
# program ended; the program's status is lost then, so that run says nothing and is made again.
foreach(attempt 1 2 3)
  execute_process(COMMAND ${XVFB_RUN} -a ${PROGRAM} --assets ${DIR}/content --data-dir ${DIR}/data --frames 5
                  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT status EQUAL 5)
    break()
  endif()
endforeach()
if(NOT status EQUAL 1)
  message(FATAL_ERROR "expected exit status 1, got ${status}: ${err}")
endif()
if(NOT err MATCHES "has no usable scene list")
  message(FATAL_ERROR "the reason is missing from stderr: ${err}")
endif()
