# Moc looks at a library's headers again whenever the set of its files
# changes. Left to itself, automoc in an existing Ninja build tree only
# reruns when a file it already knew changed, so a new Q_OBJECT header was
# never moc-ed there and the link failed until the tree was rebuilt.
function(velora_moc_new_headers target)
  set(files ${ARGN})
  list(SORT files)
  string(JOIN "\n" listing ${files})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt)
  set(previous "")
  if(EXISTS ${stamp})
    file(READ ${stamp} previous)
  endif()
  if(NOT previous STREQUAL listing)
    file(WRITE ${stamp} "${listing}")
    # Without its output the automoc step is out of date and runs again.
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()
