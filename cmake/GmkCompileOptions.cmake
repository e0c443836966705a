# Compiler settings shared by every target of the project.

add_library(gmk_options INTERFACE)

if(MSVC)
  target_compile_options(gmk_options INTERFACE /W4)
else()
  target_compile_options(gmk_options INTERFACE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12 at -O2/-O3 warns about overlapping memcpy inside std::string's own operator+
    # (GCC bug 105329), a false positive in library code we cannot change.
    target_compile_options(gmk_options INTERFACE -Wno-restrict)
  endif()
  if(GMK_WARNINGS_AS_ERRORS)
    target_compile_options(gmk_options INTERFACE -Werror)
  endif()
endif()

if(GMK_SANITIZE)
  set(gmk_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(gmk_options INTERFACE ${gmk_sanitizers})
  target_link_options(gmk_options INTERFACE ${gmk_sanitizers})
endif()

# Code names a header by its folder: #include "console/color_spec.h". Each target sees a folder
# through an include directory that holds only that folder (a link to it), given to the target
# itself and, with PUBLIC, to whatever links it; so a library can include only what it links, and
# an include of a library above it fails to build.
function(gmk_include_folder target scope folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
      # Without links (some Windows set-ups) the folders are seen from the project root, as
      # one tree: everything builds, but the layering is no longer checked.
      message(STATUS "No link for ${folder} (${linked}): include layering not enforced")
      target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
      return()
    endif()
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Adds a static library made of the given sources of the current folder, with the project's
# settings; the folder's headers are public.
function(gmk_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC gmk_options)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  gmk_include_folder(${name} PUBLIC ${folder})
endfunction()

# Chooses the platform twin of a source: foo_posix.cpp or foo_win32.cpp.
function(gmk_platform_source out stem)
  if(WIN32)
    set(${out} ${stem}_win32.cpp PARENT_SCOPE)
  else()
    set(${out} ${stem}_posix.cpp PARENT_SCOPE)
  endif()
endfunction()

# Chooses the twin of a source for the processor's family of vector instruction sets:
# foo_x86.cpp on x86-64 (with g++ or clang, whose target attribute compiles a function for a set
# beyond the baseline), foo_neon.cpp on arm64 where there is one, else foo_scalar.cpp.
function(gmk_processor_source out stem)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
  set(source ${stem}_scalar.cpp)
  if(processor MATCHES "^(x86_64|amd64)$" AND NOT MSVC)
    set(source ${stem}_x86.cpp)
    if(MINGW)
      # Windows keeps the stack aligned to 16 bytes only, and g++ may still spill an AVX2
      # register with an aligned move: the assembler makes every such move an unaligned one.
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS
                                  -Wa,-muse-unaligned-vector-move)
    endif()
  elseif(processor MATCHES "^(aarch64|arm64)$"
         AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${stem}_neon.cpp)
    set(source ${stem}_neon.cpp)
  endif()
  set(${out} ${source} PARENT_SCOPE)
endfunction()
