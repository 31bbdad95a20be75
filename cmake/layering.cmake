# The libraries and how they see each other. Each is the library of its folder, made of
# every *.cpp there but main.cpp. A header is included by its folder's name
# ("screenkit/console.hpp"), and a library sees only its own folder and those of the
# libraries it links: each has an include folder of its own in the build tree, holding one
# link, to its source folder. So a wrong-way include (the kit including the recorder) does
# not compile, and a probe compiled into every library fails the build if a folder comes
# into sight that should not.

# The libraries, each on those before it.
set(PURS_LIBRARIES dostext screenkit ledger recorder manual catalogue exporter)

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
