# Runs at install time (install(CODE) in CMakeLists.txt) and splits the executable's debug
# information off, as Debian's dh_strip does: the debug file, compressed, is named after the build
# id, where debuggers and symbolisers look for it.
#
#   BINARY      the executable in the build tree
#   OBJCOPY, READELF
#   ACTION      strip:  strip INSTALLED, the installed copy, of its debug information and of what
#                       only the build needs (the .comment and .note sections)
#               debug:  install the debug file under PREFIX/lib/debug/.build-id/ and the debug
#                       package's documentation as a link to lumenrake's

if(ACTION STREQUAL "strip")
  execute_process(COMMAND ${OBJCOPY} --strip-unneeded --remove-section=.comment --remove-section=.note
                          ${INSTALLED} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

execute_process(COMMAND ${READELF} --notes ${BINARY} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${BINARY} has no build id")
endif()
set(debug_dir $ENV{DESTDIR}${PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1})
set(debug_name ${CMAKE_MATCH_2}.debug)
file(MAKE_DIRECTORY ${debug_dir})
execute_process(COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections ${BINARY} ${debug_dir}/${debug_name}
                COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${debug_dir}/${debug_name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY $ENV{DESTDIR}${PREFIX}/share/doc)
file(CREATE_LINK lumenrake $ENV{DESTDIR}${PREFIX}/share/doc/lumenrake-dbgsym SYMBOLIC)
