# Compiles host files against the public header with the host's own strictness: every C and C++
# standard a host may use, warnings as errors, with and without the host's own packing, under
# the build's compiler (clang, for the target COMPILER_TARGET) and under mingw-w64 GCC
# (GCC_C_COMPILER, GCC_CXX_COMPILER). With README set, compiles the README's host example
# instead, as C and as C++.
set(strict -Wall -Wextra -pedantic -Werror)
set(c_standards c89 c99 c11 c17)
set(cxx_standards c++98 c++11 c++17 c++20)
set(failures "")

# Each compiler as "C compiler|C++ compiler|target flag".
set(compilers "${C_COMPILER}|${CXX_COMPILER}|")
if(COMPILER_TARGET)
    set(compilers "${C_COMPILER}|${CXX_COMPILER}|--target=${COMPILER_TARGET}")
endif()
if(GCC_C_COMPILER AND NOT GCC_C_COMPILER STREQUAL C_COMPILER)
    list(APPEND compilers "${GCC_C_COMPILER}|${GCC_CXX_COMPILER}|")
endif()

function(compile compiler language standard source)
    execute_process(COMMAND ${compiler} ${target_flag} -x ${language} -std=${standard} ${strict}
                            ${ARGN} -I${INCLUDE_DIR} -c ${source} -o ${WORK_DIR}/out.o
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    get_filename_component(name ${compiler} NAME)
    if(NOT rc EQUAL 0)
        set(failures "${failures}\n-- ${name} ${language} ${standard} ${ARGN}:\n${out}"
            PARENT_SCOPE)
    elseif(out)
        # A warning that -Werror does not turn into an error, such as one of the driver's.
        set(failures "${failures}\n-- ${name} ${language} ${standard} ${ARGN} warns:\n${out}"
            PARENT_SCOPE)
    else()
        message(STATUS "${name} ${language} ${standard} ${ARGN}: ok")
    endif()
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})
if(DEFINED README)
    include(${CMAKE_CURRENT_LIST_DIR}/readme_example.cmake)
    kelvo_extract_readme_example(${README} ${WORK_DIR}/readme_example.c)
    set(source ${WORK_DIR}/readme_example.c)
    set(variants "")
else()
    string(REPLACE "." ";" parts ${VERSION})
    list(GET parts 0 major)
    list(GET parts 1 minor)
    list(GET parts 2 patch)
    set(expected -DEXPECTED_MAJOR=${major} -DEXPECTED_MINOR=${minor} -DEXPECTED_PATCH=${patch}
                 "-DEXPECTED_STRING=\"${VERSION}\"")
    set(source ${SOURCE})
    set(variants -DKELVO_HOST_PACKING)
endif()
foreach(entry ${compilers})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 c_compiler)
    list(GET entry 1 cxx_compiler)
    list(LENGTH entry fields)
    set(target_flag "")
    if(fields GREATER 2)
        list(GET entry 2 target_flag)
    endif()
    foreach(variant IN ITEMS "" ${variants})
        foreach(standard ${c_standards})
            compile(${c_compiler} c ${standard} ${source} ${expected} ${variant})
        endforeach()
        foreach(standard ${cxx_standards})
            compile(${cxx_compiler} c++ ${standard} ${source} ${expected} ${variant})
        endforeach()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "compilations failed:${failures}")
endif()
