# A test program runs as a few processes, each a GoogleTest shard of its
# cases, instead of one process per case: starting a process that loads Qt
# costs more than most cases do. A failing case is named in the shard's
# output. SHARDS is how many processes the program's cases are spread over
# (more for programs that run longer, so that parallel runs stay balanced);
# COST is the program's expected run time in seconds, so that ctest starts
# the longest shards first.
function(velora_add_test_program target)
  cmake_parse_arguments(arg "UNITY" "SHARDS;PREFIX;COST" "ENVIRONMENT" ${ARGN})
  # UNITY: the program's sources are compiled in batches (cmake/Unity.cmake).
  if(arg_UNITY)
    velora_unity(${target})
  endif()
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  if(NOT arg_COST)
    set(arg_COST 1)
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  math(EXPR cost "${arg_COST} / ${arg_SHARDS} + 1")
  foreach(index RANGE ${last})
    set(name ${arg_PREFIX}${target})
    if(arg_SHARDS GREATER 1)
      string(APPEND name ".${index}")
    endif()
    add_test(NAME ${name} COMMAND ${target})
    set(environment GTEST_TOTAL_SHARDS=${arg_SHARDS} GTEST_SHARD_INDEX=${index} ${arg_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" COST ${cost} TIMEOUT 1200)
  endforeach()
endfunction()
