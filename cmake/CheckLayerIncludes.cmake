# cmake -DSOURCE_DIR=<tree> -P CheckLayerIncludes.cmake
cmake_minimum_required(VERSION 3.25)
# Fails, naming file, line and include, when a file of a checked folder
# includes a header of a layer that the table in ZivLayers.cmake does not
# let it use.
include(${CMAKE_CURRENT_LIST_DIR}/ZivLayers.cmake)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(known ${ZIV_CHECKED_FOLDERS})
set(violations "")
foreach(layer IN LISTS ZIV_CHECKED_FOLDERS)
  set(allowed ${layer} ${ZIV_USES_${layer}})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${ZIV_FOLDER_${layer}}/*.h ${SOURCE_DIR}/${ZIV_FOLDER_${layer}}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"([A-Za-z_]+)/" ignored "${line}")
      set(target ${CMAKE_MATCH_1})
      # Only the program's own folders are ruled here; the simulator's
      # headers sit in its folder and are included without one.
      if(target IN_LIST known AND NOT target IN_LIST allowed)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(STRIP "${line}" line)
        list(APPEND violations "${shown}: ${line} (${layer} may use: ${ZIV_USES_${layer}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes across the layer rules (cmake/ZivLayers.cmake):\n  ${text}")
endif()
