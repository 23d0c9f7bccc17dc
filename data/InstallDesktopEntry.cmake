# Runs at install time: writes the desktop entry straight into the prefix
# being installed to, so that its Exec line names the executable installed
# there, whatever --prefix says. Each install writes its own copy; nothing
# is shared in the build folder.
#   ZORVANE_DESKTOP_TEMPLATE, ZORVANE_BINDIR, ZORVANE_DATADIR: set by the caller.
foreach(dir ZORVANE_BINDIR ZORVANE_DATADIR)
    if(IS_ABSOLUTE "${${dir}}")
        set(${dir}_FULL "${${dir}}")
    else()
        set(${dir}_FULL "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
endforeach()

# The Exec key's own quoting: a path holding a blank or a reserved character
# goes in double quotes with ", `, $ and \ escaped; "%" is doubled; and the
# string level doubles every backslash once more.
set(exec "${ZORVANE_BINDIR_FULL}/zorvane")
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" ZORVANE_EXEC "${exec}")

set(entry "$ENV{DESTDIR}${ZORVANE_DATADIR_FULL}/applications/zorvane.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${ZORVANE_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
