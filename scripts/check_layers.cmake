# Checks the include graph and the door to the machine root.
#
# Includes: a file of a layer folder under common/ may include only files of its own layer and of
# the layers below it; inside common/storage, a unit only units before it in the storage layers,
# and inside common/description only units of its own group or those before it (the order is in
# scripts/core_units.cmake; scripts/check_calls.cmake holds the core's calls to it too); the
# shared contracts in interfaces/ include only the platform's headers; a companion stand-in
# includes only interfaces/, the platform's headers, the companions' own files and the tables
# generated for it; the host program includes no library's inside, its core module (host/core)
# only the core's and the interface library's framework.
#
# The door: no file of the programs and libraries (platform/, host/, companions/, common/, the
# deliverables and interfaces/) calls the system's file functions (open, fopen, streams,
# std::filesystem, stat, rename, unlink, mkdir, opendir, links, dlopen, exec and the like) but
# the door of the Windows stand-in, platform/src/door.cpp, which alone opens the files of the
# machine root, beneath it; and the few files listed below that handle only files of this
# computer named by a user or the build. None of the host or the companions takes a host path of
# a machine path (qorv::MachineHostPath): their machine files go through the machine's calls.
# Run with
#   cmake -DSOURCE_DIR=<repository> -P scripts/check_layers.cmake
# Every include or call against these rules, and every core file outside a layer folder, is
# listed; the script fails when there is any.
include(${CMAKE_CURRENT_LIST_DIR}/core_units.cmake)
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

# Inside common/storage and common/description the files are layered too, by unit (a header with
# its source, or a file of its own): a unit may include only units ranked at or below it
# (core_units.cmake). Every unit of the folders must be listed.
foreach(folder storage description)
  file(GLOB unit_files RELATIVE "${SOURCE_DIR}/common/${folder}" "${SOURCE_DIR}/common/${folder}/*.h"
       "${SOURCE_DIR}/common/${folder}/*.cpp" "${SOURCE_DIR}/common/${folder}/*.inc")
  foreach(file IN LISTS unit_files)
    get_filename_component(unit "${file}" NAME_WE)
    if(NOT DEFINED unit_rank_${folder}_${unit})
      message("common/${folder}/${file}: its unit ${unit} is in no ${folder} layer")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/common/${folder}/${file}" includes
         REGEX "^[ \t]*#[ \t]*include[ \t]*\"common/${folder}/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"common/${folder}/([^\".]*)[^\"]*\"" target "${line}")
      set(other_unit "${CMAKE_MATCH_1}")
      if(NOT DEFINED unit_rank_${folder}_${other_unit})
        message("common/${folder}/${file}: includes ${other_unit}, which is in no ${folder} layer")
        math(EXPR faults "${faults} + 1")
      elseif(unit_rank_${folder}_${other_unit} GREATER unit_rank_${folder}_${unit})
        message("common/${folder}/${file}: includes ${other_unit}, which comes after ${unit} in "
                "the ${folder} layers")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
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

# The door: the system's file calls (a call, not a member function of that name) and the file
# streams, outside the door and the files of this computer's own files.
set(door_allowed
  # the door to the machine root
  "platform/src/door.cpp"
  # the host's input, output and module files of this computer
  "host/host_files.cpp"
  # the print road's front ends: the documents of this computer they read and the helpers they run
  "host/pdf/"
  "host/print/"
  # a program of the build that writes the resource library's source
  "companions/QK7RESus/make_resources.cpp")
set(file_calls
    open openat openat2 creat fopen freopen opendir scandir nftw ftw stat lstat fstatat statx
    access faccessat faccessat2 mkdir mkdirat mkdtemp mkstemp mkstemps mkfifo mknod rmdir unlink
    unlinkat rename renameat renameat2 link linkat symlink symlinkat readlink readlinkat realpath
    chmod fchmodat chown lchown fchownat truncate utime utimes utimensat chdir chroot dlopen
    dlmopen execl execlp execle execv execvp execvpe execve fexecve posix_spawn posix_spawnp popen
    system remove)
string(REPLACE ";" "|" file_call_names "${file_calls}")
# A call: the name after the start of a statement, an operator or "return" (not after a type, as
# a declaration of a function or variable of that name has it).
set(file_call_regex
    "(^|[=(,;!&|?{}+*/%-]|return)[ \t]*((std)?::)?(${file_call_names})[ \t]*\\(|std::filesystem|fstream|SYS_open")
set(door_files "")
foreach(folder platform host companions common ui64 gr64 exclude status interfaces)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
  list(APPEND door_files ${found})
endforeach()
foreach(file IN LISTS door_files)
  # Most files name none of the calls: only those that do are read line by line.
  file(READ "${SOURCE_DIR}/${file}" text)
  if(NOT text MATCHES "(${file_call_names})[ \t]*\\(|std::filesystem|fstream|SYS_open|MachineHostPath")
    continue()
  endif()
  set(allowed FALSE)
  foreach(prefix IN LISTS door_allowed)
    string(FIND "${file}" "${prefix}" at)
    if(at EQUAL 0)
      set(allowed TRUE)
    endif()
  endforeach()
  file(STRINGS "${SOURCE_DIR}/${file}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # The code of the line: without its texts and comments.
    string(REGEX REPLACE "\"([^\"\\]|\\.)*\"" "\"\"" code "${line}")
    string(REGEX REPLACE "'([^'\\]|\\.)*'" "''" code "${code}")
    string(REGEX REPLACE "/\\*.*\\*/" "" code "${code}")
    string(REGEX REPLACE "//.*$" "" code "${code}")
    if(file MATCHES "^(host|companions)/" AND code MATCHES "MachineHostPath")
      message("${file}:${number}: takes the host path of a machine path; its files go through "
              "the machine's calls")
      math(EXPR faults "${faults} + 1")
    endif()
    if(allowed OR NOT code MATCHES "${file_call_regex}")
      continue()
    endif()
    # The algorithm std::remove takes a range.
    if(CMAKE_MATCH_4 STREQUAL "remove" AND code MATCHES "(begin|end)[ \t]*\\(")
      continue()
    endif()
    string(STRIP "${code}" shown)
    message("${file}:${number}: calls the system's file functions outside the door "
            "(platform/src/door.cpp): ${shown}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layer order ${layers}, the storage and "
                      "description layers and the folders' rules, or file call(s) outside the "
                      "door")
endif()
