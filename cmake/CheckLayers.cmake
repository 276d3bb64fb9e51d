# Fails when an engine file includes a header of a folder its folder may not
# reach (cmake/EngineLayers.cmake), naming the file, the include and the rule.
# Run by the build before any engine library compiles, and again whenever an
# engine file changes:
#   cmake -DROOT=<source dir> -DSTAMP=<file written when all is well> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/EngineLayers.cmake)

set(problems "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT}/swf ${ROOT}/swf/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${ROOT}/swf/${folder} AND NOT folder IN_LIST QUORVI_ENGINE_FOLDERS)
    string(APPEND problems "swf/${folder}: a folder with no layer; give it one in cmake/EngineLayers.cmake\n")
  endif()
endforeach()

foreach(folder IN LISTS QUORVI_ENGINE_FOLDERS)
  set(allowed ${QUORVI_LAYER_${folder}})
  list(TRANSFORM allowed PREPEND "swf/" OUTPUT_VARIABLE allowedPaths)
  list(PREPEND allowedPaths "swf/${folder}")
  list(JOIN allowedPaths ", " allowedText)
  file(GLOB_RECURSE files ${ROOT}/swf/${folder}/*.h ${ROOT}/swf/${folder}/*.cpp)
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]swf/")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "swf/([^/\">]+)/")
        continue()
      endif()
      set(reached ${CMAKE_MATCH_1})
      if(reached STREQUAL folder OR reached IN_LIST allowed)
        continue()
      endif()
      file(RELATIVE_PATH where ${ROOT} ${file})
      string(STRIP "${line}" line)
      string(APPEND problems
        "${where}: ${line}: swf/${folder} may include only ${allowedText} (cmake/EngineLayers.cmake)\n")
    endforeach()
  endforeach()
endforeach()

if(problems)
  file(REMOVE ${STAMP})
  message(FATAL_ERROR "Includes against the engine's layers:\n${problems}")
endif()
file(TOUCH ${STAMP})
