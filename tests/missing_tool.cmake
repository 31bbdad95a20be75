# A test whose tool is missing is registered all the same, as this script: it fails and says
# what to install, so no test passes by not running. To leave a group of tests out on
# purpose, exclude its label (ctest -LE e2e).
#   purs_missing_tool_test(NAME TOOLS LABELS)   TOOLS and LABELS are ;-lists
# Run as a test: cmake -DTEST=... -DTOOLS=... -P missing_tool.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "," ", " TOOLS "${TOOLS}")
  string(REPLACE "," "|" LABELS "${LABELS}")
  message(FATAL_ERROR
    "${TEST} cannot run: ${TOOLS} not found when the build was configured.\n"
    "Install what the tests need with `scripts/deps tests`, then configure again "
    "(cmake -S . -B build); or leave this group out with ctest -LE '${LABELS}'.")
endif()

set(PURS_MISSING_TOOL_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
function(purs_missing_tool_test name tools labels)
  string(REPLACE ";" "," tools_arg "${tools}")
  string(REPLACE ";" "," labels_arg "${labels}")
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DTEST=${name} "-DTOOLS=${tools_arg}" "-DLABELS=${labels_arg}"
                   -P ${PURS_MISSING_TOOL_SCRIPT})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}")
endfunction()

# purs_missing_tools(OUT WHAT FOUND PACKAGE [FOUND PACKAGE]...): in OUT the packages whose
# FOUND variable is false, as a ;-list, with a warning that WHAT (say "the end-to-end tests")
# will fail without them.
function(purs_missing_tools out what)
  set(missing "")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs found package)
    if(NOT ${found})
      list(APPEND missing ${package})
    endif()
  endwhile()
  if(missing)
    string(REPLACE ";" " and " names "${missing}")
    message(WARNING "${what} will fail: ${names} not found (scripts/deps tests installs them)")
  endif()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()
