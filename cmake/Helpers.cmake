# zr_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per folder; includes are written from the top of the tree
# ("platform/base/IniFile.h").
function(zr_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# zr_test(<name> SOURCES ... LIBS ... [GUI] [TIMEOUT s] [SCREENS WxH ...])
# A GoogleTest executable; every test case becomes one CTest test, run offscreen
# with the dummy audio driver. GUI tests get a QApplication from their main();
# the others use GoogleTest's own main. With SCREENS, every test case runs once
# per screen size, given to the program as --screen=WxH (its main() makes the screen).
function(zr_test name)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS;SCREENS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE ${A_LIBS} tests_gui_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  add_dependencies(${name} resources)
  # gtest_discover_tests cannot pass a list of variables as ENVIRONMENT (the
  # list is split into separate properties), so every test is started through
  # "cmake -E env" with the whole environment instead.
  # HOME points into the build tree, so what the programs write into the user's
  # folders (desktop files, Documents) stays out of the real home.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/test-home)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;HOME=${PROJECT_BINARY_DIR}/test-home;QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LANG=C.UTF-8;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(A_SCREENS)
    foreach(screen IN LISTS A_SCREENS)
      gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        EXTRA_ARGS --screen=${screen}
        TEST_SUFFIX .${screen}
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/bin
        PROPERTIES TIMEOUT ${A_TIMEOUT})
    endforeach()
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/bin
      PROPERTIES TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()

# zr_bench(<name> SOURCES ... LIBS ...)
function(zr_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# zr_folder_library(<name> [EXCLUDE files...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# For folders that several people fill at once: every .cpp and .h of the folder
# (not of its sub-folders) belongs to the library, but for the EXCLUDE'd ones
# (a window's display-free model, which is a library of its own beside it).
function(zr_folder_library name)
  cmake_parse_arguments(A "" "" "EXCLUDE;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${A_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    return()
  endif()
  zr_library(${name} SOURCES ${sources} PUBLIC_LIBS ${A_PUBLIC_LIBS} PRIVATE_LIBS ${A_PRIVATE_LIBS})
endfunction()

# zr_folder_tests(<name> LIBS ... [GUI])
# Every *Test.cpp of the folder in one test executable.
function(zr_folder_tests name)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  set(extra)
  if(A_GUI)
    set(extra GUI)
  endif()
  if(A_TIMEOUT)
    list(APPEND extra TIMEOUT ${A_TIMEOUT})
  endif()
  zr_test(${name} SOURCES ${sources} LIBS ${A_LIBS} ${extra})
endfunction()

# zr_unsanitized_copy(<library>)
# In a sanitizer build, <library>_plain: the same library built without the
# sanitizers, for programs that run under valgrind (which cannot run a
# sanitized program). It has its original's sources, options and include
# folders; its links to our other libraries go to their copies.
function(zr_unsanitized_copy lib)
  if(TARGET ${lib}_plain)
    return()
  endif()
  get_target_property(dir ${lib} SOURCE_DIR)
  get_target_property(sources ${lib} SOURCES)
  set(copied)
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    list(APPEND copied ${source})
  endforeach()
  add_library(${lib}_plain STATIC ${copied})
  # Options a folder gives one of its files (the colour conversion's -O3).
  foreach(source ${copied})
    get_source_file_property(options ${source} DIRECTORY ${dir} COMPILE_OPTIONS)
    if(options)
      set_source_files_properties(${source} TARGET_DIRECTORY ${lib}_plain PROPERTIES COMPILE_OPTIONS "${options}")
    endif()
  endforeach()
  get_target_property(options ${lib} COMPILE_OPTIONS)
  if(NOT options)
    set(options)
  endif()
  list(FILTER options EXCLUDE REGEX "sanitize")
  set_property(TARGET ${lib}_plain PROPERTY COMPILE_OPTIONS ${options})
  get_target_property(includes ${lib} INTERFACE_INCLUDE_DIRECTORIES)
  if(includes)
    target_include_directories(${lib}_plain PUBLIC ${includes})
  endif()
  get_target_property(automoc ${lib} AUTOMOC)
  set_target_properties(${lib}_plain PROPERTIES AUTOMOC ${automoc})
  get_target_property(links ${lib} LINK_LIBRARIES)
  if(NOT links)
    set(links)
  endif()
  set(mapped)
  foreach(link ${links})
    if(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        zr_unsanitized_copy(${link})
        set(link ${link}_plain)
      endif()
    endif()
    list(APPEND mapped ${link})
  endforeach()
  target_link_libraries(${lib}_plain PUBLIC ${mapped})
endfunction()

# zr_memcheck_test(<name> SOURCES ... LIBS ... [TIMEOUT s])
# A GoogleTest program whose test cases run under valgrind's memcheck, each
# as one CTest test that fails on any read or write outside a buffer: FFmpeg's
# assembly writes whole blocks past a buffer too small for its rules, which
# AddressSanitizer does not instrument. In a sanitizer build the program links
# unsanitized copies of our libraries (see zr_unsanitized_copy). Uninitialised
# values are not checked (the codecs' assembly gives false reports), nor leaks
# (the sanitizer build has its own check).
function(zr_memcheck_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set(libs)
  foreach(lib ${A_LIBS})
    if(ZR_SANITIZE AND TARGET ${lib})
      get_target_property(imported ${lib} IMPORTED)
      if(NOT imported)
        zr_unsanitized_copy(${lib})
        set(lib ${lib}_plain)
      endif()
    endif()
    list(APPEND libs ${lib})
  endforeach()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gmock)
  if(ZR_SANITIZE)
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(options ${name} ${property})
      if(options)
        list(FILTER options EXCLUDE REGEX "sanitize")
        set_property(TARGET ${name} PROPERTY ${property} ${options})
      endif()
    endforeach()
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  add_dependencies(${name} resources)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/test-home)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;HOME=${PROJECT_BINARY_DIR}/test-home;QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LANG=C.UTF-8;${VALGRIND_PROGRAM};--tool=memcheck;--error-exitcode=99;--suppressions=${PROJECT_SOURCE_DIR}/tests/valgrind.supp;--undef-value-errors=no;--leak-check=no;--trace-children=no")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX memcheck.
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/bin
    PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()
