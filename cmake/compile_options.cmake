# The language level and warnings of every target, also of the fuzz targets' own clang project.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
add_compile_options(-Wall -Wextra)
option(DORV_WERROR "Treat warnings as errors" ON)
if(DORV_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12 at -O3 reports -Wrestrict inside libstdc++ for plain chains of string operator+, with
# offsets no string can have (GCC bug 105329, fixed in 13): the warning is off for those
# compilers only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
