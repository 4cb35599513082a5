# Every rounding of the keystream derivation is part of the file format, so the
# compiler must neither keep values in wider registers than their type, nor fuse
# a multiply and an add, nor reorder floating-point arithmetic.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "Velmar is built with GCC or Clang; ${CMAKE_CXX_COMPILER_ID} is not supported.")
endif()

add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fexcess-precision=standard)
endif()

foreach(flags_var CMAKE_CXX_FLAGS CMAKE_C_FLAGS)
  if("${${flags_var}}" MATCHES "fast-math|Ofast|funsafe-math")
    message(FATAL_ERROR "${flags_var} asks for unsafe floating-point optimisation, which would change enciphered files.")
  endif()
endforeach()
