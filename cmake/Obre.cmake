# obre_library(<name> SOURCES ... [LIBS ...])
#   One static library per area: obre_<area> for logic, obre_<area>_ui for its widgets.
function(obre_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  obre_pch_consumer(${name} lib)
endfunction()

# obre_test(<name> SOURCES ... [LIBS ...] [RUN_SERIAL])
#   One test executable per area. Each source holds QtTest classes registered with
#   OBRE_TEST(Class); tests/support's main runs the classes named on its command line inside
#   a throwaway home. Every class is its own ctest entry ("<name>.<Class>"), so a failure
#   names the class and ctest spreads the classes over the cores.
function(obre_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE obre_test_support ${ARG_LIBS})
  # The code under test keeps the build's optimisation; the test classes themselves (thin code
  # around it, in large unity batches) build at -O1, about a quarter less compile time.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  obre_pch_consumer(${name} test)
  set(classes)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} lines REGEX "^OBRE_TEST\\([A-Za-z0-9_]+\\)")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^OBRE_TEST\\(([A-Za-z0-9_]+)\\).*" "\\1" class "${line}")
      list(APPEND classes ${class})
    endforeach()
  endforeach()
  if(NOT classes)
    message(FATAL_ERROR "${name}: no OBRE_TEST(...) class in its sources")
  endif()
  set(env QT_QPA_PLATFORM=offscreen OBRE_SOURCE_DIR=${PROJECT_SOURCE_DIR} OBRE_BINARY_DIR=${PROJECT_BINARY_DIR}
    ${OBRE_SANITIZER_ENV})
  foreach(class IN LISTS classes)
    add_test(NAME ${name}.${class} COMMAND ${name} ${class})
    set_tests_properties(${name}.${class} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
    if(ARG_RUN_SERIAL)
      set_tests_properties(${name}.${class} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if("${name}.${class}" IN_LIST OBRE_LONG_TEST_CLASSES)
      set_tests_properties(${name}.${class} PROPERTIES COST 1000)
    endif()
  endforeach()
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, so a
# new area needs no edit here. Targets may refer to each other in any order.
function(obre_add_subdirectories)
  file(GLOB lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list IN LISTS lists)
    get_filename_component(child ${list} DIRECTORY)
    add_subdirectory(${child})
  endforeach()
endfunction()

# obre_bench(<name> SOURCES ... [LIBS ...])
#   A Google Benchmark program, built with the tree into build/bench/ and run by `make bench`
#   (never by ctest). Sources provide their own main when they need an application object;
#   otherwise benchmark_main supplies one.
function(obre_bench name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  obre_pch_consumer(${name} lib)
endfunction()
