# One static library per folder. Each exports only its own headers, through an include root
# that holds nothing but a link to its folder: an #include of a layer the library does not
# link (a higher one, or a sibling) fails at compile time. Lower layers come in through DEPENDS.
set(FOTOREN_WARNINGS -Wall -Wextra -Wshadow -Wpedantic -Wmissing-declarations -Wconversion -Wsign-conversion)
option(FOTOREN_WERROR "Treat warnings of the product, test and bench code as errors" OFF)
if(FOTOREN_WERROR)
  list(APPEND FOTOREN_WARNINGS -Werror)
endif()

function(fotoren_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;LINUX;WIN32;DEPENDS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  if(WIN32)
    set(side ${LAYER_WIN32})
  else()
    set(side ${LAYER_LINUX})
  endif()
  add_library(fotoren_${name} STATIC ${LAYER_SOURCES} ${side})
  target_include_directories(fotoren_${name} PUBLIC ${root})
  target_link_libraries(fotoren_${name} PUBLIC ${LAYER_DEPENDS})
  target_compile_options(fotoren_${name} PRIVATE ${FOTOREN_WARNINGS})
endfunction()
