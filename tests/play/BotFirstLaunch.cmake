# A first launch played by the bot for six rounds: every dialog a new player meets comes up on an
# empty data folder (consent, tutorial, and with the game's own tuning a good round soon enough
# for the review prompt) and the run ends with all six rounds played to their end.
#   cmake -DPROGRAM=<flapstrike> -DDIR=<scratch> -P BotFirstLaunch.cmake
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/data")
execute_process(
  COMMAND ${PROGRAM} --headless --bot --bot-rounds 6 --seed 11 --data-dir ${DIR}/data --bot-report ${DIR}/rounds.jsonl
    --log-level warning
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run ended with status ${status}: ${err}")
endif()
file(STRINGS "${DIR}/rounds.jsonl" rounds REGEX "\"death\": \"(arrow|ground|archer)\"")
list(LENGTH rounds played)
if(NOT played EQUAL 6)
  message(FATAL_ERROR "${played} of 6 rounds were played to their end")
endif()
message(STATUS "six rounds played from a first launch")
