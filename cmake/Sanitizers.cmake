# Instrumented builds. Every target links skyvane_options, so the flags reach all of
# our code; Qt and the other system libraries stay as Debian built them.
#
#   SKYVANE_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer (scripts/test.sh --sanitize)
#   SKYVANE_FUZZ      the same plus libFuzzer coverage, and the targets in fuzz/ (clang only;
#                     scripts/fuzz.sh)
option(SKYVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SKYVANE_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(SKYVANE_SANITIZE OR SKYVANE_FUZZ)
  set(_skyvane_san -fsanitize=address,undefined)
  target_compile_options(skyvane_options INTERFACE ${_skyvane_san}
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(skyvane_options INTERFACE ${_skyvane_san})
endif()

if(SKYVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SKYVANE_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(skyvane_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
