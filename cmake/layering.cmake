# The libraries and how they see each other. Each is the library of its folder, made of
# every *.cpp there but main.cpp. A header is included by its folder's name
# ("screenkit/console.hpp"), and a library sees only its own folder and those of the
# libraries it links: each has an include folder of its own in the build tree, holding one
# link, to its source folder. So a wrong-way include (the kit including the recorder) does
# not compile, and a probe compiled into every library fails the build if a folder comes
# into sight that should not.

# The libraries, each on those before it: the one list of them. The build adds their folders
# in this order (purs_add_libraries), the tests have a folder of each (tests/NAME), the
# fuzz build adds the same folders, and clang-tidy checks them (purs_suite).
set(PURS_LIBRARIES dostext screenkit ledger answers recorder manual catalogue exporter report adder)

# Adds the folder of every library, then gives them their layering. From a project outside
# the source tree (the fuzz build): SOURCE_ROOT is the tree, BINARY_ROOT where the folders
# build, EXCLUDE_FROM_ALL builds only what that project's own targets need.
function(purs_add_libraries)
  cmake_parse_arguments(ARG "EXCLUDE_FROM_ALL" "SOURCE_ROOT;BINARY_ROOT" "" ${ARGN})
  foreach(library IN LISTS PURS_LIBRARIES)
    if(ARG_SOURCE_ROOT)
      set(exclude "")
      if(ARG_EXCLUDE_FROM_ALL)
        set(exclude EXCLUDE_FROM_ALL)
      endif()
      add_subdirectory(${ARG_SOURCE_ROOT}/${library} ${ARG_BINARY_ROOT}/${library} ${exclude})
    else()
      add_subdirectory(${library})
    endif()
  endforeach()
  purs_layering()
endfunction()

# The libraries and the programs of their folders: the target `suite` builds them all, and
# with tidy_program each is checked with clang-tidy as it compiles (.clang-tidy says what
# it checks), its findings in the headers of these folders too.
function(purs_suite tidy_program)
  set(targets "")
  foreach(library IN LISTS PURS_LIBRARIES)
    get_target_property(folder ${library} SOURCE_DIR)
    get_property(in_folder DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${in_folder})
  endforeach()
  add_custom_target(suite)
  add_dependencies(suite ${targets})
  if(tidy_program)
    string(JOIN "|" folders ${PURS_LIBRARIES})
    set_target_properties(${targets} PROPERTIES
      CXX_CLANG_TIDY "${tidy_program};--header-filter=/(${folders})/[^/]+\\.hpp$")
  endif()
endfunction()

# purs_library(NAME [LINKS library...]): the library of the current folder.
function(purs_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# The library and the libraries it links, directly or through what those link publicly.
function(purs_sees library out)
  set(seen ${library})
  set(queue ${library})
  while(queue)
    list(POP_FRONT queue current)
    if(current STREQUAL library)
      get_target_property(links ${current} LINK_LIBRARIES)
    else()
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      if(link IN_LIST PURS_LIBRARIES AND NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives every library its include folder and its probe; called once all are defined.
function(purs_layering)
  set(present "")
  foreach(library IN LISTS PURS_LIBRARIES)
    if(TARGET ${library})
      list(APPEND present ${library})
      get_target_property(folder ${library} SOURCE_DIR)
      set(root ${PROJECT_BINARY_DIR}/include/${library})
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${folder} ${root}/${library} SYMBOLIC)
      target_include_directories(${library} PUBLIC ${root})
    endif()
  endforeach()
  foreach(library IN LISTS present)
    purs_sees(${library} seen)
    set(probe "// What ${library} may include (written by cmake/layering.cmake).\n")
    foreach(other IN LISTS present)
      if(other STREQUAL library)
        string(APPEND probe "#if !__has_include(\"${other}/CMakeLists.txt\")\n"
                            "#error \"${library} does not see its own headers\"\n#endif\n")
      elseif(other IN_LIST seen)
        string(APPEND probe "#if !__has_include(\"${other}/CMakeLists.txt\")\n"
                            "#error \"${library} does not see ${other}, which it links\"\n#endif\n")
      else()
        string(APPEND probe "#if __has_include(\"${other}/CMakeLists.txt\")\n"
                            "#error \"${library} sees ${other}, which it does not link\"\n#endif\n")
      endif()
    endforeach()
    set(file ${PROJECT_BINARY_DIR}/layering/${library}_probe.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${probe}" @ONLY)
    target_sources(${library} PRIVATE ${file})
  endforeach()
endfunction()
