# Fails when a file includes what its layer may not: run as a test, with -DROOT=<source tree>.
# The systems and backends are those of cmake/systems.cmake.
#  - Portable folders (files/, platform/, splash/, main/, os/ itself) include only the C++
#    standard library (<name> with no extension or folder) and the project's own headers.
#  - Only a system's folder (os/<system>/) calls the operating system, and only a backend's folder
#    (platform/<backend>/) the window system.
#  - Every system's and every backend's folder is its own: no other folder includes from it, a
#    portable one, another system's or another backend's.
#  - files/ never includes a platform/ header, os/ neither a files/ nor a platform/ header.
#  - os/ and platform/ hold no folder that is neither a known system nor a known backend, so that
#    none escapes these rules.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/systems.cmake)
set(failures "")

set(own_folders "")
foreach(system ${LUMIVEL_SYSTEMS})
  list(APPEND own_folders os/${system})
endforeach()
foreach(backend ${LUMIVEL_BACKENDS})
  list(APPEND own_folders platform/${backend})
endforeach()

# Checks the files of one folder. allow_system: it may include system headers; forbidden_prefixes:
# the folders, besides the systems' and backends' other than itself, it may not include from.
function(check_folder folder allow_system forbidden_prefixes)
  set(forbidden ${forbidden_prefixes} ${own_folders})
  list(REMOVE_ITEM forbidden ${folder})
  file(GLOB sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" name "${line}")
      if(NOT allow_system AND name MATCHES "^<.*[./].*>")
        list(APPEND failures "${source}: ${name} is a system header")
      endif()
      foreach(prefix ${forbidden})
        if(name MATCHES "^[\"<]${prefix}/")
          list(APPEND failures "${source}: ${name} belongs to a layer or folder it may not use")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(layer os platform)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/${layer}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${ROOT}/${entry} AND NOT entry IN_LIST own_folders)
      list(APPEND failures "${ROOT}/${entry}: neither a system of LUMIVEL_SYSTEMS nor a backend of LUMIVEL_BACKENDS")
    endif()
  endforeach()
endforeach()

check_folder(os FALSE "files;platform;splash;main")
foreach(system ${LUMIVEL_SYSTEMS})
  check_folder(os/${system} TRUE "files;platform;splash;main")
endforeach()
check_folder(files FALSE "platform;splash;main")
check_folder(platform FALSE "files;splash;main")
foreach(backend ${LUMIVEL_BACKENDS})
  check_folder(platform/${backend} TRUE "files;splash;main")
endforeach()
check_folder(splash FALSE "main")
check_folder(main FALSE "")

if(failures)
  string(REPLACE ";" "\n" report "${failures}")
  message(FATAL_ERROR "layering:\n${report}")
endif()
