# 64-bit Windows through clang and lld for mingw-w64 (cmake/mingw-clang.cmake); tests run under
# Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
