# Install step: the desktop entry names the installed program by the prefix
# chosen at install time, quoted as the program quotes it when it registers
# itself for a user, and the programs get their links.
# Set before this runs: VELORA_PROGRAM_DIR, VELORA_BIN_DIR, VELORA_DATA_DIR
# (relative to the prefix), VELORA_DESKTOP_TEMPLATE, VELORA_WORK_DIR.
set(program "${CMAKE_INSTALL_PREFIX}/${VELORA_PROGRAM_DIR}/vel5")
# An Exec argument: the quoting's reserved characters escaped, then the
# string escape of backslashes and the field-code escape of percent signs.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(VELORA_EXEC "\"${quoted}\"")
configure_file("${VELORA_DESKTOP_TEMPLATE}" "${VELORA_WORK_DIR}/velora-vel5.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VELORA_DATA_DIR}/applications" TYPE FILE
     FILES "${VELORA_WORK_DIR}/velora-vel5.desktop")

# The Help menu's packager item opens Vel2Exe.exe beside the program; the
# program itself is reached from the bin folder.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(RELATIVE_PATH to_program "${root}/${VELORA_BIN_DIR}" "${root}/${VELORA_PROGRAM_DIR}/vel5")
foreach(link IN ITEMS "${VELORA_PROGRAM_DIR}/Vel2Exe.exe" "${VELORA_BIN_DIR}/vel5")
  if(link MATCHES "Vel2Exe")
    set(target packager)
  else()
    set(target "${to_program}")
  endif()
  get_filename_component(folder "${root}/${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(REMOVE "${root}/${link}")
  file(CREATE_LINK "${target}" "${root}/${link}" SYMBOLIC)
  message(STATUS "Installing: ${root}/${link} -> ${target}")
endforeach()
