// The drawing libraries of the stand-in and the host (cairo on pixman, FreeType, fontconfig),
// opened at their first use rather than linked: with their twenty-odd dependencies they cost
// a program that never draws (most host commands) about half of its start. Each accessor opens
// its library once for the process and finds every function listed below, or ends the program
// with the loader's message; the functions keep their names and types (`Cairo().cairo_fill(cr)`).
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

// The list is a macro that takes another macro as X and applies it to each name, so one list can
// serve both the declaration of the table and any other code that must walk the same names. No
// separator stands between the entries, so X has to bring its own semicolon or comma. To make a
// further cairo function callable through the table, add its name here. Every line but the last
// needs its trailing backslash, and a // comment inside the list would swallow the entries after
// it, because lines are joined before comments are removed.
#define QORV_CAIRO_FUNCTIONS(X)                                                                    \
    X(cairo_arc)                                                                                   \
    X(cairo_close_path)                                                                            \
    X(cairo_create)                                                                                \
    X(cairo_curve_to)                                                                              \
    X(cairo_destroy)                                                                               \
    X(cairo_fill)                                                                                  \
    X(cairo_fill_preserve)                                                                         \
    X(cairo_format_stride_for_width)                                                               \
    X(cairo_image_surface_create)                                                                  \
    X(cairo_image_surface_create_for_data)                                                         \
    X(cairo_image_surface_get_data)                                                                \
    X(cairo_image_surface_get_stride)                                                              \
    X(cairo_line_to)                                                                               \
    X(cairo_move_to)                                                                               \
    X(cairo_rectangle)                                                                             \
    X(cairo_restore)                                                                               \
    X(cairo_save)                                                                                  \
    X(cairo_scale)                                                                                 \
    X(cairo_set_antialias)                                                                         \
    X(cairo_set_dash)                                                                              \
    X(cairo_set_fill_rule)                                                                         \
    X(cairo_set_line_cap)                                                                          \
    X(cairo_set_line_join)                                                                         \
    X(cairo_set_line_width)                                                                        \
    X(cairo_set_source_rgb)                                                                        \
    X(cairo_set_source_rgba)                                                                       \
    X(cairo_set_miter_limit)                                                                       \
    X(cairo_status_to_string)                                                                      \
    X(cairo_stroke)                                                                                \
    X(cairo_surface_destroy)                                                                       \
    X(cairo_surface_flush)                                                                         \
    X(cairo_surface_mark_dirty)                                                                    \
    X(cairo_surface_status)                                                                        \
    X(cairo_surface_write_to_png)                                                                  \
    X(cairo_surface_write_to_png_stream)                                                           \
    X(cairo_translate)

// An entry must be a real function of the FreeType headers: a macro such as FT_IS_SCALABLE has no
// address to take the type from and is used directly, without the table. FT_New_Memory_Face does
// not copy the font's bytes, so a caller keeps them in place until FT_Done_Face. The list holds
// FT_Init_FreeType but no FT_Done_FreeType, so this table releases faces, not the library object.
#define QORV_FREETYPE_FUNCTIONS(X)                                                                 \
    X(FT_Done_Face)                                                                                \
    X(FT_Get_Char_Index)                                                                           \
    X(FT_Get_Sfnt_Table)                                                                           \
    X(FT_Init_FreeType)                                                                            \
    X(FT_Load_Char)                                                                                \
    X(FT_Load_Glyph)                                                                               \
    X(FT_Matrix_Multiply)                                                                          \
    X(FT_New_Face)                                                                                 \
    X(FT_New_Memory_Face)                                                                          \
    X(FT_Outline_Decompose)                                                                        \
    X(FT_Outline_Embolden)                                                                         \
    X(FT_Render_Glyph)                                                                             \
    X(FT_Select_Charmap)                                                                           \
    X(FT_Set_Char_Size)                                                                            \
    X(FT_Set_Pixel_Sizes)                                                                          \
    X(FT_Set_Transform)

// FcObjectSetBuild takes a variable number of arguments, and its member keeps that signature, so a
// call through the table still ends its arguments with a null pointer. Text got by
// FcPatternGetString belongs to the pattern: copy it before FcPatternDestroy.
#define QORV_FONTCONFIG_FUNCTIONS(X)                                                               \
    X(FcConfigDestroy)                                                                             \
    X(FcConfigSubstitute)                                                                          \
    X(FcDefaultSubstitute)                                                                         \
    X(FcFontList)                                                                                  \
    X(FcFontMatch)                                                                                 \
    X(FcFini)                                                                                      \
    X(FcFontSetDestroy)                                                                            \
    X(FcInit)                                                                                      \
    X(FcInitLoadConfigAndFonts)                                                                    \
    X(FcObjectSetBuild)                                                                            \
    X(FcObjectSetDestroy)                                                                          \
    X(FcPatternAddBool)                                                                            \
    X(FcPatternAddInteger)                                                                         \
    X(FcPatternAddString)                                                                          \
    X(FcPatternCreate)                                                                             \
    X(FcPatternDestroy)                                                                            \
    X(FcPatternGetInteger)                                                                         \
    X(FcPatternGetString)

// Turns one list entry into one member: X(cairo_fill) becomes "decltype(&::cairo_fill)
// cairo_fill;", a pointer with exactly the type the library's header declares, so a changed
// signature shows up when callers are compiled. decltype does not evaluate its operand, so naming
// the function here creates no link dependency. The leading :: is needed because the member has
// the function's own name: it makes the lookup find the global function and not the member being
// declared.
#define QORV_DRAW_LIB_MEMBER(name) decltype(&::name) name;

namespace qorv {

// The members follow the order of the list and have no initialisers: a table declared without
// braces holds indeterminate pointers, one declared with {} holds nulls. Adding, removing or
// moving an entry changes the layout, so all code that shares the table must be rebuilt together.
struct CairoFunctions {
    // No semicolon follows, since each expanded entry ends with its own.
    QORV_CAIRO_FUNCTIONS(QORV_DRAW_LIB_MEMBER)
};
// Filled and used like the cairo table, but a type of its own, so a FreeType name missing from its
// list is a compile error at the call, not a failure at run time.
struct FreeTypeFunctions {
    QORV_FREETYPE_FUNCTIONS(QORV_DRAW_LIB_MEMBER)
};
// Kept apart from the FreeType table, so code that already has a font file or its bytes needs no
// member of this one.
struct FontconfigFunctions {
    QORV_FONTCONFIG_FUNCTIONS(QORV_DRAW_LIB_MEMBER)
};

// Call cairo through this reference: a plain cairo_fill(cr) also compiles, as the header declares
// it, but then needs the library at link time. The result is a reference to a const table, so
// there is no null to test and callers cannot replace an entry.
const CairoFunctions& Cairo();
// Only loading is dealt with here: the functions still report their own failures as FT_Error
// values, which callers have to check.
const FreeTypeFunctions& FreeType();
// As a failed load ends the program instead of returning, ask for this table only on a path that
// really needs a font search.
const FontconfigFunctions& Fontconfig();

} // namespace qorv
