include(GoogleTest)

# add_gtest(NAME LABEL <unit|gui|integration|e2e> SOURCES ... [LIBS ...] [PROPERTIES ...]
#           [LAUNCHER command...])
# Builds one GoogleTest program and registers its tests with CTest under LABEL. Tests are
# discovered when CTest runs, so GUI test programs are never started while building. LAUNCHER runs
# the program (for example in namespaces of its own); GUI and e2e programs get an X server each.
function(add_gtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;PROPERTIES;LAUNCHER" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main
    Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    TEST_BUILD_DIR="${CMAKE_BINARY_DIR}" TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  set(launcher ${T_LAUNCHER})
  if(T_LABEL STREQUAL "gui" OR T_LABEL STREQUAL "e2e")
    list(PREPEND launcher "${CMAKE_SOURCE_DIR}/tools/with-display" --per-test)
  endif()
  # In a sanitizer build a report of any process the test starts fails the test.
  if(SANITIZE)
    list(PREPEND launcher "${CMAKE_SOURCE_DIR}/tools/sanitizer-watch")
  endif()
  # Outermost: the session bus off, and a hang's stacks before the time limit.
  list(PREPEND launcher "${CMAKE_SOURCE_DIR}/tools/test-launcher" ${T_TIMEOUT})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}" TEST_TIME_LIMIT ${T_TIMEOUT})
  # A whole program under test, its X server and the product it drives need more than one core
  # to keep the timing a user would see; CTest then runs fewer of them side by side. A program
  # that names its own PROCESSORS keeps them.
  if(T_LABEL STREQUAL "e2e" AND NOT "PROCESSORS" IN_LIST T_PROPERTIES)
    list(APPEND T_PROPERTIES PROCESSORS 2)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
endfunction()

# add_gtest_locales(NAME LABEL <label> LOCALES <locale>... [FILTER pattern] [TIMEOUT s] [PROPERTIES ...])
# (TIMEOUT, when given, is the program's own from add_gtest.)
# Registers the tests of NAME (made by add_gtest) once more under each locale (LC_ALL), each
# named with ".<locale>" after it, so a program shows it behaves alike whatever the user's locale.
# Locales beyond the built-in ones come from the set-up (tools/locales.txt).
function(add_gtest_locales name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT;FILTER" "LOCALES;PROPERTIES" ${ARGN})
  # The launcher the program's runs share watches for the program's own time limit.
  get_target_property(limit ${name} TEST_TIME_LIMIT)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${limit})
  elseif(NOT T_TIMEOUT EQUAL limit)
    message(FATAL_ERROR "add_gtest_locales(${name}): TIMEOUT ${T_TIMEOUT} differs from the program's ${limit}")
  endif()
  if(NOT T_FILTER)
    set(T_FILTER "*")
  endif()
  if(T_LABEL STREQUAL "e2e")
    list(APPEND T_PROPERTIES PROCESSORS 2)
  endif()
  foreach(locale IN LISTS T_LOCALES)
    gtest_discover_tests(${name}
      TEST_SUFFIX .${locale}
      TEST_FILTER "${T_FILTER}"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT_MODIFICATION "LC_ALL=set:${locale}" ${T_PROPERTIES})
  endforeach()
endfunction()
