# Project-wide helpers: warnings, test framework, Wine test runner.

# Warnings on for our own code (not for GoogleTest built from source).
function(lookfar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough)
endfunction()

if(LOOKFAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Static runtime: the .exe files run with no mingw DLLs beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The release is compiled as the tested x86_64 build is (same build type,
  # same optimisation) and only linked without symbols and debug information;
  # most of it would come from the static runtime and would double the size
  # of each program.
  if(LOOKFAR_STRIP)
    add_link_options(-s)
  endif()
  # Windows 7 is the oldest system the sources are written for (_WIN32_WINNT
  # below), and the programs say so: an older one refuses to load them
  # rather than failing at a missing import, and a newer one does not treat
  # them as programs from before Vista (the i686 linker's default, 4.0, gets
  # the legacy window-frame metrics).
  add_link_options(-Wl,--major-subsystem-version,6,--minor-subsystem-version,1)
  # Not large-address-aware (the i686 linker's default, kept on purpose): the
  # release's memory budget (README) fits the 2 GB a 32-bit process has
  # without it, and addresses above 2 GB are never reached by any test, as
  # the i686 build cannot run here. check-release.sh refuses the flag.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest is built from source with the cross compiler. Debian's
  # googletest package puts the source in /usr/src/googletest; elsewhere, give
  # the folder that holds googletest/ and googlemock/ as
  # -DLOOKFAR_GTEST_SOURCE_DIR=... or in the environment variable of that name.
  # The search ignores the toolchain's find root: the source is a host path.
  find_path(LOOKFAR_GTEST_SOURCE_DIR NAMES googlemock/CMakeLists.txt
    HINTS ENV LOOKFAR_GTEST_SOURCE_DIR
    PATHS /usr/src/googletest /usr/local/src/googletest /opt/googletest
          ${PROJECT_SOURCE_DIR}/third_party/googletest
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "GoogleTest source tree (holding googletest/ and googlemock/) for the Windows builds")
  if(NOT EXISTS "${LOOKFAR_GTEST_SOURCE_DIR}/CMakeLists.txt"
     OR NOT EXISTS "${LOOKFAR_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt"
     OR NOT EXISTS "${LOOKFAR_GTEST_SOURCE_DIR}/googlemock/CMakeLists.txt")
    message(FATAL_ERROR
      "GoogleTest source not found (LOOKFAR_GTEST_SOURCE_DIR=${LOOKFAR_GTEST_SOURCE_DIR}). "
      "The Windows builds compile it with the cross compiler, so they need the source, "
      "not the installed library: run 'make setup' as root (Debian's googletest package "
      "puts it in /usr/src/googletest), or set LOOKFAR_GTEST_SOURCE_DIR to a folder that "
      "holds CMakeLists.txt, googletest/ and googlemock/.")
  endif()
  add_subdirectory(${LOOKFAR_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(LOOKFAR_GTEST GTest::gtest GTest::gmock)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gmock ALIAS gmock)
  endif()
else()
  find_package(GTest REQUIRED)
  set(LOOKFAR_GTEST GTest::gtest GTest::gmock)
endif()

# Windows tests run under wine64 through tests/wine-run.sh, which sets the quiet
# environment, the private prefix inside the build tree and the Xvfb display that
# the "wine" fixture started. The fixture boots the prefix, keeps one wineserver
# for the whole run and stops both at the end.
set(LOOKFAR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(LOOKFAR_WINE_RUN ${CMAKE_SOURCE_DIR}/tests/wine-run.sh)
set(LOOKFAR_WINE_STATE ${CMAKE_BINARY_DIR}/wine-state)

# lookfar_add_wine_test(NAME name COMMAND target-or-exe args... [LOCKS l1 l2]
#                       [TIMEOUT s])
# A target name in COMMAND is replaced by its .exe path.
function(lookfar_add_wine_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "COMMAND;LOCKS" ${ARGN})
  list(POP_FRONT A_COMMAND first)
  if(TARGET ${first})
    set(first $<TARGET_FILE:${first}>)
  endif()
  add_test(NAME ${A_NAME}
           COMMAND /bin/sh ${LOOKFAR_WINE_RUN} ${LOOKFAR_WINE_STATE} ${first} ${A_COMMAND})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${A_NAME} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${A_TIMEOUT})
  if(A_LOCKS)
    set_tests_properties(${A_NAME} PROPERTIES RESOURCE_LOCK "${A_LOCKS}")
  endif()
endfunction()

# A gtest program for Windows, run under Wine as one ctest test.
function(lookfar_add_wine_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LOCKS;ARGS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${LOOKFAR_GTEST})
  lookfar_warnings(${name})
  lookfar_add_wine_test(NAME ${name} COMMAND ${name} ${A_ARGS} LOCKS ${A_LOCKS} TIMEOUT ${A_TIMEOUT})
endfunction()

# A native gtest program.
function(lookfar_add_native_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ${LOOKFAR_GTEST} GTest::gtest_main)
  lookfar_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
endfunction()
