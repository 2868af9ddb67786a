# From the build to a host on the user's machine: makes this architecture's ZIP archive, unpacks
# it with the platform's unzip, checks what it holds (check_archive.cmake), builds a host project
# made from the README's example against it with find_package, also from a toolchain file that
# re-roots package searches, and runs each build of that host under Wine against the unpacked
# DLL. With SOURCE_DIR set, the host project takes the component's sources by add_subdirectory
# instead, and must get neither its tests, demo and benchmark nor its -Werror.
include(${CMAKE_CURRENT_LIST_DIR}/readme_example.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/windows_path.cmake)

# Builds a configured consumer, checks that the DLL was copied next to it, and runs it under Wine
# against the DLL in dll_dir.
function(kelvo_build_and_run_consumer build dll_dir)
    run(${CMAKE_COMMAND} --build ${build})
    if(NOT EXISTS ${build}/kelvo_preview.dll)
        message(FATAL_ERROR "the consumer's build did not copy the DLL next to its program")
    endif()
    kelvo_windows_path(dll ${dll_dir}/kelvo_preview.dll)
    # Output to files, not pipes: a Wine service process that the program starts would inherit
    # a pipe and hold it open long after the program has ended.
    execute_process(COMMAND ${EMULATOR} ${build}/consumer.exe ${dll} RESULT_VARIABLE rc
                    OUTPUT_FILE ${build}.out ERROR_FILE ${build}.err)
    file(READ ${build}.out out)
    file(READ ${build}.err err)
    message("${out}")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the consumer in ${build} failed (${rc}):\n${err}")
    endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/check_archive.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
kelvo_extract_readme_example(${README} ${WORK_DIR}/example/readme_example.c)
if(DEFINED SOURCE_DIR)
    run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
        -DKELVO_SOURCE_DIR=${SOURCE_DIR} -DKELVO_EXAMPLE_DIR=${WORK_DIR}/example)
    file(READ ${WORK_DIR}/consumer/kelvo_preview/CMakeFiles/kelvo_preview.dir/flags.make flags)
    if(flags MATCHES "-Werror")
        message(FATAL_ERROR "-Werror reached the consuming project:\n${flags}")
    endif()
    foreach(folder tests demo bench host)
        if(EXISTS ${WORK_DIR}/consumer/kelvo_preview/${folder})
            message(FATAL_ERROR "the consuming project builds the component's ${folder}")
        endif()
    endforeach()
    set(dll_dir ${WORK_DIR}/consumer/kelvo_preview/bin)
else()
    run(${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package)
    file(GLOB archives ${WORK_DIR}/package/${PACKAGE_NAME}.zip)
    if(NOT archives)
        message(FATAL_ERROR "cpack made no ${PACKAGE_NAME}.zip:\n${output}")
    endif()
    run(unzip -q ${archives} -d ${WORK_DIR}/unpacked)
    set(prefix ${WORK_DIR}/unpacked/${PACKAGE_NAME})
    kelvo_check_archive(${prefix})
    run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_PREFIX_PATH=${prefix} -DKELVO_EXAMPLE_DIR=${WORK_DIR}/example)
    set(dll_dir ${prefix}/bin)
endif()
kelvo_build_and_run_consumer(${WORK_DIR}/consumer ${dll_dir})

# A host developer's own cross-compiling toolchain file, for mingw-w64 GCC, that re-roots package
# searches as such files usually do: a plain CMAKE_PREFIX_PATH is then searched under the roots
# only and finds nothing. The guide's two recipes: the unpacked archive among the roots, or
# KelvoPreview_DIR.
if(NOT DEFINED SOURCE_DIR)
    set(rerooting ${WORK_DIR}/rerooting.cmake)
    set(rerooting_text "set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${PROCESSOR})
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
")
    file(WRITE ${rerooting} "${rerooting_text}")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer_prefix
                    -DCMAKE_TOOLCHAIN_FILE=${rerooting} -DCMAKE_BUILD_TYPE=Release
                    -DCMAKE_PREFIX_PATH=${prefix} -DKELVO_EXAMPLE_DIR=${WORK_DIR}/example
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
        message(FATAL_ERROR "the re-rooting toolchain file did not re-root the package search")
    endif()
    set(rooted ${WORK_DIR}/rooted.cmake)
    file(WRITE ${rooted} "include(${rerooting})\nlist(APPEND CMAKE_FIND_ROOT_PATH ${prefix})\n")
    run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer_rooted
        -DCMAKE_TOOLCHAIN_FILE=${rooted} -DCMAKE_BUILD_TYPE=Release
        -DKELVO_EXAMPLE_DIR=${WORK_DIR}/example)
    kelvo_build_and_run_consumer(${WORK_DIR}/consumer_rooted ${dll_dir})
    run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer_dir
        -DCMAKE_TOOLCHAIN_FILE=${rerooting} -DCMAKE_BUILD_TYPE=Release
        -DKelvoPreview_DIR=${prefix}/lib/cmake/KelvoPreview -DKELVO_EXAMPLE_DIR=${WORK_DIR}/example)
    kelvo_build_and_run_consumer(${WORK_DIR}/consumer_dir ${dll_dir})

    # A host of the other pointer size is refused the package by its version file.
    if(PROCESSOR STREQUAL "i686")
        set(other x86_64)
    else()
        set(other i686)
    endif()
    string(REPLACE "${PROCESSOR}" "${other}" other_toolchain_text "${rerooting_text}")
    file(WRITE ${WORK_DIR}/other_size.cmake "${other_toolchain_text}")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer_other
                    -DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/other_size.cmake -DCMAKE_BUILD_TYPE=Release
                    -DKelvoPreview_DIR=${prefix}/lib/cmake/KelvoPreview
                    -DKELVO_EXAMPLE_DIR=${WORK_DIR}/example
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(rc EQUAL 0 OR NOT out MATCHES "KelvoPreviewConfig.cmake")
        message(FATAL_ERROR "a ${other} host took the ${PROCESSOR} package:\n${out}")
    endif()
endif()
