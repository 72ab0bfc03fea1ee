# deb_ldconfig_trigger.cmake: run by CPack after it has written the Debian packages. CPack
# gives a package with a shared library postinst and postrm scripts that call ldconfig;
# Debian does that through libc-bin's ldconfig trigger instead, and a postrm leaves the
# package in the config-files state after a remove. So the library package is written
# again with its scripts replaced by a triggers file that activates ldconfig, and with the
# shlibs file that CPack would write only for every package at once (and complain of the
# loader modules, which have no SONAME). drawview's package carries the ODG writer's module
# in a folder of its own, which the linker cache never lists: its ldconfig scripts go, and
# nothing replaces them.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${deb}" NAME)
    if(name MATCHES "^libdrawfilter([0-9]+)_.*\\.deb$")
        set(major ${CMAKE_MATCH_1})
    elseif(name MATCHES "^drawview_.*\\.deb$")
        set(major "")
    else()
        continue()
    endif()
    set(tree "${deb}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${DPKG_DEB} -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
    if(NOT major STREQUAL "")
        file(WRITE "${tree}/DEBIAN/triggers" "activate-noawait ldconfig\n")
        file(WRITE "${tree}/DEBIAN/shlibs"
             "libdrawfilter ${major} libdrawfilter${major} (>= ${CPACK_PACKAGE_VERSION})\n")
        file(CHMOD "${tree}/DEBIAN/triggers" "${tree}/DEBIAN/shlibs"
             PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz -b "${tree}" "${deb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
