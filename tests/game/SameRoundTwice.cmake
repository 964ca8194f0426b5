# Plays one scripted round twice from a fresh data folder with the same seed and input, and fails
# unless both runs end in the same scene. Arguments: PROGRAM, INPUT, WORK, FRAMES.
foreach(run first second)
  set(dir ${WORK}/${run})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  # The bird survives every arrow, so the archers keep rising and shooting for the whole run.
  file(WRITE ${dir}/remote-config.json "{\"PlayerInvulnerable\": true}\n")
  execute_process(
    COMMAND ${PROGRAM} --headless --frames ${FRAMES} --seed 7 --log-level warning --data-dir ${dir}
            --input ${INPUT} --dump-scene ${WORK}/${run}.json
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The ${run} run failed (${rc})")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.json ${WORK}/second.json RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "Two runs with the same seed and input ended in different scenes: ${WORK}/first.json, ${WORK}/second.json")
endif()
