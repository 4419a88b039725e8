# Writes a module-definition file (DEF) for LIBRARY exporting the global names of the linker
# version script MAP, but DllMain: Windows calls a DLL's entry point without an export.
file(READ ${MAP} map)
string(REGEX REPLACE "/\\*[^*]*\\*/" "" map "${map}")
string(REGEX MATCH "global:([^}]*)local:" globals "${map}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" names "${CMAKE_MATCH_1}")
list(REMOVE_ITEM names DllMain)
set(def "LIBRARY ${LIBRARY}\nEXPORTS\n")
foreach(name IN LISTS names)
  string(APPEND def "    ${name}\n")
endforeach()
file(WRITE ${DEF}.tmp "${def}")
file(COPY_FILE ${DEF}.tmp ${DEF} ONLY_IF_DIFFERENT)
file(REMOVE ${DEF}.tmp)
