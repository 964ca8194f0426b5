# A round recorded headless and replayed in a window, under a virtual display, ends in the same scene.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/data)
# Quick archers and very fast arrows keep the round short.
file(WRITE ${DIR}/data/remote-config.json
     "{\"SlowEnemySpawnRate\": 0.5, \"FastEnemySpawnRate\": 0.3, \"IncreaseEnemySpawnRateTime\": 2, \"EnemyShootForce\": 2500}")
execute_process(COMMAND ${PROGRAM} --headless --bot --bot-rounds 1 --frames 20000 --seed 5 --data-dir ${DIR}/data
                        --record ${DIR}/round.replay --dump-scene ${DIR}/recorded.json --log-level error
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "recording failed with status ${status}: ${err}")
endif()
execute_process(COMMAND ${XVFB_RUN} -a ${PROGRAM} --replay ${DIR}/round.replay --dump-scene ${DIR}/replayed.json
                        --log-level error
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the replay in a window failed with status ${status}: ${err}")
endif()
file(READ ${DIR}/recorded.json recorded)
file(READ ${DIR}/replayed.json replayed)
if(NOT recorded STREQUAL replayed)
  message(FATAL_ERROR "the replay in a window ended in another scene (compare ${DIR}/recorded.json and ${DIR}/replayed.json)")
endif()
file(REMOVE_RECURSE ${DIR})
