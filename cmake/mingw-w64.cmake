# Cross-building for 64-bit Windows on Debian with mingw-w64 (g++-mingw-w64-x86-64-posix: the POSIX thread
# model, which std::thread and Qt need). Used for the Windows libraries (scripts/windows-deps.sh keeps a
# copy inside its cached prefix) and for the program itself (scripts/windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZY_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZY_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZY_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZY_MINGW}-windres)
set(CMAKE_AR ${ZY_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZY_MINGW}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${ZY_MINGW}-strip CACHE FILEPATH "")

# Libraries, headers and CMake packages come from the mingw sysroot and from ZY_WINDOWS_PREFIX (the Windows
# libraries' prefix, from scripts/windows-deps.sh), never from this machine's own; programs run during the
# build (moc, rcc, …) are this machine's.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZY_WINDOWS_PREFIX)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZY_MINGW})
if(ZY_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${ZY_WINDOWS_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH ${ZY_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
