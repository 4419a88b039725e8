# The printer interface library (ui64/): its code and its exported wrappers (ui64/entry) over
# the common core, as on Linux.
file(GLOB UI_LIB_SRC CONFIGURE_DEPENDS ${QORV_SOURCE_DIR}/ui64/framework/*.cpp
     ${QORV_SOURCE_DIR}/ui64/pages/*.cpp ${QORV_SOURCE_DIR}/ui64/modules/*.cpp)
file(GLOB UI_ENTRY_SRC CONFIGURE_DEPENDS ${QORV_SOURCE_DIR}/ui64/entry/*.cpp)
add_library(qorvui_objects OBJECT ${UI_LIB_SRC} ${UI_ENTRY_SRC})
target_include_directories(qorvui_objects PRIVATE ${CMAKE_SOURCE_DIR}/driver
                                                  ${CMAKE_SOURCE_DIR}/include ${QORV_SOURCE_DIR})
set_target_properties(qorvui_objects PROPERTIES CXX_VISIBILITY_PRESET hidden)

qorv_windows_module(qorvui ${QORV_SOURCE_DIR}/ui64/qorvui.map $<TARGET_OBJECTS:qorvui_objects>)
# The spooler's calls come from winspool.drv; spoolss (last) gives only what a driver's
# identity switch needs, RevertToPrinterSelf and ImpersonatePrinterClient.
target_link_libraries(qorvui PRIVATE qorvcore comctl32 comdlg32 shell32 ole32 uuid
                                     winspool spoolss)


# The library as the spooler calls it without a window, run under Wine by scripts/wine-check.sh
# against the same program built for Linux.
add_executable(drv_client ${CMAKE_SOURCE_DIR}/drv_client.cpp)
target_include_directories(drv_client PRIVATE ${CMAKE_SOURCE_DIR}/include ${QORV_SOURCE_DIR})
target_link_libraries(drv_client PRIVATE winspool)
