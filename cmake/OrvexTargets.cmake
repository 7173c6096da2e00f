# Warning and sanitizer flags shared by every target of the project.
add_library(orvex_options INTERFACE)
target_compile_options(orvex_options INTERFACE -Wall -Wextra -Wpedantic)
if(ORVEX_WERROR)
  target_compile_options(orvex_options INTERFACE -Werror)
endif()
if(ORVEX_SANITIZE)
  target_compile_options(orvex_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
  target_link_options(orvex_options INTERFACE -fsanitize=address,undefined)
endif()

# orvex_library(NAME SOURCES... [DEPS ...]) makes the library for one src/ folder.
function(orvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC orvex_options ${ARG_DEPS})
endfunction()

# orvex_test(NAME SOURCES... DEPS ... [LABELS ...] [LOCK RESOURCE]) makes one GoogleTest
# executable and registers its tests with ctest, one entry per test case. Tests that name the same
# LOCK never run at the same time.
function(orvex_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvex_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" ${lock} DISCOVERY_TIMEOUT 60)
endfunction()
