# Warnings and sanitizers, applied per target.
function(plovera_harden target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(PLOVERA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(PLOVERA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${PLOVERA_SANITIZE} -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=${PLOVERA_SANITIZE})
  endif()
endfunction()

# plovera_add_library(name sources...): the static library of one folder under src/. Every library
# sees src/ on its include path ("files/scenefile.h"); what it may use is decided by its link line.
function(plovera_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_features(${name} PUBLIC cxx_std_20)
  plovera_harden(${name})
endfunction()

# plovera_record_layers(room...): writes, for the layers test, which rooms each room's library links
# (directly or through the rooms it links) into ${PROJECT_BINARY_DIR}/layers.cmake.
function(plovera_record_layers)
  set(text "set(ROOMS ${ARGN})\n")
  foreach(room IN LISTS ARGN)
    set(pending plovera_${room})
    set(seen "")
    while(pending)
      list(POP_FRONT pending target)
      get_target_property(links ${target} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(link MATCHES "^plovera_(.+)$" AND NOT CMAKE_MATCH_1 IN_LIST seen)
          list(APPEND seen ${CMAKE_MATCH_1})
          list(APPEND pending ${link})
        endif()
      endforeach()
    endwhile()
    string(APPEND text "set(LINKS_${room} ${seen})\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers.cmake "${text}")
endfunction()

# plovera_add_test(tst_name LIBS lib... [GUI] [XVFB]): one Qt Test executable registered with CTest.
# GUI runs it on Qt's offscreen platform; XVFB is for tests that need a real X server and OpenGL
# (they are started under xvfb-run by the test command).
function(plovera_add_test name)
  cmake_parse_arguments(T "GUI;XVFB" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${name}.cpp ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE PLOVERA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  plovera_harden(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# plovera_version_text(out): the version as the About box and both programs' --version show it,
# "Version 0.01.0000": the major number, the minor with at least two digits, the patch with four.
function(plovera_version_text out)
  set(minor ${PROJECT_VERSION_MINOR})
  set(patch ${PROJECT_VERSION_PATCH})
  foreach(part minor patch)
    if(part STREQUAL "minor")
      set(width 2)
    else()
      set(width 4)
    endif()
    string(LENGTH "${${part}}" length)
    while(length LESS width)
      string(PREPEND ${part} "0")
      math(EXPR length "${length} + 1")
    endwhile()
  endforeach()
  set(${out} "Version ${PROJECT_VERSION_MAJOR}.${minor}.${patch}" PARENT_SCOPE)
endfunction()
