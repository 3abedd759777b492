# One static library per subsystem folder, made of every .cpp in it.
# Headers are included from the src root: #include "serial/SerialPort.h".
function(zr_subsystem_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources} ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# A GoogleTest binary registered with CTest, one CTest entry per test case.
# Usage: zr_gtest(name SOURCES a.cpp b.cpp LIBS serial Qt6::Core
#                  [PROPERTIES RUN_SERIAL TRUE ENVIRONMENT "A=1"])
function(zr_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/IsolatedStateHome.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
                       PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
endfunction()

# Fake search libraries: the answers and the call record come from the test
# (FakeLibrary.h loads one and reaches its state).
function(zr_fake_devfinder name outputDir)
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/tests/support/FakeDevFinder.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE devfinder_api)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${outputDir}
                        CXX_VISIBILITY_PRESET hidden AUTOMOC OFF ${ARGN})
endfunction()
