# The .deb of a cross build (included by GmkPackaging.cmake): the target's Debian architecture,
# and its dependencies computed by dpkg-shlibdeps against the cross toolchain's libraries.
#
# CPack would ask dpkg for the architecture and run dpkg-shlibdeps as for the build machine: an
# amd64 package, and libraries looked for among the build machine's own. Instead the
# architecture comes from the compiler's target, and dpkg-shlibdeps runs at packaging time
# (GmkCrossShlibdeps.cmake, CPack's project config file) for that architecture, with the
# toolchain's library folder to search.

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                OUTPUT_VARIABLE gmk_target_triple OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(GMK_DPKG_ARCHITECTURE dpkg-architecture)
if(GMK_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${GMK_DPKG_ARCHITECTURE} -t${gmk_target_triple} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE gmk_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(gmk_deb_arch arm64)
endif()
if(NOT gmk_deb_arch)
  message(WARNING "No Debian architecture for ${gmk_target_triple}: the .deb would be mislabelled")
  return()
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${gmk_deb_arch})

if(NOT GMK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  return()
endif()

# The folders the compiler links the C and C++ runtime from.
set(gmk_cross_lib_dirs)
foreach(lib libc.so.6 libstdc++.so.6 libgcc_s.so.1)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${lib}
                  OUTPUT_VARIABLE lib_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${lib_path}" AND EXISTS "${lib_path}")
    file(REAL_PATH "${lib_path}" lib_path)
    get_filename_component(lib_dir "${lib_path}" DIRECTORY)
    list(APPEND gmk_cross_lib_dirs ${lib_dir})
  endif()
endforeach()
list(REMOVE_DUPLICATES gmk_cross_lib_dirs)

set(CPACK_GMK_SHLIBDEPS ${GMK_DPKG_SHLIBDEPS})
set(CPACK_GMK_CROSS_LIBRARY_DIRS ${gmk_cross_lib_dirs})
set(CPACK_GMK_SHLIBDEPS_DIR ${PROJECT_BINARY_DIR}/packaging/shlibdeps)
set(CPACK_GMK_BINARY_PATH_FILE ${PROJECT_BINARY_DIR}/packaging/gmk-binary-path.txt)
file(GENERATE OUTPUT ${CPACK_GMK_BINARY_PATH_FILE} CONTENT "$<TARGET_FILE:gmk>")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/GmkCrossShlibdeps.cmake)
