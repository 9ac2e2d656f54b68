# Resource scripts: compiling .rc files to .res data and carrying that data inside a library.
include_guard(GLOBAL)

find_program(QXV_WINDRES x86_64-w64-mingw32-windres REQUIRED)

# qxv_compile_resources(OUT_VAR rcfile [INCLUDES dir...] [DEPENDS file...])
# Compiles rcfile (relative to the current source folder) into a .res file in the current
# build folder and sets OUT_VAR to its path. The style constants of platform/user are always
# on the include path.
function(qxv_compile_resources out rc)
  cmake_parse_arguments(A "" "" "INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(name ${rc} NAME_WE)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${name}.res)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/${rc})
  get_filename_component(srcdir ${src} DIRECTORY)
  set(incs --include-dir=${srcdir} --include-dir=${CMAKE_SOURCE_DIR}/platform/user/include)
  foreach(i IN LISTS A_INCLUDES)
    list(APPEND incs --include-dir=${i})
  endforeach()
  file(GLOB_RECURSE deps ${srcdir}/*.bmp ${srcdir}/*.ico ${srcdir}/*.cur ${srcdir}/*.h ${srcdir}/*.rc)
  add_custom_command(
    OUTPUT ${res}
    COMMAND ${QXV_WINDRES} --preprocessor=cpp --preprocessor-arg=-DRC_INVOKED ${incs} -O res ${src} ${res}
    DEPENDS ${src} ${deps} ${A_DEPENDS} ${CMAKE_SOURCE_DIR}/platform/user/include/qxvres.h
    WORKING_DIRECTORY ${srcdir}
    COMMENT "Compiling resources ${rc}"
    VERBATIM)
  set(${out} ${res} PARENT_SCOPE)
endfunction()

# qxv_embed_resources(OUT_VAR resfile)
# Writes a C++ source that exports the bytes of resfile as "QxvResourceData" and their count
# as "QxvResourceSize", the two symbols the resource functions read from a module.
function(qxv_embed_resources out res)
  get_filename_component(name ${res} NAME_WE)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${name}_res.cpp)
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DIN=${res} -DOUT=${cpp} -P ${CMAKE_SOURCE_DIR}/cmake/QxvEmbed.cmake
    DEPENDS ${res} ${CMAKE_SOURCE_DIR}/cmake/QxvEmbed.cmake
    COMMENT "Embedding ${name}.res"
    VERBATIM)
  set(${out} ${cpp} PARENT_SCOPE)
endfunction()

# qxv_generate_pictures(OUT_VAR table)
# Draws the pictures of table (relative to the current source folder; rows as picturegen reads
# them) into the current build folder and sets OUT_VAR to the resource script that names them,
# for an #include from the library's own script (its folder goes on the INCLUDES of
# qxv_compile_resources, the script on its DEPENDS).
function(qxv_generate_pictures out table)
  get_filename_component(name ${table} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  add_custom_command(
    OUTPUT ${rc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND picturegen ${CMAKE_CURRENT_SOURCE_DIR}/${table} ${dir} ${rc}
    DEPENDS picturegen ${CMAKE_CURRENT_SOURCE_DIR}/${table}
    COMMENT "Drawing the pictures of ${table}"
    VERBATIM)
  set(${out} ${rc} PARENT_SCOPE)
endfunction()
