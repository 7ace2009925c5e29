# Installing Tessel as a Linux system expects: the versioned plug-in with its development link,
# the public header, the tessel command, the sample tables, examples and man pages, a CMake
# package (find_package(Tessel), target Tessel::tessel), a pkg-config file, and a Debian
# package made by CPack (`make package`). Every path is relative to the prefix, so that one
# build installs anywhere (`cmake --install build --prefix DIR`) and packages for /usr.

# Debian and its derivatives keep libraries in the multiarch folder under any prefix (the
# loader, pkg-config and find_package all look there); GNUInstallDirs only does so for /usr.
if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} AND CMAKE_LIBRARY_ARCHITECTURE
   AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
      "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tessel)
set(TESSEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessel)

# --- The plug-in: libtessel.so.1 is what hosts load at run time; libtessel.so links them.
set_target_properties(tessel PROPERTIES VERSION ${PROJECT_VERSION}
                                        SOVERSION ${PROJECT_VERSION_MAJOR})
# Hosts built against an installed tree take the installed header, not this source tree's.
set_property(TARGET tessel PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>"
             "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
install(TARGETS tessel EXPORT TesselTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/tessel/tessel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessel)

# --- The command finds the plug-in and the sample tables relative to itself when installed.
file(RELATIVE_PATH _libdir_from_bindir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH _datadir_from_bindir ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${TESSEL_INSTALL_DATADIR})
set_property(SOURCE tools/install_paths.cc APPEND PROPERTY COMPILE_DEFINITIONS
             "TESSEL_LIBDIR_FROM_BINDIR=\"${_libdir_from_bindir}\""
             "TESSEL_DATADIR_FROM_BINDIR=\"${_datadir_from_bindir}\""
             "TESSEL_PLUGIN_SONAME=\"libtessel.so.${PROJECT_VERSION_MAJOR}\"")
install(TARGETS tessel_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- Data, examples and documents.
install(DIRECTORY ${TESSEL_SAMPLE_DIR}/ DESTINATION ${TESSEL_INSTALL_DATADIR}/sample
        FILES_MATCHING PATTERN "*.csv.enc")
install(DIRECTORY examples/ DESTINATION ${TESSEL_INSTALL_DATADIR}/examples)
install(FILES README.md cmake/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- Man pages, written in roff under man/, and the package's changelog: compressed at build
# time, as Debian keeps them.
set(TESSEL_PACKAGE_MAINTAINER "The Tessel developers <tessel@localhost>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")
configure_file(cmake/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
file(GLOB _man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(_man_outputs)
set(_documents)
set(_texts ${CMAKE_BINARY_DIR}/package/changelog)
foreach(_page ${_man_pages})
  # The pages' headers carry the version, filled in here so that they cannot fall behind.
  get_filename_component(_name ${_page} NAME)
  configure_file(${_page} ${CMAKE_BINARY_DIR}/man/${_name} @ONLY)
  list(APPEND _texts ${CMAKE_BINARY_DIR}/man/${_name})
endforeach()
foreach(_text ${_texts})
  get_filename_component(_name ${_text} NAME)
  set(_out ${CMAKE_BINARY_DIR}/documents/${_name}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/documents
    COMMAND gzip -9 -n -c ${_text} > ${_out}
    DEPENDS ${_text} VERBATIM)
  list(APPEND _documents ${_out})
  if(NOT _name STREQUAL "changelog")
    list(APPEND _man_outputs ${_out})
  endif()
endforeach()
add_custom_target(documents ALL DEPENDS ${_documents})
install(FILES ${_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/documents/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- find_package(Tessel): the imported target Tessel::tessel and where the samples are.
install(EXPORT TesselTargets NAMESPACE Tessel:: DESTINATION ${TESSEL_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/TesselConfig.cmake.in
  ${CMAKE_BINARY_DIR}/TesselConfig.cmake INSTALL_DESTINATION ${TESSEL_INSTALL_CMAKEDIR}
  PATH_VARS TESSEL_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TesselConfig.cmake ${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
        DESTINATION ${TESSEL_INSTALL_CMAKEDIR})

# --- pkg-config: the prefix is only known when installing (--prefix, or /usr when packaging),
# so the file is written then, into the destination itself; DESTDIR is honoured.
set(TESSEL_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")  # filled in at install time
configure_file(cmake/tessel.pc.in ${CMAKE_BINARY_DIR}/tessel.pc.in @ONLY)
install(CODE "
  set(_pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/tessel.pc\")
  message(STATUS \"Installing: \${_pc}\")
  configure_file(\"${CMAKE_BINARY_DIR}/tessel.pc.in\" \"\${_pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_pc}\")")

# --- The Debian package: `make package`, or cpack --config build/CPackConfig.cmake.
# Installing and packaging take the outputs as they are instead of building everything first
# (tests and benchmarks included), so that the tests can package the build they run in; the
# top-level Makefile's install and package targets build what is installed first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "casemix grouping plug-in (Healthcare Resource Groups) and its command-line host")
# The first line of the control file's description is the summary; these lines follow it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Tessel assigns Healthcare Resource Groups to patient spells given as JSON,
by one of seven grouping methods, from six enciphered reference tables.
The package holds the plug-in libtessel.so with its header, CMake and
pkg-config files, the tessel command for batch grouping, a small
illustrative set of sample tables and example requests.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends is computed from the binaries, and the package states what its library provides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# A library in /usr/lib needs the loader cache refreshed: the ldconfig trigger does it as
# Debian expects; CPack's postinst and postrm also run ldconfig, which costs only a moment.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/package/triggers)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The pkg-config step above writes to DESTDIR + prefix; this makes CPack stage that way.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)

# --- Tests: the layout module's test (in tools_tests) expects the folders configured here; the
# install, the two host builds and the package are tested as a person would use them, from
# this build's outputs.
if(TESSEL_BUILD_TESTS)
  if(TARGET tools_tests)
    target_compile_definitions(tools_tests PRIVATE
                               "TESSEL_LIBDIR_FROM_BINDIR=\"${_libdir_from_bindir}\""
                               "TESSEL_DATADIR_FROM_BINDIR=\"${_datadir_from_bindir}\"")
  endif()
  set(_install_test bash ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh)
  set(_install_args ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_INSTALL_LIBDIR})
  set(_prefix ${CMAKE_BINARY_DIR}/tests/install-prefix)
  add_test(NAME install.tree COMMAND ${_install_test} tree ${_install_args} ${_prefix})
  add_test(NAME install.find_package
           COMMAND ${_install_test} find-package ${_install_args} ${_prefix})
  add_test(NAME install.pkg_config COMMAND ${_install_test} pkg-config ${_install_args} ${_prefix})
  add_test(NAME install.remove_prefix COMMAND ${CMAKE_COMMAND} -E rm -rf ${_prefix})
  add_test(NAME install.debian_package COMMAND ${_install_test} package ${_install_args}
           ${CMAKE_BINARY_DIR}/tests/install-package)
  set_tests_properties(install.tree PROPERTIES FIXTURES_SETUP tessel_prefix)
  set_tests_properties(install.find_package install.pkg_config PROPERTIES
                       FIXTURES_REQUIRED tessel_prefix)
  set_tests_properties(install.remove_prefix PROPERTIES FIXTURES_CLEANUP tessel_prefix)
  # Both installs run the build's install script, which writes its manifest into the build.
  set_tests_properties(install.tree install.debian_package PROPERTIES RESOURCE_LOCK tessel_install)
  if(TESSEL_SANITIZE)
    # A sanitized plug-in leaves the sanitizer runtime to the program that loads it.
    set_tests_properties(install.find_package install.pkg_config PROPERTIES
                         ENVIRONMENT "HOST_CFLAGS=-fsanitize=${TESSEL_SANITIZE}")
  endif()
endif()
