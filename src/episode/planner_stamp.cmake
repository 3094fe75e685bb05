# Writes OUT from the planner's sources (SOURCES, separated by "|"): their names and a hash of their bytes.
# With no planner sources there is no planner, and no stamp.
string(REPLACE "|" ";" sources "${SOURCES}")
if(NOT sources)
  file(REMOVE "${OUT}")
  return()
endif()
set(all "")
foreach(src IN LISTS sources)
  file(SHA256 "${src}" digest)
  # Named from the package's folder, so that two modules' files of one name stay apart.
  file(RELATIVE_PATH name "${BASE}" "${src}")
  string(APPEND all "${name} ${digest}\n")
endforeach()
string(SHA256 version "${all}")
file(WRITE "${OUT}" "planner ${version}\n${all}")
