# Installation and packaging: the six programs, a manual page for each in section 1, the
# bash completion of the command-line tools, the README, licence and changelog, and the
# Debian package built by CPack (cpack -G DEB).
# Included at the end of the top-level CMakeLists.txt, after every program's target is
# defined; the tests of all this are in tests/install/.
include(GNUInstallDirs)

set(purs_programs purslog purshelp vellorix pursexport pursreport pursadd)

# Manual pages go out gzipped (as Debian wants them; man reads both), built with the
# programs. -n keeps the name and time stamp out, so a rebuild gives the same bytes.
find_program(PURS_GZIP gzip)
mark_as_advanced(PURS_GZIP)

set(purs_installed_programs "")
set(purs_missing_programs "")
set(purs_man_pages "")
foreach(program IN LISTS purs_programs)
  if(NOT TARGET ${program})
    list(APPEND purs_missing_programs ${program})
    continue()
  endif()
  list(APPEND purs_installed_programs ${program})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (cpack, cmake --install --strip) also drops the sections nothing
  # reads at run time, as Debian's dh_strip does.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
  endif()")

  set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
  if(PURS_GZIP)
    set(packed ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${PROJECT_BINARY_DIR}/man/${program}.1
      COMMAND ${PURS_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/${program}.1
      DEPENDS ${page}
      COMMENT "Compressing the manual page ${program}.1"
      VERBATIM)
    list(APPEND purs_man_pages ${packed})
    install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    list(APPEND purs_man_pages ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(purs_missing_programs)
  message(STATUS "Not installed (no target yet): ${purs_missing_programs}")
endif()
add_custom_target(man_pages ALL DEPENDS ${purs_man_pages})

# The command-line tools' bash completion, one file for all of them, under each command's name
# where bash-completion loads it when that command is first completed.
set(purs_completed_programs pursexport pursreport pursadd)
set(purs_installed_completions "")
foreach(program IN LISTS purs_completed_programs)
  if(TARGET ${program})
    list(APPEND purs_installed_completions ${program})
    install(FILES ${PROJECT_SOURCE_DIR}/completion/tools.bash
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
  endif()
endforeach()

# The licence goes under the name a Debian system looks for, and the changelog gzipped as a
# native Debian package has it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/exporter/pursexport.csv.rules DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
set(purs_changelog ${PROJECT_SOURCE_DIR}/cmake/changelog)
if(PURS_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${purs_changelog} ${PROJECT_BINARY_DIR}/doc/changelog
    COMMAND ${PURS_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/doc/changelog
    DEPENDS ${purs_changelog}
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${purs_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME purslog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "purslog developers")
set(CPACK_PACKAGE_CONTACT "purslog developers <purslog-developers@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "record of cash expenses in a few keystrokes")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake.in ${PROJECT_BINARY_DIR}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProject.cmake)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/_CPack_Packages/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary in front and indents each line as the control file wants; an
# empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "purslog is a full-screen terminal program that keeps a personal record of
cash expenses. It asks five questions (date, amount, person paid, item,
category), completes the answers (today's date, cents, one-letter
abbreviations) and appends each accepted transaction as one fixed-column
line to the DOS text ledger purslog.dat. It can also page through the
ledger and start a new year.

The package also holds purshelp, the recorder's user guide, vellorix, a
catalogue viewer, and three command-line tools: pursexport, which turns
purslog.dat into CSV, an hledger/ledger journal or a beancount file;
pursreport, which answers from it what was spent by month, category,
person or item, the largest payments, the year before and the budget, as
text, CSV or an HTML page with charts, and lists what may have been
mistyped (zero amounts, undefined codes, texts cut at the end of their
field, the same transaction twice); and pursadd, which adds transactions
from the command line or a batch file by the form's rules, every line
checked before any is written, and takes the last one back into
purslog-undo.dat.")
# CPack's dependency scan needs dpkg-shlibdeps (dpkg-dev) and file.
find_program(PURS_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(PURS_FILE file)
mark_as_advanced(PURS_DPKG_SHLIBDEPS PURS_FILE)
if(PURS_DPKG_SHLIBDEPS AND PURS_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6, libtinfo6")
endif()

include(CPack)

if(BUILD_TESTING)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()
