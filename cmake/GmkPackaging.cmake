# Install rules and packages: `cmake --install` lays out gmk with its man page, shell completions and
# license in the places users and package managers expect, and CPack turns the same tree into a .deb
# and a .tar.gz (a .zip on Windows).
#
# The author, the home page and the source address are build settings of app/CMakeLists.txt
# (GMK_AUTHOR, GMK_HOME_PAGE, GMK_SOURCE_REPOSITORY) and the version is the project's; they are
# read from there, never repeated. The license text comes from LICENSE.

include(GNUInstallDirs)

set(GMK_PACKAGE_NAME "glowmark")
set(GMK_PACKAGE_MAINTAINER "${GMK_AUTHOR} <glowmark@example.org>"
    CACHE STRING "Maintainer of the .deb (name and mail address)")
set(GMK_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${GMK_PACKAGE_NAME}")

if(WIN32)
  # A Windows folder holds the program and its texts side by side: unzip it and run gmk.exe.
  install(TARGETS gmk RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  install(TARGETS gmk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${GMK_DOC_DIR})
endif()

if(UNIX)
  set(gmk_pkg_dir ${PROJECT_BINARY_DIR}/packaging)
  find_program(GMK_GZIP gzip REQUIRED)

  # Debian's machine-readable copyright file carries the license body as an indented paragraph, an
  # empty line written as " .". The body and the copyright line come from LICENSE itself, so the
  # two cannot drift apart.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE gmk_license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" gmk_copyright_line "${gmk_license}")
  set(GMK_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
  string(FIND "${gmk_license}" "Permission is hereby granted" gmk_body_start)
  string(SUBSTRING "${gmk_license}" ${gmk_body_start} -1 gmk_license_body)
  string(STRIP "${gmk_license_body}" gmk_license_body)
  string(REGEX REPLACE "\n\n" "\n.\n" gmk_license_body "${gmk_license_body}")
  string(REGEX REPLACE "\n" "\n " gmk_license_body "${gmk_license_body}")
  set(GMK_LICENSE_BODY " ${gmk_license_body}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${gmk_pkg_dir}/copyright @ONLY)

  # The changelog's date is the release date of the program, so that the package is the same
  # whenever it is built.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${gmk_pkg_dir}/changelog @ONLY)

  # Man pages and changelogs go out compressed with maximum compression and no time stamp in the
  # gzip header (gzip -9n), as Debian's policy asks; man and zless read them as they are.
  set(gmk_compressed)
  foreach(pair "${PROJECT_SOURCE_DIR}/docs/gmk.1|gmk.1.gz" "${gmk_pkg_dir}/changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(
      OUTPUT ${gmk_pkg_dir}/${target}
      COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GMK_GZIP} ${source} ${gmk_pkg_dir}/${target}
      DEPENDS ${source}
      COMMENT "Compressing ${target}"
      VERBATIM)
    list(APPEND gmk_compressed ${gmk_pkg_dir}/${target})
  endforeach()
  add_custom_target(gmk_docs ALL DEPENDS ${gmk_compressed})

  install(FILES ${gmk_pkg_dir}/gmk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${gmk_pkg_dir}/copyright ${gmk_pkg_dir}/changelog.gz DESTINATION ${GMK_DOC_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/completions/gmk.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME gmk)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/_gmk
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
  # Debian's zsh looks in /usr/share/zsh/vendor-completions and not in /usr/share/zsh/site-functions
  # (only in the /usr/local one), so the .deb would hide the completion without this link.
  file(MAKE_DIRECTORY ${gmk_pkg_dir}/zsh-vendor)
  file(CREATE_LINK ../site-functions/_gmk ${gmk_pkg_dir}/zsh-vendor/_gmk SYMBOLIC)
  install(FILES ${gmk_pkg_dir}/zsh-vendor/_gmk
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/gmk.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()

# --- CPack ----------------------------------------------------------------------------------------

set(CPACK_PACKAGE_NAME ${GMK_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "${GMK_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${GMK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "highlights chosen substrings of a text in terminal colours")
set(CPACK_PACKAGE_HOMEPAGE_URL "${GMK_HOME_PAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR "ZIP")
elseif(GMK_STATIC)
  # A static binary is for machines whose own packages it does not use: a .deb of it would be
  # a Debian package that ignores Debian's libraries.
  set(CPACK_GENERATOR "TGZ")
else()
  set(CPACK_GENERATOR "TGZ;DEB")
endif()

# Release archives say what they hold: glowmark-<version>-<os>-<arch>[-static]. The native Linux
# build keeps CPack's own name, glowmark-<version>-Linux, which its package test looks for.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" gmk_arch)
if(gmk_arch MATCHES "^(amd64|x64)$")
  set(gmk_arch x86_64)
endif()
string(TOLOWER "${CMAKE_SYSTEM_NAME}" gmk_os)
if(WIN32 OR GMK_STATIC OR CMAKE_CROSSCOMPILING)
  set(CPACK_PACKAGE_FILE_NAME "${GMK_PACKAGE_NAME}-${PROJECT_VERSION}-${gmk_os}-${gmk_arch}")
  if(GMK_STATIC)
    string(APPEND CPACK_PACKAGE_FILE_NAME "-static")
  endif()
endif()

# .deb: glowmark_<version>_<arch>.deb. The version has no Debian revision: the package is built
# from this tree, not from a separate packaging of it, so it is a native package, and its
# changelog is share/doc/glowmark/changelog.gz.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME ${GMK_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GMK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GMK_HOME_PAGE}")
# --home hands the address to xdg-open.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPack puts the summary in front and indents every line of the long description itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "gmk writes a text to standard output and shows chosen substrings of it in
chosen colours. The text comes from the command line, from another
command's output piped into it, or from both. Each -t option names a text to
highlight, -c its foreground and background colours and -s whether case
matters; -l adds colours for words common in logs such as Error, Failed,
Warning and Success.")

# Dependencies are what the binary really links against, as dpkg-shlibdeps (package dpkg-dev)
# computes them; without it the list is stated by hand for a dynamically linked C++ program.
find_program(GMK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(UNIX AND CMAKE_CROSSCOMPILING)
  include(GmkCrossDebian)
elseif(GMK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
