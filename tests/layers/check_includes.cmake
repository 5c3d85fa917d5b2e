# Fails when a source of the driver includes an operating-system header or a stand-in's set-up header:
# the driver reaches the system only through its platform.
#   cmake -DSOURCE_DIR=<repository> -P check_includes.cmake
set(forbidden
  "unistd\\.h" "fcntl\\.h" "sys/[a-z_]+\\.h" "dirent\\.h" "dlfcn\\.h" "pthread\\.h" "filesystem"
  "win32_stand_in\\.h" "win32_windows_stand_in\\.h")
list(JOIN forbidden "|" pattern)
file(GLOB_RECURSE sources ${SOURCE_DIR}/model/* ${SOURCE_DIR}/raster/* ${SOURCE_DIR}/ui/*)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${pattern})[>\"]")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(APPEND found "  ${name}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "The driver includes headers beyond its platform:\n${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} driver sources include platform headers only")
