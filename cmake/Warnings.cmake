# Project-wide compile rules: strict warnings, no contraction of floating
# point expressions (results must not depend on FMA availability).
add_compile_options(-Wall -Wextra -Werror -ffp-contract=off)
# g++ 12 at -O3 reports overlapping copies inside std::string's own
# concatenation of a literal and a temporary (GCC bug 105329), in any code
# that writes "text " + std::to_string(n); its later releases do not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

if(VELORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELORA_TSAN)
  # Compiled in only where threads run (velora_tsan_instrument and the test
  # programs); every program links the runtime.
  set(VELORA_TSAN_OPTIONS -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(VELORA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# After every -fsanitize above, which would turn it on again: the threads
# binding calls the entry points it looks up through its own table's
# pointer types, which clang's function-type check refuses.
if((VELORA_SANITIZE OR VELORA_FUZZ) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fno-sanitize=function)
endif()
