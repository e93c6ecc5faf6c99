# One way to add every library, program and test of the console, with the same include root
# (the source folder: includes read "core/Commands.h") and the same warnings.

function(sarvelon_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# sarvelon_add_library(<name> SOURCES ... [LIBS ...] [PRIVATE_LIBS ...] [NO_MOC])
function(sarvelon_add_library name)
  cmake_parse_arguments(L "NO_MOC" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  if(L_NO_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  sarvelon_warnings(${name})
endfunction()

# sarvelon_add_program(<name> SOURCES ... [LIBS ...] [NO_MOC])
function(sarvelon_add_program name)
  cmake_parse_arguments(P "NO_MOC" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(P_NO_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  sarvelon_warnings(${name})
endfunction()

# sarvelon_add_test(tst_<folder>_<thing> SOURCES ... LIBS ...): one Qt Test program, run
# offscreen by CTest.
function(sarvelon_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT name MATCHES "^tst_[a-z]+_[a-z0-9_]+$")
    message(FATAL_ERROR "test ${name}: tests are named tst_<folder>_<thing>")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  sarvelon_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
