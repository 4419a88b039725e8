# Checks the include graph: a file of a layer folder under common/ may include only files of
# its own layer and of the layers below it; inside common/storage, a unit only units before it
# in the storage layers; the shared contracts in interfaces/ include only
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

# Inside common/storage the files are layered too, by unit (a header with its source, or a source
# of its own): a unit may include only units listed before it, layer by layer from the bottom.
# Every unit of the folder must be listed.
set(storage_layers
  # INI images and values, printer data, the font lists, which keys may be stored
  "store_helpers ini_key_index store_ini ini_file font_lists help_region storable_keys file_services module_data"
  # the printer, its folders and the paths and sections built on them
  "printer_info paths store_printer environment section_names locale_defaults model_ini_values user_restrictions"
  # the stored values of a printer and what an administrator locks
  "persistence admin_lock_data user_code"
  # settings files read and written as they stand, and the versions they convert between
  "devmode_versions settings_file"
  # resource strings and the user lists of the settings INI
  "size_controls resource_strings user_lists"
  # paper data and what the device offers
  "paper_queries paper_geometry device_caps value_effect"
  # the device mode
  "devmode_validation devmode_public unit_settings devmode_default"
  # settings exchanged whole with a file, the files' rules and the favourites built on them
  "settings_exchange settings_rules admin_default_section presets")
set(storage_order "")
foreach(layer IN LISTS storage_layers)
  string(REPLACE " " ";" units "${layer}")
  list(APPEND storage_order ${units})
endforeach()
file(GLOB storage_files RELATIVE "${SOURCE_DIR}/common/storage" "${SOURCE_DIR}/common/storage/*")
foreach(file IN LISTS storage_files)
  get_filename_component(unit "${file}" NAME_WE)
  list(FIND storage_order "${unit}" own)
  if(own EQUAL -1)
    message("common/storage/${file}: its unit ${unit} is in no storage layer")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/common/storage/${file}" includes
       REGEX "^[ \t]*#[ \t]*include[ \t]*\"common/storage/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"common/storage/([^\".]*)[^\"]*\"" target "${line}")
    set(other_unit "${CMAKE_MATCH_1}")
    list(FIND storage_order "${other_unit}" other)
    if(other GREATER own)
      message("common/storage/${file}: includes ${other_unit}, which comes after ${unit} in the storage layers")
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
  message(FATAL_ERROR "${faults} include(s) against the layer order ${layers}, the storage "
                      "layers and the folders' rules")
endif()
