# add_subdirectory for every direct child of DIR that has a CMakeLists.txt, in name order.
function(kv_add_children dir)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# A static library from every .cpp in the calling folder and in the FOLDERS below it, less the files named by
# EXCLUDE (sources that are a library of their own), each relative to the calling folder.
#   kv_library(NAME [LINK libs...] [EXCLUDE files...] [FOLDERS dirs...])
function(kv_library name)
  cmake_parse_arguments(KV "" "" "LINK;EXCLUDE;FOLDERS" ${ARGN})
  set(globs "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(d IN LISTS KV_FOLDERS)
    list(APPEND globs "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp")
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  foreach(x IN LISTS KV_EXCLUDE)
    list(REMOVE_ITEM srcs "${CMAKE_CURRENT_SOURCE_DIR}/${x}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${KV_LINK})
endfunction()

# One program.
#   kv_program(NAME SOURCES files... [LINK libs...])
function(kv_program name)
  cmake_parse_arguments(KV "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${KV_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PRIVATE ${KV_LINK})
endfunction()

# One test program per test_*.cpp in the calling folder (or in its sub-folder DIR, a module's folder), each
# registered with ctest under PREFIX.NAME. In DIR, test_X.cpp is named test_DIR_X (test_DIR.cpp stays test_DIR),
# so a test keeps its name when its module gets a folder; with KEEP_NAMES the file's own name stands (for tests
# whose names never carried the module's prefix).
#   kv_tests(PREFIX [DIR folder] [KEEP_NAMES] [LINK libs...] [EXCLUDE files...] [FILES files...])
# EXCLUDE leaves out test files that link other libraries (FILES then names them alone, with their LINK).
# Tests run with their working folder in the build tree; KV_SOURCE_DIR and KV_BINARY_DIR are defined so tests
# can find fixtures (beside the test file, KV_TEST_DIR) and built programs.
function(kv_tests prefix)
  cmake_parse_arguments(KV "KEEP_NAMES" "DIR" "LINK;EXCLUDE;FILES" ${ARGN})
  set(here "${CMAKE_CURRENT_SOURCE_DIR}")
  if(KV_DIR)
    set(here "${here}/${KV_DIR}")
  endif()
  if(KV_FILES)
    list(TRANSFORM KV_FILES PREPEND "${here}/" OUTPUT_VARIABLE tests)
  else()
    file(GLOB tests CONFIGURE_DEPENDS "${here}/test_*.cpp")
  endif()
  foreach(x IN LISTS KV_EXCLUDE)
    list(REMOVE_ITEM tests "${here}/${x}")
  endforeach()
  foreach(t IN LISTS tests)
    get_filename_component(stem "${t}" NAME_WE)
    if(KV_DIR AND NOT KV_KEEP_NAMES AND NOT stem STREQUAL "test_${KV_DIR}")
      string(REGEX REPLACE "^test_" "test_${KV_DIR}_" stem "${stem}")
    endif()
    set(target "${prefix}_${stem}")
    add_executable(${target} "${t}")
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
    target_compile_definitions(${target} PRIVATE
      KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KV_BINARY_DIR="${CMAKE_BINARY_DIR}"
      KV_TEST_DIR="${here}")
    target_link_libraries(${target} PRIVATE ${KV_LINK} kv_test_owner kv_fixtures GTest::gtest_main GTest::gmock
                          Threads::Threads)
    add_test(NAME "${prefix}.${stem}" COMMAND ${target})
    set_tests_properties("${prefix}.${stem}" PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

# One benchmark program per bench_*.cpp in the calling folder and in the FOLDERS below it.
#   kv_benches(PREFIX [LINK libs...] [FOLDERS dirs...])
function(kv_benches prefix)
  cmake_parse_arguments(KV "" "" "LINK;FOLDERS" ${ARGN})
  set(globs "${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp")
  foreach(d IN LISTS KV_FOLDERS)
    list(APPEND globs "${CMAKE_CURRENT_SOURCE_DIR}/${d}/bench_*.cpp")
  endforeach()
  file(GLOB benches CONFIGURE_DEPENDS ${globs})
  foreach(b IN LISTS benches)
    get_filename_component(stem "${b}" NAME_WE)
    add_executable("${prefix}_${stem}" "${b}")
    target_include_directories("${prefix}_${stem}" PRIVATE "${CMAKE_SOURCE_DIR}/src")
    target_compile_definitions("${prefix}_${stem}" PRIVATE KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      KV_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_link_libraries("${prefix}_${stem}" PRIVATE ${KV_LINK} kv_fixtures benchmark::benchmark Threads::Threads)
  endforeach()
endfunction()
