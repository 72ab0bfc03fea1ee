# Packages: Debian packages for Linux (the library, its development files, the tool)
# and a zip kit for Windows hosts.
set(CPACK_PACKAGE_NAME drawfilter)
set(CPACK_PACKAGE_VENDOR "The drawfilter developers")
set(CPACK_PACKAGE_CONTACT "The drawfilter developers <drawfilter@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Structured Graphics Format filter")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME drawfilter-${PROJECT_VERSION}-win32)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

    set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libdrawfilter${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS ON)
    # ldconfig runs through libc-bin's trigger, not scripts, and a shlibs file lets packages
    # built against the library depend on it (deb_ldconfig_trigger.cmake).
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_ldconfig_trigger.cmake)
    set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
        "Structured Graphics Format filter - shared library\nA format filter that a host viewer loads to read drawings.")

    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libdrawfilter-dev)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
        "libdrawfilter${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}-1)")
    set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
        "Structured Graphics Format filter - development files\nThe public header, the CMake package and the pkg-config file.")

    set(CPACK_DEBIAN_DRAWVIEW_PACKAGE_NAME drawview)
    set(CPACK_DEBIAN_DRAWVIEW_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_DRAWVIEW_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_DRAWVIEW_PACKAGE_DEPENDS
        "libdrawfilter${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}-1)")
    set(CPACK_COMPONENT_DRAWVIEW_DESCRIPTION
        "Structured Graphics Format drawings - dump, render and author\nThe reference host tool of the filter.")

    # The image loader and its desktop files. gdk-pixbuf's and shared-mime-info's file
    # triggers rebuild the loaders cache and the MIME database when the package puts files
    # into their directories or takes them away. Only file(1)'s magic needs scripts: the
    # compiled database is another package's, and the one text file file(1) reads besides
    # is /etc/magic, so postinst adds the fragment there between marker lines and prerm
    # takes it out again. No postrm, so a remove leaves no config-files state. The
    # dependencies are written out: dpkg-shlibdeps cannot tell the package of a library
    # that is not installed yet (the filter's own).
    set(CPACK_DEBIAN_PIXBUF_PACKAGE_NAME drawfilter-pixbuf-loader)
    set(CPACK_DEBIAN_PIXBUF_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PIXBUF_PACKAGE_DEPENDS
        "libdrawfilter${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}-1), libgdk-pixbuf-2.0-0 (>= 2.42), libcairo2 (>= 1.16), libfontconfig1 (>= 2.13), libglib2.0-0 (>= 2.74), libstdc++6 (>= 12), libc6 (>= 2.34), shared-mime-info")
    set(CPACK_DEBIAN_PIXBUF_PACKAGE_RECOMMENDS "libgdk-pixbuf2.0-bin")
    set(CPACK_DEBIAN_PIXBUF_PACKAGE_CONTROL_EXTRA
        ${PROJECT_SOURCE_DIR}/tools/pixbuf/debian/postinst
        ${PROJECT_SOURCE_DIR}/tools/pixbuf/debian/prerm)
    set(CPACK_DEBIAN_PIXBUF_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_COMPONENT_PIXBUF_DESCRIPTION
        "Structured Graphics Format drawings - image loader\nA GdkPixbuf loader module, so that image viewers, file managers and file\nchoosers open drawings, with the MIME type, a thumbnailer entry and file(1)\nmagic.")

    # The Python package: the native module carries drawview's core and loads the
    # installed filter library, so the two must be of one version; for ODG it loads the
    # writer's module, which the drawview package carries.
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-drawfilter)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "libdrawfilter${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}-1), drawview (= ${PROJECT_VERSION}-1), ${DRAWFILTER_PYTHON_DEPENDS}")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-distributed, python3-fsspec, python3-tqdm")
    set(CPACK_COMPONENT_PYTHON_DESCRIPTION
        "Structured Graphics Format drawings - Python package\nRead and render drawings from Python; convert archives on a Dask cluster.")

    # Each package carries its copyright and a Debian changelog in its own documentation
    # folder, the changelog compressed without a name or time stamp (reproducible).
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE DRAWFILTER_LICENSE)
    string(REGEX REPLACE "\n\n" "\n.\n" DRAWFILTER_LICENSE "${DRAWFILTER_LICENSE}")
    string(REGEX REPLACE "\n" "\n " DRAWFILTER_LICENSE "${DRAWFILTER_LICENSE}")
    string(REGEX REPLACE "\n $" "" DRAWFILTER_LICENSE "${DRAWFILTER_LICENSE}")
    file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: drawfilter\n\n"
        "Files: *\nCopyright: 2026 The drawfilter developers\nLicense: Expat\n "
        "${DRAWFILTER_LICENSE}\n")
    find_program(DRAWFILTER_GZIP gzip REQUIRED)
    set(DRAWFILTER_DEB_COMPONENTS library development)
    if(DRAWFILTER_WITH_DRAWVIEW)
        list(APPEND DRAWFILTER_DEB_COMPONENTS drawview)
    endif()
    if(DRAWFILTER_WITH_PIXBUF)
        list(APPEND DRAWFILTER_DEB_COMPONENTS pixbuf)
    endif()
    if(DRAWFILTER_PYTHON AND DRAWFILTER_WITH_DRAWVIEW)
        list(APPEND DRAWFILTER_DEB_COMPONENTS python)
    endif()
    foreach(component IN LISTS DRAWFILTER_DEB_COMPONENTS)
        string(TOUPPER ${component} upper)
        set(DEB_PACKAGE ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
        set(dir ${CMAKE_BINARY_DIR}/debian/${DEB_PACKAGE})
        configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${dir}/changelog.Debian @ONLY)
        execute_process(COMMAND ${DRAWFILTER_GZIP} -9 -n -f ${dir}/changelog.Debian
                        COMMAND_ERROR_IS_FATAL ANY)
        install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${dir}/changelog.Debian.gz
                DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${DEB_PACKAGE} COMPONENT ${component})
    endforeach()
    # Stripped, as Debian installs binaries.
    set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
