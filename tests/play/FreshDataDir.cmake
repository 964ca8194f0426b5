# An empty data directory (a first launch) whose remote tuning sets the bird's invulnerability.
# cmake -DDIR=<dir> -DINVULNERABLE=true|false -P FreshDataDir.cmake
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
file(WRITE "${DIR}/remote-config.json" "{\"PlayerInvulnerable\": ${INVULNERABLE}}\n")
