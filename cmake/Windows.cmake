# The Windows build (included from the top CMakeLists.txt on WIN32): the programs' file properties and
# icon, what `cmake --install` puts beside them so that the folder runs on a computer with nothing else
# installed, and the test programs run under wine when cross-built on Linux (scripts/windows.sh).
enable_language(RC)

# The Qt prefix the programs link: its DLLs, plug-ins and (beside it) the other libraries of
# scripts/windows-deps.sh.
set(zy_windows_qt_bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
set(zy_windows_qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})

# Cross-built test programs run under wine, each in a prefix of its own (tools/wine-run.sh). Set before
# the tests are declared: each test takes the emulator when it is added.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env ZY_WINE_TEMPLATE=${PROJECT_BINARY_DIR}/wine/template
        ZY_WINE_PATH=${zy_windows_qt_bin} bash ${PROJECT_SOURCE_DIR}/tools/wine-run.sh)
endif()

# zy_windows_program(TARGET DESCRIPTION): the version and the description in the program's file properties,
# and the program's icon.
function(zy_windows_program target description)
    set(ZY_RC_NAME ${target})
    set(ZY_RC_DESCRIPTION "${description}")
    set(ZY_RC_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/zybeaconcfg.ico)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${PROJECT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/${target}.rc)
endfunction()

# What the installed programs need beside them: Qt's plug-ins for the platforms (the screen, and offscreen
# for the PDF writer), the style and the SQL drivers; Qt's own French texts; qt.conf, which says where those
# are; then every DLL that any of the programs, modules and plug-ins names, found in the Qt prefix and the
# compiler's run-time folders (Windows' own DLLs are the system's).
function(zy_windows_install_runtime)
    if(NOT MINGW)
        return() # an MSVC build gets Qt's libraries and plug-ins from windeployqt (README)
    endif()
    set(plugins platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
                sqldrivers/qsqlite.dll sqldrivers/qsqlpsql.dll)
    set(installed_plugins)
    foreach(plugin IN LISTS plugins)
        get_filename_component(folder ${plugin} DIRECTORY)
        if(EXISTS ${zy_windows_qt_plugins}/${plugin})
            install(FILES ${zy_windows_qt_plugins}/${plugin} DESTINATION ${CMAKE_INSTALL_BINDIR}/plugins/${folder})
            list(APPEND installed_plugins ${CMAKE_INSTALL_BINDIR}/plugins/${plugin})
        else()
            message(WARNING "Qt's plug-in ${plugin} is missing from ${zy_windows_qt_plugins}")
        endif()
    endforeach()
    install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_fr.qm
            DESTINATION ${CMAKE_INSTALL_BINDIR}/translations OPTIONAL)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf DESTINATION ${CMAKE_INSTALL_BINDIR})

    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                    OUTPUT_VARIABLE runtime_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(compiler_runtime ${runtime_dll} DIRECTORY)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                    OUTPUT_VARIABLE thread_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(thread_runtime ${thread_dll} DIRECTORY)
    string(REGEX REPLACE "strip$" "objdump" objdump "${CMAKE_STRIP}")
    install(CODE "
        cmake_policy(SET CMP0057 NEW)
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${objdump})
        set(bin \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(GLOB files \"\${bin}/*.exe\" \"\${bin}/*.dll\")
        foreach(plugin ${installed_plugins})
            list(APPEND files \"\${CMAKE_INSTALL_PREFIX}/\${plugin}\")
        endforeach()
        # CMake asks for Windows' names in lower case; on this file system the case counts, so a name it
        # could not find is looked for again by its lower case, and what that finds is looked into too.
        set(available)
        foreach(folder ${zy_windows_qt_bin} ${compiler_runtime} ${thread_runtime})
            file(GLOB found \"\${folder}/*.dll\")
            list(APPEND available \${found})
        endforeach()
        set(copied)
        while(files)
            file(GET_RUNTIME_DEPENDENCIES LIBRARIES \${files}
                 RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved
                 DIRECTORIES ${zy_windows_qt_bin} ${compiler_runtime} ${thread_runtime}
                 PRE_EXCLUDE_REGEXES [[^api-ms-]] [[^ext-ms-]])
            foreach(library IN LISTS available)
                get_filename_component(name \${library} NAME)
                string(TOLOWER \${name} name)
                if(name IN_LIST unresolved)
                    list(APPEND resolved \${library})
                endif()
            endforeach()
            set(files)
            foreach(library IN LISTS resolved)
                if(NOT library IN_LIST copied)
                    file(INSTALL \${library} DESTINATION \${bin})
                    list(APPEND copied \${library})
                    list(APPEND files \${library})
                endif()
            endforeach()
        endwhile()
    ")
endfunction()
