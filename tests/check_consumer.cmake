# From the build to a host on the user's machine: makes this architecture's ZIP archive, unpacks
# it with the platform's unzip, builds a host project made from the README's example against it
# with find_package, and runs that host under Wine against the unpacked DLL. With SOURCE_DIR set,
# the host project takes the component's sources by add_subdirectory instead, and must get
# neither its tests, demo and benchmark nor its -Werror.
include(${CMAKE_CURRENT_LIST_DIR}/readme_example.cmake)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " line "${ARGN}")
        message(FATAL_ERROR "${line}\nfailed (${rc}):\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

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
    foreach(file bin/kelvo_preview.dll bin/kelvo_preview.dll.debug bin/kelvo_demo.exe
                 include/kelvo_preview.h lib/cmake/KelvoPreview/KelvoPreviewConfig.cmake
                 lib/cmake/KelvoPreview/KelvoPreviewConfigVersion.cmake
                 share/doc/KelvoPreview/LICENSE share/doc/KelvoPreview/README.md
                 share/doc/KelvoPreview/CHANGELOG.md share/doc/KelvoPreview/docs/host-guide.md)
        if(NOT EXISTS ${prefix}/${file})
            message(FATAL_ERROR "the archive lacks ${file}")
        endif()
    endforeach()
    # Stripped: the archive's DLL has no symbol table; the debug file beside it has the symbols.
    run(${OBJDUMP} -t ${prefix}/bin/kelvo_preview.dll)
    if(output MATCHES "_Kelvo_GetFunctionTable|[^_]Kelvo_GetFunctionTable\n")
        message(FATAL_ERROR "the archive's DLL is not stripped")
    endif()
    run(${OBJDUMP} -h ${prefix}/bin/kelvo_preview.dll)
    if(NOT output MATCHES "gnu_debuglink" OR output MATCHES "\\.debug_info")
        message(FATAL_ERROR "the archive's DLL should carry a debug link and no debug sections:\n${output}")
    endif()
    run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_PREFIX_PATH=${prefix} -DKELVO_EXAMPLE_DIR=${WORK_DIR}/example)
    set(dll_dir ${prefix}/bin)
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
if(NOT EXISTS ${WORK_DIR}/consumer/kelvo_preview.dll)
    message(FATAL_ERROR "the consumer's build did not copy the DLL next to its program")
endif()

string(REPLACE "/" "\\" dll "Z:${dll_dir}/kelvo_preview.dll")
# Output to files, not pipes: a Wine service process that the program starts would inherit a pipe
# and hold it open long after the program has ended.
execute_process(COMMAND ${EMULATOR} ${WORK_DIR}/consumer/consumer.exe ${dll} RESULT_VARIABLE rc
                OUTPUT_FILE ${WORK_DIR}/consumer.out ERROR_FILE ${WORK_DIR}/consumer.err)
file(READ ${WORK_DIR}/consumer.out out)
file(READ ${WORK_DIR}/consumer.err err)
message("${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the consumer failed (${rc}):\n${err}")
endif()
