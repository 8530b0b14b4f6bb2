# The project inside another CMake build: a small outer project adds it with add_subdirectory, generates
# (with the tests, and the benchmarks where Google Benchmark is installed, whose CMake once named targets
# after the top build folder) and builds a program of its own on our link library and our client.
#
# cmake -DSOURCE=<this project> -DFOLDER=<scratch folder> -DGENERATOR=<generator> -DCOMPILER=<C++ compiler>
#       [-DLAUNCHER=<compiler launcher>] [-DBUILD_TYPE=<type>] [-DQT_DIR=<Qt6_DIR>] -P BuildsAsSubdirectory.cmake
cmake_minimum_required(VERSION 3.21)

set(outer ${FOLDER}/outer)
set(build ${FOLDER}/build)
file(MAKE_DIRECTORY ${outer})
file(WRITE ${outer}/CMakeLists.txt "cmake_minimum_required(VERSION 3.21)
project(OuterProject LANGUAGES CXX)
find_package(benchmark QUIET)
set(ZY_BUILD_BENCHMARKS \${benchmark_FOUND})
add_subdirectory(\"${SOURCE}\" zybeaconcfg)
add_executable(outer_program outer_program.cpp)
target_link_libraries(outer_program PRIVATE zylink)
")
file(WRITE ${outer}/outer_program.cpp "#include \"link/BeaconEndpoint.h\"
int main() { return ParseBeaconEndpoint(QStringLiteral(\"127.0.0.1:4711\")) ? 0 : 1; }
")

set(configure ${CMAKE_COMMAND} -S ${outer} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${COMPILER})
foreach(setting LAUNCHER:CMAKE_CXX_COMPILER_LAUNCHER BUILD_TYPE:CMAKE_BUILD_TYPE QT_DIR:Qt6_DIR)
    string(REPLACE ":" ";" setting ${setting})
    list(GET setting 0 given)
    list(GET setting 1 variable)
    if(${given})
        list(APPEND configure -D${variable}=${${given}})
    endif()
endforeach()
# As that project's builder would first have it (no tests: the tests' support alone, for the benchmarks),
# generated only; then with the tests, built.
execute_process(COMMAND ${configure} -B ${FOLDER}/build-without-tests RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result)
    message(FATAL_ERROR "the outer project does not generate without the tests:\n${errors}")
endif()
execute_process(COMMAND ${configure} -B ${build} -DZY_BUILD_TESTS=ON RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(result)
    message(FATAL_ERROR "the outer project does not generate:\n${errors}")
endif()
if(EXISTS ${build}/CPackConfig.cmake)
    message(FATAL_ERROR "the project set up the outer project's packages (CPackConfig.cmake in its build)")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} -j 2 --target outer_program zybeacon
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result)
    message(FATAL_ERROR "the outer project does not build:\n${output}\n${errors}")
endif()
execute_process(COMMAND ${build}/outer_program RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the outer project's program failed: ${result}")
endif()
if(NOT EXISTS ${build}/zybeaconcfg/src/cli/zybeacon)
    message(FATAL_ERROR "zybeacon is not in the project's own folder of the outer build")
endif()
message(STATUS "built inside ${build}")
