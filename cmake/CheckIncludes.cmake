# Holds the layers' walls: a file names the headers it includes by bare name
# ("Forms.h"), and the build alone decides where such a name is found: the
# file's own folder and the folders of the layers below it, given to each
# target in CMakeLists.txt. A path in an include ("../source/FrameRules.h",
# "platform/win32/SystemError.h") would reach any folder, past those walls, so
# the build stops on one and says where it is.
#
#   cmake -DROOT=<project> -DFILES=<a file naming the files, one a line>
#         -DSTAMP=<file written when all pass> -P CheckIncludes.cmake

file(STRINGS "${FILES}" files)
set(folders "")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)

set(refused "")
foreach(file IN LISTS files)
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*).*" "\\1;\\2" include "${line}")
    list(GET include 0 bracket)
    list(GET include 1 name)
    if(bracket STREQUAL "\"")
      if(name MATCHES "[/\\\\]")
        list(APPEND refused "${file}: #include \"${name}\" names a path")
      endif()
    elseif(name MATCHES "\\.\\.")
      list(APPEND refused "${file}: #include <${name}> names a path out of an include folder")
    else()
      # <Forms.h> would be found in the include folders as "Forms.h" is: the
      # project's own headers go in quotes, so that this check sees them.
      foreach(folder IN LISTS folders)
        if(EXISTS "${ROOT}/${folder}/${name}")
          list(APPEND refused "${file}: #include <${name}> names the project's ${folder}/${name}")
          break()
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(refused)
  list(JOIN refused "\n  " lines)
  message(FATAL_ERROR "An include reaches past the layers' walls:\n  ${lines}\n"
    "A file includes a header by its bare name in quotes (#include \"Name.h\"): the build "
    "finds it in the file's own folder or in a folder of the layers below it, the include "
    "folders CMakeLists.txt gives each target. A path would reach any folder of the tree.")
endif()
file(TOUCH "${STAMP}")
