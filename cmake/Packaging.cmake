# Installation beyond the programs (manual pages, AppStream metadata, documentation) and the Debian
# package: `cmake --build build --target package` makes zybeaconcfg_<version>_<arch>.deb.
# Included from the top-level CMakeLists.txt after the programs' own install rules.

if(NOT UNIX OR APPLE)
    return()
endif()

set(ZY_PACKAGE_NAME zybeaconcfg)
set(ZY_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(ZY_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${ZY_PACKAGE_NAME})
set(ZY_METAINFO ${ZY_PACKAGING_DIR}/org.example.zybeaconcfg.metainfo.xml)

# The newest release in the AppStream file and in the changelog must be this version: the software list
# and `apt changelog` would otherwise tell of another one.
file(READ ${ZY_METAINFO} zy_metainfo_text)
if(NOT zy_metainfo_text MATCHES "<release version=\"([^\"]+)\" date=\"([0-9-]+)\"")
    message(FATAL_ERROR "${ZY_METAINFO}: no <release version=... date=...> entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${ZY_METAINFO}: the newest release is ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(ZY_MANUAL_DATE ${CMAKE_MATCH_2})
file(STRINGS ${ZY_PACKAGING_DIR}/changelog zy_changelog_top LIMIT_COUNT 1)
if(NOT zy_changelog_top MATCHES "^${ZY_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "${ZY_PACKAGING_DIR}/changelog: the newest entry is not ${PROJECT_VERSION}: ${zy_changelog_top}")
endif()

# Manual pages and the changelog, compressed as Debian wants them (-n: no name or time stamp inside).
find_program(ZY_GZIP gzip REQUIRED)
set(zy_compressed)
foreach(page zybeacon zybeacon-sim zybeaconcfg)
    configure_file(${ZY_PACKAGING_DIR}/man/${page}.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 @ONLY)
    list(APPEND zy_compressed man/${page}.1)
endforeach()
configure_file(${ZY_PACKAGING_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog COPYONLY)
list(APPEND zy_compressed doc/changelog)
set(zy_compressed_outputs)
foreach(file IN LISTS zy_compressed)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz
                       COMMAND ${ZY_GZIP} -9 -n -f -k ${CMAKE_CURRENT_BINARY_DIR}/${file}
                       DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
                       VERBATIM)
    list(APPEND zy_compressed_outputs ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(zy_compressed_docs ALL DEPENDS ${zy_compressed_outputs})

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/zybeacon.1.gz ${CMAKE_CURRENT_BINARY_DIR}/man/zybeacon-sim.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/man/zybeaconcfg.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZY_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# README.md keeps its links: the documents and pictures it names sit in docs/ beside it.
install(FILES README.md ${ZY_PACKAGING_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${ZY_DOC_DIR})
# The team server's tables and roles, for its administrator to read and run (zybeacon sync --create-schema
# runs the same).
install(FILES src/history/TeamSchema.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/${ZY_PACKAGE_NAME} RENAME team-schema.sql)
install(FILES docs/command-line.md docs/simulator.md docs/window-at-start-up.png docs/window-demo-after-refresh.png
        DESTINATION ${ZY_DOC_DIR}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZY_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZyBeaconCfg developers")
set(CPACK_PACKAGE_CONTACT "ZyBeaconCfg developers <zybeaconcfg@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for flashing light beacons")
# Lines of at most 79 characters: the control file's extended description is read on terminals.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reads and changes the configuration of a flashing light beacon over the
beacon's own Wi-Fi access point: its node address, firmware version, clock
and battery voltage, its operating mode, flash pattern and seven schedules.

The package holds the window zybeaconcfg, the command-line client zybeacon
for scripts and backups, and the simulated beacon zybeacon-sim for trying
and training without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the libraries the programs link (dpkg-shlibdeps), not written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The history opens its file through Qt SQL's SQLite driver, and the team server through its PostgreSQL
# driver: plugins loaded at run time. The French window loads Qt's own translations (file dialogs, message
# boxes). The computed dependencies can see none of them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n")
# Joining the beacons' networks from the client goes through NetworkManager; without it everything else
# works and the client says that joining is not available. The keyring module's QtKeychain (found by
# dpkg-shlibdeps) reaches the Secret Service through libsecret, which it loads at run time; without it no
# passphrase can be kept in the keyring, and everything else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "network-manager, libsecret-1-0")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Directories the package shares with the system stay the system's (0755 root, as dpkg expects).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")
# The package is this project's only when it is the build's own: inside another build (add_subdirectory),
# the packages are that project's to make, and its install rules take ours.
if(PROJECT_IS_TOP_LEVEL)
    include(CPack)
endif()
