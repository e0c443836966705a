# CPack's project config file for a cross build, read by cpack for every generator: for the .deb
# it runs dpkg-shlibdeps on the built gmk as a package of the target architecture would, and
# hands the result to CPack as the package's Depends. Settings come from GmkCrossDebian.cmake.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(READ ${CPACK_GMK_BINARY_PATH_FILE} gmk_binary)
set(work ${CPACK_GMK_SHLIBDEPS_DIR})
file(REMOVE_RECURSE ${work})
# dpkg-shlibdeps runs inside a source package: it wants a debian/control, empty will do.
file(WRITE ${work}/debian/control "")
set(search_dirs)
foreach(dir IN LISTS CPACK_GMK_CROSS_LIBRARY_DIRS)
  list(APPEND search_dirs -l${dir})
endforeach()
# DEB_HOST_ARCH makes it read the binary with the target's objdump, search the target's library
# folders and take the target's entries of symbols files.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}
          ${CPACK_GMK_SHLIBDEPS} ${search_dirs} -O ${gmk_binary}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE shlibdeps_output
  ERROR_VARIABLE shlibdeps_errors
  RESULT_VARIABLE shlibdeps_result
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT shlibdeps_result EQUAL 0 OR NOT shlibdeps_output MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps for ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} failed "
                      "(${shlibdeps_result}): ${shlibdeps_errors}${shlibdeps_output}")
endif()
set(depends "${CMAKE_MATCH_1}")

# The libraries were found in the cross toolchain's packages (libc6-arm64-cross...). They carry
# the target's own libc6, libgcc-s1 and libstdc++6, at the same versions, and their shlibs and
# symbols files name either the cross package or the target package with its architecture
# (libc6:arm64). On the target both are the plain name: a package's dependency without a
# qualifier is one of its own architecture.
set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
string(REGEX REPLACE "-${arch}-cross([ ,(]|$)" "\\1" depends "${depends}")
string(REGEX REPLACE ":${arch}([ ,(]|$)" "\\1" depends "${depends}")
message(STATUS "dpkg-shlibdeps for ${arch}: Depends: ${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
