# Settings shared by every target built from our own sources.
function(mervane_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# A static library for one subsystem folder: mervane_library(NAME SOURCES ... [LINKS ...])
function(mervane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  mervane_target_defaults(${name})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
endfunction()

# A GoogleTest program registered with CTest: mervane_test(NAME SOURCES ... LINKS ...)
function(mervane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  mervane_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MERVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MERVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)
endfunction()

# Compiles a text file of the source tree (a script the shell puts into the page, ...) into
# `target` as the function `std::string_view <namespace>::<name>()` that `HEADER` declares:
# mervane_embed_text(TARGET QUALIFIED_NAME FILE HEADER). The bytes come in through the
# assembler's .incbin, so the file stays a file that editors and linters read as it is.
function(mervane_embed_text target qualified_name file header)
  get_filename_component(file ${file} ABSOLUTE)
  if(NOT qualified_name MATCHES "^(.+)::([A-Za-z_][A-Za-z0-9_]*)$")
    message(FATAL_ERROR "mervane_embed_text: ${qualified_name} is not namespace::name")
  endif()
  set(namespace ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  string(MAKE_C_IDENTIFIER ${qualified_name} symbol)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/embedded_text.cpp.in ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
  set_source_files_properties(${generated} PROPERTIES OBJECT_DEPENDS ${file})
endfunction()
