# Checks the include graph: a file of a layer folder under common/ may include only files of
# its own layer and of the layers below it; the shared contracts in interfaces/ include only
# the platform's headers; a companion stand-in includes only interfaces/, the platform's
# headers, the companions' own files and the tables generated for it; the host program includes
# no library's inside, its core module (host/core) only the core's and the interface library's
# framework.
# Run with
#   cmake -DSOURCE_DIR=<repository> -P scripts/check_layers.cmake
# Every include against these rules, and every core file outside a layer folder, is listed;
# the script fails when there is any.
set(layers base catalogue description settings rules storage device modules context)
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(faults 0)
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}/common" "${SOURCE_DIR}/common/*")
foreach(file IN LISTS files)
  string(REGEX MATCH "^([^/]+)/[^/]+$" inLayer "${file}")
  list(FIND layers "${CMAKE_MATCH_1}" own)
  if(NOT inLayer OR own EQUAL -1)
    message("common/${file}: not inside a layer folder (${layers})")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/common/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"common/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"common/([^\"]*)\"" target "${line}")
    set(path "${CMAKE_MATCH_1}")
    string(REGEX MATCH "^([^/]+)/" targetLayer "${path}")
    list(FIND layers "${CMAKE_MATCH_1}" other)
    if(NOT targetLayer OR other EQUAL -1)
      message("common/${file}: includes common/${path}, which is not inside a layer folder")
      math(EXPR faults "${faults} + 1")
    elseif(other GREATER own)
      list(GET layers ${own} ownName)
      list(GET layers ${other} otherName)
      message("common/${file}: includes common/${path}: layer ${ownName} may not use ${otherName} above it")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

# Each folder's quoted includes must start with one of its allowed prefixes (an allowed file is
# named whole). A third argument names a subfolder checked on its own.
function(check_folder folder allowed)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
  if(ARGC GREATER 2)
    list(FILTER files EXCLUDE REGEX "^${folder}/${ARGV2}/")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([^\"]*)\"" target "${line}")
      set(path "${CMAKE_MATCH_1}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        string(FIND "${path}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        message("${file}: includes ${path}; ${folder}/ may include only ${allowed}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

check_folder(interfaces "win/")
check_folder(companions "interfaces/;win/;qorv/;companions/;resource_tables/")
# The host program uses the libraries through their entry points and the platform; only its
# core module (host/core) runs the core and the interface library's inside. The byte-order,
# drive-path and spooler-call helpers of the core's base are inline headers, which define
# nothing of the core; so are the generated control names, which a script may name controls by.
check_folder(host "host/;interfaces/;win/;qorv/;common/base/byte_order.h;common/base/wide_path.h;common/base/printer_data.h;common/catalogue/ctl_ids.h" core)
check_folder(host/core "host/;interfaces/;win/;qorv/;common/;ui64/framework/")

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layer order ${layers} and the folders' rules")
endif()
