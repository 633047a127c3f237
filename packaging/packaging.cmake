# What `cmake --install` puts where, and the packages CPack makes of it: a
# release tarball (cpack -G TGZ) of the static program, and a Debian package
# (cpack -G DEB) of a dynamically linked one, as Debian links every program
# dynamically so that a mended C or C++ runtime reaches them all.
include(GNUInstallDirs)
# Packaging runs against a finished build; it must not rebuild under a test
# that packs the tree it runs from.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(PINWRIGHT_MAINTAINER "pinwright maintainers <maintainers@pinwright.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(PINWRIGHT_HOMEPAGE "https://pinwright.invalid/"
    CACHE STRING "Homepage named in the Debian package")
# A package made here, not by Debian, is revision 1 of its upstream release;
# its changelog.gz is then CHANGELOG.md itself, as Debian has it for
# upstream changelogs.
set(PINWRIGHT_DEBIAN_REVISION 1)

# Components: an install and the tarball take `program`, `manual` and
# `notices`; the Debian package takes `manual` and `debian`, its own
# program and notices in Debian's forms.
set(debian_program pinwright)
if(PINWRIGHT_STATIC)
  add_executable(pinwright_dynamic src/cli/main.cpp)
  target_link_libraries(pinwright_dynamic PRIVATE pinwright_core EXPAT::EXPAT)
  set_target_properties(pinwright_dynamic PROPERTIES OUTPUT_NAME pinwright
                        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/dynamic)
  set(debian_program pinwright_dynamic)
endif()
install(TARGETS pinwright DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(TARGETS ${debian_program} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debian
        EXCLUDE_FROM_ALL)

# Debian wants manuals and changelogs compressed by `gzip -9n`: the most,
# and with no name or time stamp, so that the same files make the same
# package. Without gzip they are installed as they are.
find_program(PINWRIGHT_GZIP gzip)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/compressed)
set(compressed_files)
function(install_compressed file name destination component)
  if(NOT PINWRIGHT_GZIP)
    install(FILES ${file} RENAME ${name} DESTINATION ${destination} COMPONENT ${component} ${ARGN})
    return()
  endif()
  set(gz ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${gz} COMMAND ${PINWRIGHT_GZIP} -9nc ${file} > ${gz}
                     DEPENDS ${file} VERBATIM)
  install(FILES ${gz} DESTINATION ${destination} COMPONENT ${component} ${ARGN})
  set(compressed_files ${compressed_files} ${gz} PARENT_SCOPE)
endfunction()

install_compressed(${PROJECT_SOURCE_DIR}/doc/pinwright.1 pinwright.1
                   ${CMAKE_INSTALL_MANDIR}/man1 manual)
install(FILES completion/pinwright.bash RENAME pinwright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT manual)
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT notices)

# Debian's copyright file in its machine-readable form, with the licence
# and the holders taken from LICENSE, the one place they are written; the
# licence's lines are indented by one space there, "." for an empty one.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
file(READ LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)\n\n(.+[^\n])" licence "${licence}")
set(PINWRIGHT_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" licence "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " PINWRIGHT_LICENSE_TEXT " ${licence}")
configure_file(packaging/copyright.in copyright @ONLY)
# Only its own revision is Debian's to describe; the date follows
# SOURCE_DATE_EPOCH where that is set.
string(TIMESTAMP PINWRIGHT_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(packaging/changelog.Debian.in changelog.Debian @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
install_compressed(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog ${CMAKE_INSTALL_DOCDIR} debian
                   EXCLUDE_FROM_ALL)
install_compressed(${PROJECT_BINARY_DIR}/changelog.Debian changelog.Debian
                   ${CMAKE_INSTALL_DOCDIR} debian EXCLUDE_FROM_ALL)
install(FILES packaging/lintian-overrides RENAME pinwright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT debian EXCLUDE_FROM_ALL)
add_custom_target(compressed_files ALL DEPENDS ${compressed_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pinwright)
set(CPACK_PACKAGE_VENDOR "pinwright")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KiCad schematic symbols from the command line")
# The extended description; the synopsis line comes from the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "pinwright turns a device name, a layout keyword (DIL, QUAD, LINE or BLOCK)
and a list of pin names or a pin table into a KiCad schematic symbol, in a
new EESchema legacy library (version 2.3) or added to a .lib or .kicad_sym
library, optionally drawn by KiCad's Library Conventions and grouped by
function, with its footprint, datasheet and description.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PINWRIGHT_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PINWRIGHT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PINWRIGHT_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL manual debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
