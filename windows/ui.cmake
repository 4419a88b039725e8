# The printer interface library (ui64/): its code and its exported wrappers (ui64/entry) over
# the common core, as on Linux.
file(GLOB UI_LIB_SRC CONFIGURE_DEPENDS ${QORV_SOURCE_DIR}/ui64/framework/*.cpp
     ${QORV_SOURCE_DIR}/ui64/pages/*.cpp ${QORV_SOURCE_DIR}/ui64/modules/*.cpp)
file(GLOB UI_ENTRY_SRC CONFIGURE_DEPENDS ${QORV_SOURCE_DIR}/ui64/entry/*.cpp)
add_library(qorvui_objects OBJECT ${UI_LIB_SRC} ${UI_ENTRY_SRC})
target_include_directories(qorvui_objects PRIVATE ${CMAKE_SOURCE_DIR}/driver
                                                  ${CMAKE_SOURCE_DIR}/include ${QORV_SOURCE_DIR})
set_target_properties(qorvui_objects PROPERTIES CXX_VISIBILITY_PRESET hidden)
target_precompile_headers(qorvui_objects PRIVATE ${QORV_WINDOWS_PCH})
# Through the precompiled header gcc 12 reports copies inside mingw-w64's wchar.h, inlined
# from these sources' string constructions, as out of bounds (they are not, and the sources
# compile without a warning otherwise): they read the headers themselves.
set_source_files_properties(${QORV_SOURCE_DIR}/ui64/framework/batch_install.cpp
                            ${QORV_SOURCE_DIR}/ui64/framework/user_code.cpp
                            ${QORV_SOURCE_DIR}/ui64/pages/kinds_drawn.cpp
                            ${QORV_SOURCE_DIR}/ui64/pages/kinds_edit.cpp
                            ${QORV_SOURCE_DIR}/ui64/pages/kinds_list.cpp
                            ${QORV_SOURCE_DIR}/ui64/pages/message_boxes.cpp
                            ${QORV_SOURCE_DIR}/ui64/pages/mod_chapter.cpp
                            ${QORV_SOURCE_DIR}/ui64/pages/sub_dialogs.cpp
                            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

qorv_windows_module(qorvui ${QORV_SOURCE_DIR}/ui64/qorvui.map $<TARGET_OBJECTS:qorvui_objects>)
# The spooler's calls come from winspool.drv; spoolss (last) gives only what a driver's
# identity switch needs, RevertToPrinterSelf and ImpersonatePrinterClient.
target_link_libraries(qorvui PRIVATE qorvcore comctl32 comdlg32 shell32 uuid
                                     winspool spoolss)


# The library as the spooler calls it without a window, run under Wine by scripts/wine-check.sh
# against the same program built for Linux.
add_executable(drv_client ${CMAKE_SOURCE_DIR}/drv_client.cpp)
target_include_directories(drv_client PRIVATE ${CMAKE_SOURCE_DIR}/include ${QORV_SOURCE_DIR})
target_link_libraries(drv_client PRIVATE winspool)
