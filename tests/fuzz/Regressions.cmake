# lookfar_fuzz_regressions(TARGET): a test that replays every input of
# tests/fuzz/regressions through the fuzz target TARGET. Each fuzz target's
# folder includes this file and calls it once.
include_guard(GLOBAL)

function(lookfar_fuzz_regressions target)
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_test(NAME ${target}_regressions
           COMMAND /bin/sh ${here}/replay.sh $<TARGET_FILE:${target}> ${here}/regressions)
  set_tests_properties(${target}_regressions PROPERTIES TIMEOUT 300)
endfunction()
