# Build helpers shared by every module.

# Adds every folder under ROOT (ROOT itself excluded) that holds a CMakeLists.txt, sorted by path.
function(qxv_add_tree root)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${root})
    return()
  endif()
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${d} ${CMAKE_BINARY_DIR}/${d})
  endforeach()
endfunction()

# Reads the names an exports file lists (one name a line, '#' comments allowed).
function(_qxv_read_exports exports_file out)
  # A changed list re-runs the configuration, which writes the version script again.
  get_filename_component(exports_file ${exports_file} ABSOLUTE)
  get_property(seen DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY CMAKE_CONFIGURE_DEPENDS)
  if(NOT exports_file IN_LIST seen)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exports_file})
  endif()
  file(STRINGS ${exports_file} raw)
  set(names "")
  foreach(line IN LISTS raw)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      list(APPEND names ${line})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Writes a linker version script that exports exactly the symbols collected in the target's
# QXV_EXPORT_NAMES property and nothing else. The script is written at generate time, so parts
# configured in later folders (qxv_deliverable_part) add their names too.
function(_qxv_version_script target exports_file)
  _qxv_read_exports(${exports_file} names)
  set_property(TARGET ${target} PROPERTY QXV_EXPORT_NAMES ${names})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.version)
  set(all "$<TARGET_PROPERTY:${target},QXV_EXPORT_NAMES>")
  file(GENERATE OUTPUT ${script}
    CONTENT "{\n  global:\n    $<JOIN:${all},;\n    >;\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports_file} ${script})
endfunction()

# qxv_deliverable_part(TARGET LIBRARY EXPORTS file)
# Adds a static library built in its own folder to a run-time-bound library: the whole archive
# is linked in (its exported functions are not referenced from the library's own sources) and
# the names its exports file lists are exported as well.
function(qxv_deliverable_part)
  cmake_parse_arguments(A "" "TARGET;LIBRARY;EXPORTS" "" ${ARGN})
  target_link_libraries(${A_TARGET} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${A_LIBRARY}>")
  if(A_EXPORTS)
    _qxv_read_exports(${CMAKE_CURRENT_SOURCE_DIR}/${A_EXPORTS} names)
    set_property(TARGET ${A_TARGET} APPEND PROPERTY QXV_EXPORT_NAMES ${names})
    set_property(TARGET ${A_TARGET} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_EXPORTS})
  endif()
endfunction()

# qxv_loadable(NAME EXPORTS file SOURCES ... [LIBS ...])
# A library that others bind at run time by file name: NAME.so in the common output folder,
# exporting only what EXPORTS lists. Used for the deliverables, the companions and test libraries.
function(qxv_loadable name)
  cmake_parse_arguments(A "" "EXPORTS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT A_EXPORTS)
    message(FATAL_ERROR "qxv_loadable(${name}): EXPORTS file is required")
  endif()
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  if(A_INCLUDES)
    target_include_directories(${name} PRIVATE ${A_INCLUDES})
  endif()
  _qxv_version_script(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${A_EXPORTS})
endfunction()

# The deliverables of the system (fifteen, named by their own file names).
set(QXV_DELIVERABLES QXVUIPRC QXVPSUIP QXVPSRND QXVDDPRC QXVFLTAB QXVFLKUG QXVFLLAY QXVFLFMC
    QXVFLFMP QXVFLCOL QXVFLBLK QXVFLBLN QXVFLPAT QXVFLCLN QXVFLAPT CACHE INTERNAL "")

# qxv_deliverable(NAME EXPORTS file SOURCES ... [LIBS ...])
function(qxv_deliverable name)
  list(FIND QXV_DELIVERABLES ${name} idx)
  if(idx EQUAL -1)
    message(FATAL_ERROR "qxv_deliverable: ${name} is not one of the system's deliverables")
  endif()
  qxv_loadable(${name} ${ARGN})
endfunction()

# qxv_companion(NAME EXPORTS file SOURCES ... [LIBS ...]): a stand-in family library.
function(qxv_companion name)
  qxv_loadable(${name} ${ARGN})
endfunction()

# qxv_platform_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A family of the Win32-shaped layer: a shared library linked normally (it plays the operating
# system, one instance per process), with its public headers in include/.
function(qxv_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  # A family's calls to its own functions are bound when it is linked, not looked up by the
  # loader at start (no program replaces a function of the platform by one of its own).
  # Once loaded a family stays for the life of the process (-z nodelete), as the system's own
  # libraries do: a family that only a driver library needs (the internet family of QXVUIPRC)
  # is not mapped, relocated and unmapped again with every load and free of that library.
  target_link_options(${name} PRIVATE "-Wl,--no-undefined" "-Wl,-Bsymbolic-functions" "-Wl,-z,nodelete")
  if(A_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS})
  endif()
  if(A_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
  endif()
endfunction()

# qxv_late_soname(out module name): the soname of the library `name` that pkg-config's `module`
# links, into the cache variable `out`, for a library bound at run time by file name
# (qxvlatebind.h) rather than linked.
function(qxv_late_soname out module name)
  pkg_get_variable(dir ${module} libdir)
  find_library(QXV_LATE_${name}_PATH NAMES ${name} HINTS ${dir} REQUIRED)
  execute_process(COMMAND ${CMAKE_READELF} -d ${QXV_LATE_${name}_PATH} OUTPUT_VARIABLE dynamic)
  if(NOT dynamic MATCHES "Library soname: \\[([^]]+)\\]")
    message(FATAL_ERROR "no soname in ${QXV_LATE_${name}_PATH}")
  endif()
  set(${out} ${CMAKE_MATCH_1} CACHE INTERNAL "soname of ${name}, bound at run time")
endfunction()

# Test time limits: QXV_TIMEOUT_<seconds> is the limit for a test that takes that long at most
# in a normal build. The sanitized build runs many times slower (ten to twenty times for the
# tool-driving peers), so its limits are three times as long.
if(QXV_SANITIZE)
  set(QXV_TIMEOUT_SCALE 3)
else()
  set(QXV_TIMEOUT_SCALE 1)
endif()
foreach(seconds 120 300 600 900)
  math(EXPR QXV_TIMEOUT_${seconds} "${seconds} * ${QXV_TIMEOUT_SCALE}")
endforeach()

# qxv_job_suite(TEST...): suites that print whole jobs through the driver's tools, hundreds of
# driver processes each. Under the sanitizers their allocation stacks are unwound by frame
# pointers (the project is built with them): leaks are still found and reported from the
# allocating frame, and the library-named suppressions still match, while a full unwind at
# every allocation makes each job more than ten times slower.
function(qxv_job_suite)
  if(QXV_SANITIZE)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION
                 "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=1")
  endif()
endfunction()

# qxv_test(NAME SOURCES ... [LIBS ...] [DEPENDS targets...] [LABELS ...])
# A GoogleTest program in the common output folder, run by ctest as one test. DEPENDS names
# run-time-bound libraries the program loads by file name, so they are built before it runs.
function(qxv_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qxv_testtool GTest::gtest GTest::gtest_main GTest::gmock)
  if(QXV_SANITIZE)
    # Tests compare fields of byte-exact (packed) records through GoogleTest's reference
    # parameters, which the alignment check reports although nothing is read misaligned. The
    # check stays on in every library, deliverable and tool, where the driver's reads happen.
    target_compile_options(${name} PRIVATE -fno-sanitize=alignment)
  endif()
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${QXV_BIN_DIR})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT ${QXV_TIMEOUT_300})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QXV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QXV_BIN_DIR=${QXV_BIN_DIR};QXV_ROOT=${CMAKE_BINARY_DIR}/testroot/${name}")
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# qxv_std_regex_sources([SANITIZED] SOURCE...)
# GCC 12 with the sanitizers wrongly reports <regex>'s own automaton states as maybe
# uninitialised (a false positive in the system header): the sources named here, which use
# std::regex, build without that one warning, in the sanitizer build only. SANITIZED marks
# sources that a target of their folder builds with AddressSanitizer in every build.
function(qxv_std_regex_sources)
  cmake_parse_arguments(A "SANITIZED" "" "" ${ARGN})
  if((QXV_SANITIZE OR A_SANITIZED) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_property(SOURCE ${A_UNPARSED_ARGUMENTS} APPEND PROPERTY COMPILE_OPTIONS -Wno-maybe-uninitialized)
  endif()
endfunction()

# qxv_system_libraries_first(SONAME...)
# The dynamic loader looks every symbol a library binds up in the process's libraries in the
# order of the executable's needed list, breadth first, and stops at the first that defines it.
# Our platform libraries come first there, so the C++ runtime's and SQLite's bindings to
# themselves (SQLite binds all its own functions at load) tried each of them in turn before
# reaching the library that holds the symbol. Every executable names the C++ runtime, the C
# library and the system libraries given here first: the libraries are the same, only the
# order of the search changes. The C++ runtime keeps the driver's own order (libstdc++, libm,
# libgcc_s, libc), so no symbol that two of them define changes its binding. The platform
# defines no symbol of these libraries, so none of its bindings changes either.
function(qxv_system_libraries_first)
  set(libs -lstdc++ -l:libm.so.6 -lgcc_s -l:libc.so.6)
  foreach(soname IN LISTS ARGN)
    list(APPEND libs -l:${soname})
  endforeach()
  set(exe "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  add_link_options("$<${exe}:-Wl,--push-state,--no-as-needed>")
  foreach(lib IN LISTS libs)
    add_link_options("$<${exe}:${lib}>")
  endforeach()
  add_link_options("$<${exe}:-Wl,--pop-state>")
endfunction()

# Relative relocations (addresses inside a library itself: tables of pointers, vtables) are
# written in the packed form the C library's loader reads since 2.36: a few kilobytes instead of
# 24 bytes each, so a process start reads and pages in far less of every library and program.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QXV_HAVE_PACKED_RELOCATIONS)
if(QXV_HAVE_PACKED_RELOCATIONS)
  add_link_options("-Wl,-z,pack-relative-relocs")
endif()
