# Fails when a folder includes from a layer above it:
#   app -> app/account, map, rental, member -> app/core -> platform
# Screens of different subsystems may include each other; nothing but app/
# itself includes app/'s own files (the start-up screen, the tab shell).
set(screens "app/account|map|rental|member")
set(rules
  "platform|(app|map|rental|member)/"
  "app/core|(app/account|map|rental|member)/|app/[A-Za-z]+\\.h"
  "app/account|app/[A-Za-z]+\\.h"
  "map|app/[A-Za-z]+\\.h"
  "rental|app/[A-Za-z]+\\.h"
  "member|app/[A-Za-z]+\\.h")
set(failures "")
foreach(rule IN LISTS rules)
  string(FIND "${rule}" "|" bar)
  string(SUBSTRING "${rule}" 0 ${bar} folder)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${rule}" ${from} -1 forbidden)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" inc "${line}")
      if(inc MATCHES "^(${forbidden})")
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
        string(APPEND failures "  ${rel} includes ${inc}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes that point up a layer:\n${failures}")
endif()
