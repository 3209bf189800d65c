# Embeds every file under resources/ into the binary as talvessa_resources.
# The generated table is keyed by the path below resources/ ("static/index.html").
file(GLOB_RECURSE TALVESSA_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set(TALVESSA_RESOURCES_CPP ${CMAKE_BINARY_DIR}/generated/EmbeddedResources.cpp)
add_custom_command(
  OUTPUT ${TALVESSA_RESOURCES_CPP}
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/resources -DOUT=${TALVESSA_RESOURCES_CPP}
          -P ${CMAKE_SOURCE_DIR}/cmake/GenerateResources.cmake
  DEPENDS ${TALVESSA_RESOURCE_FILES} ${CMAKE_SOURCE_DIR}/cmake/GenerateResources.cmake
  COMMENT "Embedding resources")
add_library(talvessa_resources STATIC ${TALVESSA_RESOURCES_CPP} ${CMAKE_SOURCE_DIR}/src/platform/resources/Resources.cpp)
target_include_directories(talvessa_resources PUBLIC ${CMAKE_SOURCE_DIR}/src)
