# Every rounding of the keystream derivation is part of the file format, so the
# compiler must neither keep values in wider registers than their type, nor fuse
# a multiply and an add, nor reorder floating-point arithmetic.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "Velmar is built with GCC or Clang; ${CMAKE_CXX_COMPILER_ID} is not supported.")
endif()

add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
# GCC 13 and later honour -fexcess-precision=standard in C++; older ones reject
# it there. On x86-64 float and double arithmetic is done in SSE registers of
# exactly their width anyway (FLT_EVAL_METHOD 0), which the cipher asserts.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fexcess-precision=standard VELMAR_HAS_EXCESS_PRECISION_FLAG)
if(VELMAR_HAS_EXCESS_PRECISION_FLAG)
  add_compile_options(-fexcess-precision=standard)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-mfpmath=sse -msse2)
endif()

foreach(flags_var CMAKE_CXX_FLAGS CMAKE_C_FLAGS)
  if("${${flags_var}}" MATCHES "fast-math|Ofast|funsafe-math")
    message(FATAL_ERROR "${flags_var} asks for unsafe floating-point optimisation, which would change enciphered files.")
  endif()
endforeach()
