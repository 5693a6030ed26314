# Fails when a file includes what its layer may not: run as a test, with -DROOT=<source tree>.
#  - Portable folders (files/, platform/, splash/, main/, os/ itself) include only the C++
#    standard library (<name> with no extension or folder) and the project's own headers.
#  - Only os/posix and os/win32 call the operating system, and only platform/x11 and
#    platform/win32 the window system.
#  - files/ never includes a platform/ header, os/ neither a files/ nor a platform/ header.
set(failures "")

function(check_folder folder allow_system forbidden_prefixes)
  file(GLOB sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" name "${line}")
      if(NOT allow_system AND name MATCHES "^<.*[./].*>")
        list(APPEND failures "${source}: ${name} is a system header")
      endif()
      foreach(prefix ${forbidden_prefixes})
        if(name MATCHES "^\"${prefix}/")
          list(APPEND failures "${source}: ${name} belongs to a layer it may not use")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

check_folder(os FALSE "files;platform;splash;main")
check_folder(os/posix TRUE "files;platform;splash;main")
check_folder(os/win32 TRUE "files;platform;splash;main")
check_folder(files FALSE "platform;splash;main")
check_folder(platform FALSE "files;splash;main")
check_folder(platform/x11 TRUE "files;splash;main")
check_folder(platform/win32 TRUE "files;splash;main")
check_folder(splash FALSE "main")
check_folder(main FALSE "")

if(failures)
  string(REPLACE ";" "\n" report "${failures}")
  message(FATAL_ERROR "layering:\n${report}")
endif()
