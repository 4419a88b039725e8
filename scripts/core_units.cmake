# The order of the common core, from the bottom, which scripts/check_layers.cmake (includes) and
# scripts/check_calls.cmake (calls) hold it to: each folder of `layers` uses only the folders
# before it; inside common/storage and common/description each unit (a header with its source,
# or a source or header of its own) uses only its own group and the groups before it, and inside
# common/storage only the units listed before it. Every unit of those two folders is listed.
set(layers base catalogue description settings rules storage device modules context)

set(storage_layers
  # INI images and values, printer data, the font lists, which keys may be stored
  "ini_key_index store_ini store_printer ini_file help_region font_lists storable_keys file_services module_data"
  # the printer, its folders and the paths and sections built on them
  "printer_info paths environment section_names locale_defaults model_ini_values user_restrictions"
  # the stored values of a printer and what an administrator locks
  "persistence admin_lock_data user_code"
  # settings files read and written as they stand, and the versions they convert between
  "devmode_versions settings_file"
  # resource strings and the user lists of the settings INI
  "size_controls resource_strings user_lists"
  # paper data and what the device offers
  "paper_queries paper_geometry device_caps value_effect"
  # the device mode
  "devmode_validation devmode_public unit_settings devmode_default"
  # settings exchanged whole with a file, the files' rules and the favourites built on them
  "settings_exchange settings_rules admin_default_section presets")

set(description_layers
  # memory, the arena of a compilation and the compiled image's layout
  "desc_sys desc_arena desc_image desc_image_bytes"
  # the reader of statements
  "desc_reader"
  # the parser: statements, items, rules and symbols, from a file or memory
  "desc_parse desc_parse_index desc_items desc_rules desc_symbols desc_file"
  # the compiled image written and checked
  "desc_image_writer desc_image_check")

# The rank of each unit of a folder with unit layers: its position (storage, whose units follow
# one another) or its group (description, whose parser's units call one another), into
# unit_rank_<folder>_<unit>.
function(core_unit_ranks folder)
  set(position 0)
  set(group 0)
  foreach(layer IN LISTS ${folder}_layers)
    string(REPLACE " " ";" units "${layer}")
    foreach(unit IN LISTS units)
      if(folder STREQUAL "storage")
        set(unit_rank_${folder}_${unit} ${position} PARENT_SCOPE)
      else()
        set(unit_rank_${folder}_${unit} ${group} PARENT_SCOPE)
      endif()
      math(EXPR position "${position} + 1")
    endforeach()
    math(EXPR group "${group} + 1")
  endforeach()
endfunction()
core_unit_ranks(storage)
core_unit_ranks(description)
