# korvo_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI] [TIMEOUT <s>])
# One executable per test folder; runs headless (offscreen) with a fixed locale.
function(korvo_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE korvo_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE korvo_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;QTEST_FUNCTION_TIMEOUT=120000;KORVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};KORVO_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# korvo_add_locale_run(<test> <locale> [ARGS <args...>]): the test program of korvo_add_test
# once more under a named locale (Qt's and the C library's, as on a user's machine), as the
# test <test>_<language>. The test mains refuse to run when that locale is not installed.
function(korvo_add_locale_run name locale)
  cmake_parse_arguments(L "" "" "ARGS" ${ARGN})
  string(REGEX REPLACE "[.].*$" "" tag "${locale}")
  add_test(NAME ${name}_${tag} COMMAND ${name} ${L_ARGS})
  get_test_property(${name} TIMEOUT timeout)
  get_test_property(${name} ENVIRONMENT environment)
  string(REPLACE "LC_ALL=C.UTF-8" "LC_ALL=${locale}" environment "${environment}")
  set_tests_properties(${name}_${tag} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${environment}")
endfunction()
