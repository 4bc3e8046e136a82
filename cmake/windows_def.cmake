# Writes the module-definition file of Vantrel.dll from the public header:
# every function declared there, at the start of a line, with
# VANTREL_API ... VANTREL_CALL is exported under its plain name, and nothing else is. Run as
#   cmake -DHEADER=... -DOUTPUT=... -P windows_def.cmake
file(READ "${HEADER}" text)
string(REGEX MATCHALL "\nVANTREL_API[^;{(]*VANTREL_CALL[ \t\r\n]+[A-Za-z_][A-Za-z_0-9]*[ \t\r\n]*\\("
       declarations "${text}")
set(names "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*VANTREL_CALL[ \t\r\n]+([A-Za-z_][A-Za-z_0-9]*).*" "\\1" name "${declaration}")
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(content "LIBRARY Vantrel.dll\nEXPORTS\n")
foreach(name IN LISTS names)
  string(APPEND content "  ${name}\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
