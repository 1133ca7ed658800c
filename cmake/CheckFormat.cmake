# Fails when a C or C++ file of the tree is not formatted as .clang-format says.
#   cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<top> -P CheckFormat.cmake
cmake_minimum_required(VERSION 3.25)
set(files "")
foreach(folder IN ITEMS src app tests bench fuzz)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()
list(SORT files)
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
list(LENGTH files count)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Not formatted (see above): run clang-format -i on those files")
endif()
message(STATUS "${count} files formatted as .clang-format says")
