# What `cmake --install` lays out, the package config a host project finds with find_package,
# and the ZIP archive per architecture that CPack makes of the same tree plus the demo.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KELVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KelvoPreview)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(KELVO_PACKAGE_SYSTEM win64)
    set(KELVO_PACKAGE_ARCH_TEXT 64-bit)
else()
    set(KELVO_PACKAGE_SYSTEM win32)
    set(KELVO_PACKAGE_ARCH_TEXT 32-bit)
endif()
set(KELVO_PACKAGE_FILE_NAME kelvo-preview-${PROJECT_VERSION}-${KELVO_PACKAGE_SYSTEM})

# Installed programs carry their debug information beside them: the PDB that lld wrote next to
# the program (clang), or the DWARF that installing moves out of the program into a file that the
# stripped program links to (GCC). Either file goes into the install manifest like the rest.
function(kelvo_install_program target component)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component}
            ${ARGN})
    if(NOT KELVO_GNU_LIKE)
        return()
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        install(FILES $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.pdb
                DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component} ${ARGN})
        return()
    endif()
    if(NOT CMAKE_OBJCOPY)
        return()
    endif()
    install(CODE "
        set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${file}\" \"\${file}.debug\"
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all \"--add-gnu-debuglink=\${file}.debug\" \"\${file}\"
                        WORKING_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
                        COMMAND_ERROR_IS_FATAL ANY)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${file}.debug\")
        " COMPONENT ${component} ${ARGN})
endfunction()

kelvo_install_program(kelvo_preview runtime)
install(FILES include/kelvo_preview.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT runtime)
# At the root, what someone who just unpacked the archive opens first.
configure_file(cmake/README.txt.in ${PROJECT_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${PROJECT_BINARY_DIR}/package/LICENSE.txt COPYONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt ${PROJECT_BINARY_DIR}/package/LICENSE.txt
        DESTINATION . COMPONENT runtime)
# The documents keep their folders, so the README's links hold in the installed tree too.
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT runtime)

configure_package_config_file(cmake/KelvoPreviewConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/KelvoPreviewConfig.cmake
    INSTALL_DESTINATION ${KELVO_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_BINDIR)
# The version file also refuses a package of the other pointer size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/KelvoPreviewConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/KelvoPreviewConfig.cmake
              ${PROJECT_BINARY_DIR}/package/KelvoPreviewConfigVersion.cmake
        DESTINATION ${KELVO_CMAKE_DIR} COMPONENT runtime)

# The demo goes into the archives only, so a person on Windows can unpack and double-click.
if(TARGET kelvo_demo)
    kelvo_install_program(kelvo_demo demo EXCLUDE_FROM_ALL)
endif()

# The archives are this project's own; inside another project its packaging is the consumer's.
if(NOT KELVO_TOP_LEVEL)
    return()
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kelvo-preview)
set(CPACK_PACKAGE_VENDOR "The Kelvo Preview authors")
set(CPACK_PACKAGE_FILE_NAME ${KELVO_PACKAGE_FILE_NAME})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL runtime)
if(TARGET kelvo_demo)
    list(APPEND CPACK_COMPONENTS_ALL demo)
endif()
include(CPack)
