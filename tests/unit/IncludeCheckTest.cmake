# The include check (cmake/CheckIncludes.cmake) over a small tree of its own:
# each include that names a path stops it with a line that says which, and a
# tree of bare names passes.
#
#   cmake -DCHECK=<CheckIncludes.cmake> -DWORK=<scratch folder> -P IncludeCheckTest.cmake

# The tree: two layers' folders, and the headers the cases name.
file(REMOVE_RECURSE "${WORK}")
foreach(header vcl/Graphics.h vcl/platform/win32/SystemError.h pixels/FrameRules.h
               pixels/PixelPass.h window/Forms.h source/Unit6.h)
  file(WRITE "${WORK}/tree/${header}" "#pragma once\n")
endforeach()

# Runs the check over the tree with FILE holding LINE; sets `result` and `output`.
function(check file line)
  file(WRITE "${WORK}/tree/${file}" "#include <cstdint>\n#include \"Graphics.h\"\n${line}\nint f();\n")
  file(GLOB_RECURSE files RELATIVE "${WORK}/tree" "${WORK}/tree/*")
  list(JOIN files "\n" lines)
  file(WRITE "${WORK}/files.txt" "${lines}\n")
  file(REMOVE "${WORK}/passed")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/tree -DFILES=${WORK}/files.txt
                          -DSTAMP=${WORK}/passed -P ${CHECK}
                  RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_QUIET)
  string(REGEX REPLACE "[ \t\n]+" " " err "${err}")  # CMake wraps its messages
  set(output "${err}" PARENT_SCOPE)
  if(code EQUAL 0 AND EXISTS "${WORK}/passed")
    set(result passed PARENT_SCOPE)
  else()
    set(result refused PARENT_SCOPE)
  endif()
  file(REMOVE "${WORK}/tree/${file}")
endfunction()

# file | include line | what the check says of it
set(refused_cases
  "vcl/platform/win32/FileRead.cpp|#include \"win32/Forms.h\"|vcl/platform/win32/FileRead.cpp: #include \"win32/Forms.h\" names a path"
  "vcl/Graphics.cpp|#include \"../pixels/FrameRules.h\"|vcl/Graphics.cpp: #include \"../pixels/FrameRules.h\" names a path"
  "pixels/PixelPass.cpp|#include \"platform/win32/SystemError.h\"|pixels/PixelPass.cpp: #include \"platform/win32/SystemError.h\" names a path"
  "picture/PictureLayout.cpp|#include \"../pixels/PixelPass.h\"|picture/PictureLayout.cpp: #include \"../pixels/PixelPass.h\" names a path"
  "window/Timer.cpp|#include \"../source/Unit6.h\"|window/Timer.cpp: #include \"../source/Unit6.h\" names a path"
  "window/Timer.cpp|  #  include \"..\\source\\Unit6.h\"|window/Timer.cpp: #include \"..\\source\\Unit6.h\" names a path"
  "vcl/Graphics.cpp|#include <../pixels/FrameRules.h>|vcl/Graphics.cpp: #include <../pixels/FrameRules.h> names a path out of an include folder"
  "pixels/PixelPass.cpp|#include <Forms.h>|pixels/PixelPass.cpp: #include <Forms.h> names the project's window/Forms.h"
)
set(failures "")
foreach(case IN LISTS refused_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  check("${file}" "${line}")
  string(FIND "${output}" "${expected}" at)
  if(NOT result STREQUAL "refused" OR at EQUAL -1)
    list(APPEND failures "${file} with ${line}: ${result}, said: ${output}")
  endif()
endforeach()

# Bare names, system headers named by a path, and an include in a comment pass.
foreach(line "#include \"FrameRules.h\"" "#include <sys/stat.h>" "#include <gtest/gtest.h>"
             "// #include \"../source/Unit6.h\" in a comment")
  check(pixels/PixelPass.cpp "${line}")
  if(NOT result STREQUAL "passed")
    list(APPEND failures "pixels/PixelPass.cpp with ${line}: ${result}, said: ${output}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" lines)
  message(FATAL_ERROR "${lines}")
endif()
