# Batched compilation: a target's sources are compiled eight to a file, so
# that each batch parses the heavy headers (Qt, GoogleTest) once instead of
# eight times; a build from nothing costs about half as much. A helper in
# one file's anonymous namespace must then not repeat a name of another file
# of the target.
#
# The batch files name their sources by paths relative to themselves, not
# absolute ones, so two checkouts of the same commit produce the same batch
# files and share the compiler cache. Configure with -DVELORA_UNITY=OFF for
# the quickest rebuild after editing one file.
option(VELORA_UNITY "Compile sources in batches of eight" ON)

# Called at the end of the target's directory, when all its sources are in.
function(velora_write_batches target)
  get_target_property(sources ${target} SOURCES)
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  # A source another target of this folder compiles too stays a source of
  # its own: its batch setting would reach that target as well.
  set(shared "")
  get_property(neighbours DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(neighbour IN LISTS neighbours)
    if(neighbour STREQUAL target)
      continue()
    endif()
    get_target_property(their_sources ${neighbour} SOURCES)
    if(NOT their_sources)
      continue()
    endif()
    foreach(source IN LISTS their_sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
      endif()
      list(APPEND shared ${source})
    endforeach()
  endforeach()
  set(cpp "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    if(source MATCHES "^${CMAKE_BINARY_DIR}/" OR source IN_LIST shared)
      continue()
    endif()
    # A source with flags of its own compiles alone.
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      continue()
    endif()
    list(APPEND cpp ${source})
  endforeach()
  set(batch_files "")
  set(content "")
  set(count 0)
  set(index 0)
  list(LENGTH cpp total)
  foreach(source IN LISTS cpp)
    file(RELATIVE_PATH relative ${batch_dir} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR total "${total} - 1")
    if(count EQUAL 8 OR total EQUAL 0)
      # Rewritten only when its list changes, so a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${batch_dir}/batch_${index}.cpp CONTENT "${content}")
      list(APPEND batch_files ${batch_dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(count 0)
      set(content "")
    endif()
  endforeach()
  set_source_files_properties(${cpp} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batch_files})
endfunction()

function(velora_unity target)
  if(VELORA_UNITY)
    # The deferred call's arguments are read when it runs: pass the name
    # itself, not a variable of this function.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL velora_write_batches [[${target}]])")
  endif()
endfunction()
