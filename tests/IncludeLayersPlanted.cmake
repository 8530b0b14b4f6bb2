# The include check must refuse what it is there for: builds a small project under WORK with the real
# table of layers (TABLE) and one planted fault per run, runs tests/IncludeLayers.cmake on it, and fails
# unless each fault is refused with its own message and the clean project passes.
cmake_minimum_required(VERSION 3.21)
set(check ${CMAKE_CURRENT_LIST_DIR}/IncludeLayers.cmake)

function(run_check root expectFailure expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DTABLE=${TABLE} -P ${check}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(expectFailure AND result EQUAL 0)
        message(FATAL_ERROR "the check passed a project with ${expected}:\n${output}")
    endif()
    if(NOT expectFailure AND NOT result EQUAL 0)
        message(FATAL_ERROR "the check refused a clean project:\n${output}")
    endif()
    string(REGEX REPLACE "[ \n\t]+" " " flat "${output}")
    if(NOT flat MATCHES "${expected}")
        message(FATAL_ERROR "the check did not say \"${expected}\":\n${output}")
    endif()
endfunction()

# A project of two layers, the link below the window, each including what it may.
function(clean_project root)
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/src/link/ZyCommUnit.h "#pragma once\n")
    file(WRITE ${root}/src/link/ZyCommUnit.cpp "#include \"link/ZyCommUnit.h\"\n")
    file(WRITE ${root}/src/app/MainForm.h "#pragma once\n#include \"link/ZyCommUnit.h\"\n#include <QWidget>\n")
    file(WRITE ${root}/tests/link/tst_link.cpp "#include \"app/MainForm.h\"\n#include \"tst_link.moc\"\n")
endfunction()

set(root ${WORK}/clean)
clean_project(${root})
run_check(${root} FALSE "includes in 4 files keep the table of layers")

set(root ${WORK}/upward)
clean_project(${root})
file(APPEND ${root}/src/link/ZyCommUnit.cpp "#include \"app/MainForm.h\"\n")
run_check(${root} TRUE "src/link/ZyCommUnit.cpp: \"app/MainForm.h\" reaches into src/app, which src/link may not include")

set(root ${WORK}/bare)
clean_project(${root})
file(APPEND ${root}/src/app/MainForm.h "#include \"ZyCommUnit.h\"\n")
run_check(${root} TRUE "src/app/MainForm.h: \"ZyCommUnit.h\" does not name its folder")

set(root ${WORK}/missing)
clean_project(${root})
file(APPEND ${root}/src/app/MainForm.h "#include \"link/Gone.h\"\n")
run_check(${root} TRUE "\"link/Gone.h\" finds no file under src/")

set(root ${WORK}/test-helper)
clean_project(${root})
file(WRITE ${root}/tests/support/Helper.h "#pragma once\n")
file(APPEND ${root}/src/link/ZyCommUnit.cpp "#include \"tests/support/Helper.h\"\n")
run_check(${root} TRUE "reaches from the program into tests/support/Helper.h")

set(root ${WORK}/two-names)
clean_project(${root})
file(WRITE ${root}/src/app/ZyCommUnit.h "#pragma once\n")
run_check(${root} TRUE "two headers named ZyCommUnit.h")

file(REMOVE_RECURSE ${WORK})
message("every planted fault refused")
