# Compiler settings shared by every target of the project.

add_library(gmk_options INTERFACE)
target_include_directories(gmk_options INTERFACE ${PROJECT_SOURCE_DIR})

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

# Adds a static library made of the given sources, with the project's settings.
function(gmk_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC gmk_options)
endfunction()

# Chooses the platform twin of a source: foo_posix.cpp or foo_win32.cpp.
function(gmk_platform_source out stem)
  if(WIN32)
    set(${out} ${stem}_win32.cpp PARENT_SCOPE)
  else()
    set(${out} ${stem}_posix.cpp PARENT_SCOPE)
  endif()
endfunction()
