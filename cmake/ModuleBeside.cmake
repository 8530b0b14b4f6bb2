# The modules the programs load at run time (the chart, the PDF report, the keyring, the demo's beacon) are
# looked for beside the program in the build tree: zy_module_beside(MODULE PROGRAM...) puts a copy of the
# module in the current folder for the programs given, kept up to date with it. It is the only way a program
# gets a module beside it: the copier is its own business. One copy per module and folder, the copier named
# from the folder's place in this project's build tree, so the name stays the same when the project is
# built inside another (add_subdirectory). On Windows every program and module is built in one folder, so
# the module is only built first.
function(zy_module_beside module)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/${CMAKE_SHARED_MODULE_PREFIX}${module}${CMAKE_SHARED_MODULE_SUFFIX})
    file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    string(MAKE_C_IDENTIFIER "zy_copy_${module}_to_${folder}" copier)
    if(WIN32 AND NOT TARGET ${copier})
        # Already built beside every program (the top CMakeLists.txt): nothing to copy.
        add_custom_target(${copier})
        add_dependencies(${copier} ${module})
    elseif(NOT TARGET ${copier})
        add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${module}> ${copy}
                           DEPENDS ${module} VERBATIM)
        add_custom_target(${copier} DEPENDS ${copy})
    endif()
    foreach(program IN LISTS ARGN)
        add_dependencies(${program} ${copier})
    endforeach()
endfunction()
