# Shared by the two toolchain files: clang and lld for the mingw-w64 target, with the C and C++
# runtime of the mingw-w64 GCC of the same target (posix threads, so GoogleTest builds), whose
# headers and libraries clang does not find by itself on Debian. Needs MINGW_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
set(KELVO_OBJDUMP ${MINGW_PREFIX}-objdump)

execute_process(COMMAND ${MINGW_PREFIX}-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE kelvo_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(kelvo_gcc_dir "${kelvo_libgcc}" DIRECTORY)
set(kelvo_cxx_headers "-isystem ${kelvo_gcc_dir}/include/c++"
    "-isystem ${kelvo_gcc_dir}/include/c++/${MINGW_PREFIX}"
    "-isystem ${kelvo_gcc_dir}/include/c++/backward")
string(JOIN " " CMAKE_CXX_FLAGS_INIT ${kelvo_cxx_headers})
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${kelvo_gcc_dir}")
endforeach()
