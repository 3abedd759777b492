# A radio in memory behind the byte channel, and the simulated radio's boot
# loader behind it in the caller's own process: for the tests and the
# fuzzers, which include this file each.
set(support ${PROJECT_SOURCE_DIR}/tests/support)
add_library(scripted_radio STATIC ${support}/ScriptedRadio.cpp)
target_include_directories(scripted_radio PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(scripted_radio PUBLIC serial)
if(TARGET zr5310_sim_core)
  add_library(in_process_radio STATIC ${support}/InProcessRadio.cpp)
  target_link_libraries(in_process_radio PUBLIC scripted_radio zr5310_sim_core Qt6::Core)
endif()
