cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix and checks that the launcher will
# find the application: the executable, a valid desktop entry naming it, and
# the icon the entry names.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry "${PREFIX}/share/applications/zorvane.desktop")
foreach(path "${PREFIX}/bin/zorvane" "${PREFIX}/bin/zorvane-keeper" "${entry}" "${PREFIX}/share/icons/hicolor/scalable/apps/zorvane.svg")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

file(STRINGS "${entry}" lines)
# The entry names the executable of the prefix installed to, not the one the
# build was configured for.
set(exec_line "")
foreach(line IN LISTS lines)
    if(line MATCHES "^Exec=")
        set(exec_line "${line}")
    endif()
endforeach()
string(FIND "${exec_line}" "${PREFIX}/bin/zorvane" at)
if(at EQUAL -1 OR NOT "Icon=zorvane" IN_LIST lines)
    message(FATAL_ERROR "the desktop entry does not start ${PREFIX}/bin/zorvane with its icon: ${lines}")
endif()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0 OR out MATCHES "error")
        message(FATAL_ERROR "desktop-file-validate: ${out}")
    endif()
endif()
message(STATUS "installed layout checked")
