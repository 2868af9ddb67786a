# 32-bit Windows through clang and lld for mingw-w64 (cmake/mingw-clang.cmake); tests run under
# Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
