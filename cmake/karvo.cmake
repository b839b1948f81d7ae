# Tests run side by side (ctest -j), so each test process gets two OpenMP
# threads unless it sets its own count: every test taking every core would
# put hundreds of spinning threads on the machine.  Tests of thread-count
# independence set their counts explicitly.
set(KARVO_TEST_PROPERTIES ENVIRONMENT OMP_NUM_THREADS=2)

# karvo_library(name dir deps...): static library of every .cpp in dir.
function(karvo_library name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# karvo_tests(name deps...): one GoogleTest executable of every .cpp in tests/.
function(karvo_tests name)
  if(NOT KARVO_TESTS)
    return()
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KARVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    KARVO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${KARVO_TEST_PROPERTIES})
endfunction()

# karvo_program(name dir-relative sources... LIBS libs...)
function(karvo_program name)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()
