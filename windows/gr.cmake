# The printer graphics library (gr64/) over the common core, as on Linux.
file(GLOB GR_LIB_SRC CONFIGURE_DEPENDS ${QORV_SOURCE_DIR}/gr64/*.cpp)
add_library(qorvgr_objects OBJECT ${GR_LIB_SRC})
target_include_directories(qorvgr_objects PRIVATE ${CMAKE_SOURCE_DIR}/driver
                                                  ${CMAKE_SOURCE_DIR}/include ${QORV_SOURCE_DIR})
set_target_properties(qorvgr_objects PROPERTIES CXX_VISIBILITY_PRESET hidden)
target_precompile_headers(qorvgr_objects PRIVATE ${QORV_WINDOWS_PCH})

qorv_windows_module(qorvgr ${QORV_SOURCE_DIR}/gr64/qorvgr.map $<TARGET_OBJECTS:qorvgr_objects>)
target_link_libraries(qorvgr PRIVATE qorvcore mscms)
