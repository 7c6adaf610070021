# lookfar_fuzz_target(NAME SOURCES ... LIBS ... DICT file SMOKE ...): a
# libFuzzer target and its two tests, for the clang sanitizer build.
# - NAME_smoke: a short run from the seeds folder beside the target (new inputs
#   go to a scratch corpus in the build tree, never into the sources), with the
#   libFuzzer options given after SMOKE;
# - NAME_regressions: every input of tests/fuzz/regressions, once each.
include_guard(GLOBAL)

function(lookfar_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DICT" "SOURCES;LIBS;SMOKE")
  set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  lookfar_warnings(${name})

  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  file(MAKE_DIRECTORY ${scratch})
  add_test(NAME ${name}_smoke
           COMMAND ${name} ${arg_SMOKE} -dict=${arg_DICT} ${scratch} ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
  set_tests_properties(${name}_smoke PROPERTIES TIMEOUT 120)

  add_test(NAME ${name}_regressions
           COMMAND /bin/sh ${here}/replay.sh $<TARGET_FILE:${name}> ${here}/regressions)
  set_tests_properties(${name}_regressions PROPERTIES TIMEOUT 300)
endfunction()
