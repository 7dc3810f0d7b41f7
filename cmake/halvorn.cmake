# Helpers shared by the subsystem folders.

# A library of ours: C++20 with warnings as errors, includes rooted at src/.
function(halvorn_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE halvorn_warnings)
endfunction()

# The stub's own libraries never throw or catch: failures are results, damage and programming
# errors end through their own paths, and an exception from the runtime would end the program
# anyway. Without exception tables the linker can drop the functions the stub never calls. The
# 64-bit build keeps its unwind tables: Windows walks them to deliver a crash to the crash handler
# (the 32-bit system finds its handlers through the stack instead). Nothing asks a type at run
# time either, so no type information is emitted.
function(halvorn_no_exceptions name)
  if(HALVORN_WINDOWS)
    target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
    if(HALVORN_ARCH STREQUAL "x86")
      target_compile_options(${name} PRIVATE -fno-asynchronous-unwind-tables)
    endif()
  endif()
endfunction()

# GoogleTest from Debian's source package, built the same way for all three builds.
macro(halvorn_use_googletest)
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    if(EXISTS /usr/src/googletest/CMakeLists.txt)
      add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    else()
      message(FATAL_ERROR "GoogleTest sources missing: run scripts/bootstrap")
    endif()
  endif()
endmacro()

# Tests that run a Windows program need the Wine session (prefix, wineserver, Xvfb); the fixture
# starts it once before the first such test and stops it after the last.
function(halvorn_wine_fixture)
  if(HALVORN_RUN_WINDOWS_TESTS AND NOT TEST wine_session_start)
    add_test(NAME wine_session_start COMMAND ${HALVORN_WINE_RUN} --start)
    add_test(NAME wine_session_stop COMMAND ${HALVORN_WINE_RUN} --stop)
    set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
    set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)
  endif()
endfunction()

# Marks tests as needing the Wine session.
function(halvorn_needs_wine)
  if(HALVORN_RUN_WINDOWS_TESTS)
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()

# A subsystem folder of the engine: its *_rules.cpp files hold pure decisions and form a portable
# library NAME_rules (built everywhere, unit-tested natively, linked against RULES_DEPENDS); the
# other files form the Windows library NAME, which depends on the rules and on DEPENDS.
function(halvorn_subsystem name)
  cmake_parse_arguments(ARG "" "" "RULES_DEPENDS;DEPENDS" ${ARGN})
  file(GLOB rule_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_rules.cpp)
  if(rule_sources)
    halvorn_library(${name}_rules SOURCES ${rule_sources} DEPENDS ${ARG_RULES_DEPENDS})
    halvorn_no_exceptions(${name}_rules)
  else()
    add_library(${name}_rules INTERFACE)
  endif()
  if(HALVORN_WINDOWS)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(rule_sources)
      list(REMOVE_ITEM sources ${rule_sources})
    endif()
    halvorn_library(${name} SOURCES ${sources} DEPENDS ${name}_rules ${ARG_DEPENDS})
    halvorn_no_exceptions(${name})
  endif()
endfunction()
