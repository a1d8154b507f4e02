# Installation of libkyr for consumers (component "kyr"): the shared library with its SONAME, the
# public headers as include/kyr/ (kyr.h and the header-only frame header reader), a relocatable
# pkg-config file, a CMake package giving kyr::kyr, the kyr tool and the thumbnailer.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_target_property(KYR_LIBRARY_VERSION kyr VERSION)
get_target_property(KYR_LIBRARY_SOVERSION kyr SOVERSION)
set(KYR_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(KYR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(KYR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kyr)

install(TARGETS kyr
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kyr)
# The player's copy, found at run time by the framework's decoder beside its own libraries.
install(TARGETS kyr
  LIBRARY DESTINATION ${PLAYER_LIBRARY_DIR} COMPONENT player NAMELINK_SKIP)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../kyr/kyr.h
    ${CMAKE_CURRENT_LIST_DIR}/../kyr/kyr_frame_header.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kyr COMPONENT kyr)
install(TARGETS kyr_cli kyr_thumbnailer
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kyr)
# The desktop's thumbnailer entry for .kyr files (run by file managers) and, with the player that
# opens them, the MIME type those files have.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../tools/kyr.thumbnailer
  DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers COMPONENT kyr)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../tools/kyr.mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kyr.xml COMPONENT player)

# The prefix is found from the .pc file's own place, so the installed tree can be moved.
file(RELATIVE_PATH KYR_PC_PREFIX_FROM_PCDIR
  /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KYR_PC_PREFIX_FROM_PCDIR "${KYR_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/../libkyr.pc.in ${CMAKE_CURRENT_BINARY_DIR}/libkyr.pc
  @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/libkyr.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT kyr)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kyrConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/kyrConfig.cmake
  INSTALL_DESTINATION ${KYR_INSTALL_CMAKEDIR}
  PATH_VARS KYR_INSTALL_LIBDIR KYR_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kyrConfigVersion.cmake
  VERSION ${KYR_LIBRARY_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/kyrConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/kyrConfigVersion.cmake
  DESTINATION ${KYR_INSTALL_CMAKEDIR} COMPONENT kyr)
