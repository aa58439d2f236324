# AddressSanitizer and UndefinedBehaviorSanitizer over every target, for the sanitizer lane
# (make test-sanitize, in a build directory of its own). Undefined behaviour ends the program
# there, so a test sees it fail.
option(FOTOREN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(FOTOREN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer's coverage over every library, for the fuzz targets (make fuzz, clang only).
option(FOTOREN_FUZZ "Build the fuzz targets with libFuzzer (clang)" OFF)
if(FOTOREN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
