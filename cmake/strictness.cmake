# Every program and library the project compiles links kelvo_strict: one that does not stops the
# configure, so a new target cannot build without the project's warnings and standards. Folders
# outside the project (GoogleTest's) are not the project's to hold to them.
function(kelvo_require_strictness dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT links MATCHES "(^|;|:)kelvo_strict(>|;|$)")
            message(FATAL_ERROR "${target} (${dir}) does not link kelvo_strict: "
                                "target_link_libraries(${target} PRIVATE kelvo_strict)")
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdir}" NORMALIZE inside)
        if(inside)
            kelvo_require_strictness(${subdir})
        endif()
    endforeach()
endfunction()
