# Cross build for 32-bit Windows: the shipped stub. Built and checked here, not run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(HALVORN_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
