# tarnel_test_programs(PREFIX LIBRARIES lib... [DEFINITIONS def...] [TIMEOUT seconds])
# One test program per *_test.cpp file of the calling folder, named
# PREFIX_<file> and linked to the libraries and GoogleTest; its tests are
# registered as PREFIX.<suite>.<test>, so ctest can run them in parallel.
# Every program knows the source tree as TARNEL_SOURCE_DIR.
function(tarnel_test_programs prefix)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBRARIES;DEFINITIONS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE TARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ${ARG_DEFINITIONS})
    gtest_discover_tests(${target} TEST_PREFIX ${prefix}. DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endforeach()
endfunction()
