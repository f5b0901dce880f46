# Shows that the include check catches a wrong include: copies src/, plants the include line in
# one file of the copy, and fails unless the check then fails naming that file.
# Run: cmake -DSRC=<src> -DLAYERS=<layers.txt> -DCHECK=<CheckIncludes.cmake> -DWORK=<folder>
#            -DFILE=<path under src> -DLINE=<#include ...> -P PlantedInclude.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(COPY ${SRC}/ DESTINATION ${WORK}/src)
file(APPEND ${WORK}/src/${FILE} "\n${LINE}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${WORK}/src -DLAYERS=${LAYERS} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK})
string(FIND "${out}${err}" "src/${FILE}" named)
if(result EQUAL 0 OR named EQUAL -1)
  message(FATAL_ERROR "The check let '${LINE}' in ${FILE} pass:\n${out}${err}")
endif()
message(STATUS "Caught: ${LINE} in ${FILE}")
