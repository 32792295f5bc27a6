# The plain versions of engine stages and the synthetic pictures, shared by
# the benchmarks and the tests.
if(NOT TARGET pixolo_reference)
  file(GLOB PIXOLO_REFERENCE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/reference_*.cpp)
  add_library(pixolo_reference STATIC ${PIXOLO_REFERENCE_SOURCES})
  target_link_libraries(pixolo_reference PUBLIC pixolo_core)
endif()
