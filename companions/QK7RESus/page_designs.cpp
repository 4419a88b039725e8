// The descriptions of the pages of both sheets and of the dialogs, in the layout engine's lines
// (layouts.cpp says what each line does), and the texts of the controls laid out without one.
// A page of a sheet is 312 x 288 dialog units; columns keep a margin of 7 and a gap of 4 to 6.
#include "companions/QK7RESus/page_designs.h"

#include <cstring>

namespace {

const PageDesign kDesigns[] = {
    // ---- The printing preferences. ----
    {1001, R"(page 1001 "Basic" sheet
col 7 146
group 0 "Favourites"
list 2001 70
labelw 30
row 2005 "Name:" 2408
buttons 2003 "Change..." 2002 "Manage..."
end
labelw 56
group 0 "Paper"
row 2016 "Paper size:" 2017 pic=2015
row 2006 "Source:" 2007
row 2008 "Media type:" 2009
row 2010 "Output tray:" 2011
end
col 159 146
group 2024 "Orientation"
pic 2025 30 26 right keep
radio 2026 "Portrait"
radio 2027 "Landscape"
end
labelw 56
group 0 "Size"
row 2022 "Output size:" 2023 pic=2021
row 2019 "Zoom (%):" 2020 pic=2018
pair 2414 "Height:" 2415 2416 "Width:" 2417 labelw=32
end
group 0 "Colour and job"
row 2012 "Colour:" 2013 pic=2707
row 2031 "Print type:" 2032
button 2033 "Print Type Settings..." w=96 right
end
group 2558 "Copies"
row 2028 "Copies:" 2029 spin=2030 w=44
end
col 7 80 270
button 2014 "Initial Settings..."
col 91 50 270
button 3010 "Utility..."
col 145 50 270
button 3016 "About..."
col 231 74 270
button 2034 "Restore Defaults"
)"},
    {1002, R"(page 1002 "Paper" sheet
col 7 200 7
labelw 42
row 2035 "Favourite:" 2036 w=130
col 211 94 7
buttons 2038 "Save..." 2037 "Manage..."
col 7 110 26
pic 2039 110 96
labelw 34
row 0 "Name:" 2388
row 2043 "Colour:" 2044 pic=2708
row 2040 "Type:" 2041
button 2042 "Print Type Settings..."
check 2071 "Cover" 2072 "Settings..." w=50
check 2073 "Inserts" 2074 "Settings..." w=50
pic 2067 36 24 keep
pic 3203 36 24 right
col 123 182 26
labelw 56
group 0 "Paper"
row 2046 "Paper size:" 2017 pic=2045
row 2052 "Output size:" 2053 pic=2051
row 2061 "Source:" 2007 pic=2056
row 2063 "Media type:" 2064
row 2065 "Output tray:" 2066 pic=2057
end
col 123 89 120
group 2054 "Orientation"
pic 2055 20 22 right keep
radio 2026 "Portrait"
radio 2027 "Landscape"
end
col 216 89 120
group 2559 "Copies"
labelw 32
row 2058 "Copies:" 2059 spin=2060
check 2075 "Centre"
end
col 123 182 166
group 0 "Scale"
labelw 56
row 2048 "Zoom (%):" 2049 spin=2050 w=50 pic=2068
checkrow 2069 "Fit to:" 2070 w=110
pair 2418 "Height:" 2419 2420 "Width:" 2421 labelw=34
end
col 7 50 270
button 3017 "About..."
col 61 64 270
button 3202 "Extensions..."
col 231 74 270
button 2076 "Restore Defaults"
)"},
    {1003, R"(page 1003 "Layout" sheet
col 7 200 7
labelw 42
row 2077 "Favourite:" 2078 w=130
col 211 94 7
buttons 2080 "Save..." 2079 "Manage..."
col 7 110 26
pic 2039 110 48
labelw 30
row 0 "Name:" 2389
text 2522 ""
text 2523 ""
group 0 "Stamps"
checkrow 2088 "Stamp:" 2089 w=54
buttons 2090 "Edit..." 2406 "Delete"
button 2407 "Overlay..."
buttons 2091 "Text..." 2092 "Image..."
end
group 0 "Copy protection"
pic 2974 20 16 keep
check 2928 "Protect"
gap 6
button 2929 "Settings..." w=54 right
end
labelw 38
row 2424 "Paper:" 2425 pic=2426
row 2427 "Output:" 2428
col 123 182 26
group 0 "Pages per sheet"
checkrow 2082 "Pages per sheet:" 2083 w=80
checks 2900 "Repeat the page" 2084 "Draw borders"
list 2085 52
same 2466
text 2403 ""
end
group 0 "2-sided printing"
checkrow 2086 "Print on both sides" 2404 w=84
list 2087 34
same 2467
end
group 0 "Margins"
check 2103 "Binding margin" 2104 "Settings..." w=54
pair 2471 "Front:" 2468 2472 "Back:" 2469 labelw=34
pair 2473 "Margin:" 2470 2601 "Shift:" 2602 labelw=34
end
col 231 74 270
button 2093 "Restore Defaults"
)"},
    {1004, R"(page 1004 "Finishing" sheet
col 7 200 7
labelw 42
row 2094 "Favourite:" 2095 w=130
col 211 94 7
buttons 2097 "Save..." 2096 "Manage..."
col 7 110 26
pic 2039 110 96
labelw 30
row 0 "Name:" 2390
text 2524 "" lines=2
text 2525 "" lines=2
text 2896 "" lines=2
text 2881 "" lines=2
col 123 182 26
group 0 "Output"
check 2106 "Collate copies"
check 2871 "Insert separator sheets"
labelw 96
row 2872 "Pages between sheets:" 2873 spin=2874 w=44
check 2880 "Print the printer's stamp"
end
group 0 "Staple and punch"
checkrow 2099 "Staple" 2474 w=100
list 2100 30
same 2476
checkrow 2101 "Punch holes" 2475 w=100
list 2102 30
same 2477
end
group 0 "Folding"
checkrow 2894 "Z-fold" 2895 w=100
check 3212 "Fold" 3213 "Settings..." w=54
text 2899 ""
end
col 231 74 270
button 2107 "Restore Defaults"
)"},
    {1005, R"(page 1005 "Other" sheet
col 7 200 7
labelw 42
row 2108 "Favourite:" 2109 w=130
col 211 94 7
buttons 2115 "Save..." 2114 "Manage..."
col 7 110 26
pic 2039 110 96
labelw 30
row 0 "Name:" 2391
button 2113 "Save or Load..."
col 123 182 26
group 0 "Page order"
check 2110 "Print pages in reverse order"
check 2111 "Print odd and even pages in turn"
check 2116 "Let the application collate"
check 2479 "Mirror the page"
end
group 0 "Printer"
check 2807 "Print index tabs"
check 2818 "Turn the index tabs"
check 2870 "No jam recovery"
check 3196 "Deliver face up"
check 2478 "Spool as EMF"
check 2888 "Save paper on blank pages"
labelw 50
row 2118 "Emulation:" 2117
end
col 231 74 270
button 2119 "Restore Defaults"
)"},
    {1006, R"(page 1006 "Quality" sheet
col 7 146
group 2120 "Print mode"
pic 2121 24 18 right keep
radio 2122 "Standard"
gap 6
pic 2123 24 18 right keep
radio 2126 "Photo"
gap 6
pic 2480 24 18 right keep
radio 2977 "Toner saving"
gap 6
pic 2124 24 18 right keep
radio 2481 "Graphics"
gap 6
pic 2125 24 18 right keep
radio 2127 "CAD"
gap 6
pic 2890 24 18 right keep
radio 2128 "Presentation"
gap 6
radio 2565 "User defined"
radio 2883 "Fine text"
text 2129 "" lines=3
end
group 2130 "Colour balance"
radio 2131 "Normal"
radio 2132 "Vivid"
radio 3197 "Natural"
end
col 159 146
group 3165 "Balance for the media"
pic 3166 26 22 right keep
text 3167 "Media type:"
text 3168 ""
radio 3169 "Quality first"
radio 3170 "Balanced"
radio 3171 "Speed first"
text 3174 "" lines=2
end
group 0 "Toner"
checkrow 2405 "Save toner:" 2135 w=70
check 3172 "Save ink"
labelw 44
row 3026 "Density:" 3027
end
group 0 "User settings"
check 2133 "My own settings" 2136 "Settings..." w=50
row 0 "Type:" 2134 h=22
pic 2564 24 16 keep
button 2137 "Details..." w=50 right
end
col 231 74 270
button 2138 "Restore Defaults"
)"},
    {1010, R"(page 1010 "Setup" sheet
col 7 146
labelw 50
group 0 "Paper"
row 2151 "Print area:" 2152
check 3211 "Use the nearest standard size"
check 2877 "Fit A4 to Letter"
pic 3019 20 14 right
end
group 2517 "Display"
pic 2512 26 20 right keep
radio 2514 "Favourites page"
gap 10
pic 2513 26 20 right keep
radio 2515 "Tabbed pages"
end
group 0 "User ID"
labelw 40
row 2240 "User ID:" 2241
same 2409
end
col 159 146
group 2159 "Printer"
pic 2150 36 30 keep
pic 3205 30 30 right
gap 2
texts 2516 "" 2613 ""
texts 2614 "" 2615 ""
texts 2616 "" 2410 ""
texts 2412 "" 2413 ""
texts 2538 "" 2566 ""
texts 2770 "" 2411 ""
texts 2539 "" 2540 ""
buttons 2160 "Options..." 3204 "Extensions..."
end
col 7 298 186
group 0 "More settings"
buttons 2570 "User Code..." 3009 "Authentication..." 2153 "Rotation..." 2154 "Commands..."
buttons 2155 "Collation..." 2156 "Tray Names..." 2835 "Bypass Tray..." 2915 "Paper Position..."
buttons 2157 "Actions..." 2158 "Custom Sizes..." 2886 "Overlay Files..." 2112 "About..."
end
col 7 200 272
text 3018 ""
col 231 74 270
button 2161 "Restore Defaults"
)"},
    {4023, R"(page 4023 "Utility" sheet
col 7 298
group 3014 "Notification"
check 3011 "Tell me when the document has printed"
check 3012 "Tell me when an error stops printing"
button 3013 "Refresh Printer Information" w=110
end
group 0 "Overlays and preview"
check 3044 "Print an image overlay" 3045 "Overlays..." w=60
check 3068 "Show a preview before printing"
end
col 231 74 270
button 3020 "Restore Defaults"
)"},
    // ---- The printer properties. ----
    {1011, R"(page 1011 "Device Options" sheet
col 7 146
pic 2162 44 44 keep
pic 3207 30 30 right
gap 48
button 3206 "Extensions..." w=64 right
stack 2163 "Installed options:" 2164 h=80
labelw 60
row 2618 "Total memory:" 2617
text 2619 ""
text 2620 ""
text 2621 ""
col 159 146
stack 2165 "Trays:" 2166 h=90
labelw 52
row 2167 "Paper size:" 2168
row 2169 "Media type:" 2170
check 2551 "Lock the tray settings"
group 2171 "Orientation"
pic 2172 22 20 right keep
radio 2173 "Portrait"
gap 8
pic 2174 22 20 right keep
radio 2175 "Landscape"
end
col 7 60 270
button 2706 "About..."
col 231 74 270
button 2176 "Restore Defaults"
)"},
    {1015, R"(page 1015 "Trays" sheet
col 7 298
text 0 "The names the printing preferences show for the trays:"
pic 2191 54 54 right keep
col 7 220 22
labelw 50
row 2192 "Tray 1:" 2193
row 2194 "Tray 2:" 2195
row 2196 "Tray 3:" 2197
row 2198 "Tray 4:" 2199
row 2200 "Tray 5:" 2201
row 2202 "Tray 6:" 2203
row 2204 "Tray 7:" 2205
row 2206 "Tray 8:" 2207
row 2208 "Tray 9:" 2209
col 231 74 270
button 2210 "Restore Defaults"
)"},
    {4019, R"(page 4019 "Advanced" sheet
col 7 298
group 2990 "Authentication"
check 2985 "Authenticate each job"
check 2986 "Encrypt with a network key"
labelw 60
row 2987 "Network key:" 2988 w=120
text 2989 "" lines=2
end
group 0 "Application"
check 3023 "Let applications see the printer's status"
check 3210 "Reduce the fonts sent to the printer"
end
group 0 "More settings"
buttons 3140 "Limitations..." 2991 "Font Substitution..." 2992 "Tray Names..."
end
col 231 74 270
button 2993 "Restore Defaults"
)"},
    {1008, R"(page 1008 "User Code" sheet
col 7 298
group 0 "User code"
check 2367 "Take the user code from the server"
check 2368 "Print with a user code"
labelw 50
row 2369 "User code:" 2370 w=80
button 2371 "Change..." w=60
end
)"},
    // Dialogs laid out from their members, with their titles.
    {1007, R"(page 1007 "Favourites Maintenance"
col 7 220
list 2139 70
labelw 40
row 2147 "Name:" 2145
stack 0 "Comment:" 2146 h=24
stack 2149 "Settings:" 2148 h=40
col 233 70
button 2143 "Move Up"
button 2144 "Move Down"
gap 6
button 2140 "Delete"
button 2705 "Save"
button 2142 "Load..."
button 2141 "Refresh"
gap 6
button 8 "Close"
)"},
    {1009, R"(page 1009 "Font Substitution")"},
    {1012, R"(page 1012 "Rotation")"},
    {1013, R"(page 1013 "Unit")"},
    {1014, R"(page 1014 "Collation")"},
    {1016, R"(page 1016 "Actions")"},
    {1017, R"(page 1017 "Custom Paper Size")"},
    {1018, R"(page 1018 "Scale")"},
    {1019, R"(page 1019 "Print Type Settings"
col 7 240
labelw 86
group 0 "Job"
row 2611 "User ID:" 2241
text 2612 ""
row 2422 "Owner:" 2423
text 2534 ""
row 0 "Document name:" 2532
same 3058
same 3059
same 3107
text 2535 ""
row 2242 "Merge file name:" 2243
text 2536 ""
end
group 0 "Passwords"
row 2244 "Password:" 2245
text 2537 ""
row 0 "Stored job password:" 2533
same 3060
same 3108
text 3015 ""
end
check 3041 "Keep the settings in the printer's data"
button 2246 "Restore Defaults" w=74 right
hide 3067
)"},
    {1020, R"(page 1020 "Settings Summary")"},
    {1021, R"(page 1021 "Quality" sheet
col 7 146
group 2261 "Setting"
labelw 40
row 2280 "Name:" 2281
row 2631 "Mode:" 2632
text 3173 ""
radio 2633 "Colour"
radio 2634 "Black and white"
radio 2635 "Text"
radio 2636 "Graphics"
radio 2637 "Photo"
end
group 0 "Colour"
labelw 56
row 2255 "Matching:" 2256
row 2259 "Grey mode:" 2260
field 2709
check 2820 "Correct colours"
check 2283 "Match in the program"
row 2571 "Type:" 2572
row 2573 "Intent:" 2574
end
col 159 146
group 0 "Text and lines"
check 2282 "Print black text in black"
check 2875 "Make thin lines bolder"
check 2975 "Make text bolder"
check 2638 "Correct automatically"
end
group 0 "Image"
labelw 60
row 2250 "Resolution:" 2251
row 3200 "Media type:" 3180
row 2252 "Image quality:" 2253
same 2278
row 2257 "Dithering:" 2258
end
col 231 74 270
button 2254 "Restore Defaults"
)"},
    {1038, R"(page 1038 "Colour Balance" sheet)"},
    {4010, R"(page 4010 "Colour Matching" sheet)"},
    {1029, R"(page 1029 "Other" sheet)"},
    {4011, R"(page 4011 "Add Profile")"},
    {4012, R"(page 4012 "Edit Profile")"},
    {4013, R"(page 4013 "Orientation")"},
    {4004, R"(page 4004 "Font Substitution")"},
    {1022, R"(page 1022 "Text Stamp")"},
    {1023, R"(page 1023 "Image Stamp")"},
    {1024, R"(page 1024 "Margins")"},
    {1030, R"(page 1030 "Front Cover")"},
    {1031, R"(page 1031 "Insert Sheets")"},
    {1034, R"(page 1034 "Remote Print")"},
    {1035, R"(page 1035 "Address Book")"},
    {1036, R"(page 1036 "Colour Matching")"},
    {1037, R"(page 1037 "Overlay")"},
    {1039, R"(page 1039 "Header and Footer")"},
    {1040, R"(page 1040 "Printer Commands")"},
    {1041, R"(page 1041 "Custom Size")"},
    {1043, R"(page 1043 "Back Cover")"},
    {1044, R"(page 1044 "Chapters")"},
    {4014, R"(page 4014 "Back Cover")"},
    {4015, R"(page 4015 "Create Overlay Files")"},
    {4016, R"(page 4016 "Master Print")"},
    {4017, R"(page 4017 "Copy Protection")"},
    {4018, R"(page 4018 "Paper Position")"},
    {4020, R"(page 4020 "Password")"},
    {4021, R"(page 4021 "Network Key")"},
    {4022, R"(page 4022 "Authentication")"},
    {4024, R"(page 4024 "Density")"},
    {4025, R"(page 4025 "Image Overlay")"},
    {4026, R"(page 4026 "Rotation")"},
    {4027, R"(page 4027 "About")"},
    {4028, R"(page 4028 "Rotation")"},
    {4029, R"(page 4029 "Disk Limit")"},
    {4030, R"(page 4030 "Master Print")"},
    {4031, R"(page 4031 "Limitations"
col 7 250
group 0 "Settings locked for every user"
checkrow 3141 "Paper source" 3142 w=150
checkrow 3145 "Media type" 3146 w=150
checkrow 3143 "Print type" 3144 w=150
checkrow 3147 "Resolution" 3148 w=150
checkrow 3149 "Pages per sheet" 3150 w=150
check 3151 "Every pages-per-sheet choice"
check 3152 "2-sided printing"
checkrow 3153 "Colour" 3154 w=150
end
group 3155 "Driver defaults"
check 3156 "Lock the document defaults" 3157 "Status..." w=60
button 3158 "Restore Defaults" w=74 right
end
)"},
    {4032, R"(page 4032 "Limitation Status")"},
    {4033, R"(page 4033 "Extensions")"},
    {4034, R"(page 4034 "Folding")"},
    {1065, R"(page 1065 "Hidden Functions")"},
    {1032, R"(page 1032 "Save Favourite")"},
    {1033, R"(page 1033 "Save Settings")"},
    {1025, R"(page 1025 "About")"},
    {1026, R"(page 1026 "Change User Code")"},
    {1027, R"(page 1027 "User Code")"},
    {1028, R"(page 1028 "Confirm User Code")"},
    {4005, R"(page 4005 "Password")"},
    {4006, R"(page 4006 "Printer Status")"},
    {4001, R"(page 4001 "Open")"},
    {4002, R"(page 4002 "Open or Save Settings")"},
    {4003, R"(page 4003 "Browse")"},
    {4007, R"(page 4007 "Save Profile")"},
    {4008, R"(page 4008 "Browse for Profile")"},
    {4009, R"(page 4009 "Save")"},
    {1042, R"(page 1042 "Covers and Inserts")"},
};

// Texts of controls laid out without a description of their own: labels, check boxes,
// buttons and group captions of the dialogs.
const PageText kTexts[] = {
    // Radio buttons of the dialogs.
    {2182, "Millimetres"},
    {2183, "Inches"},
    {2184, "Collate"},
    {2186, "Rotate each copy"},
    {2185, "Shift each copy"},
    {2679, "Portrait"},
    {2680, "Landscape"},
    {3069, "Sheet"},
    {3070, "Roll"},
    {3072, "Feed the short edge first"},
    {3071, "Feed the long edge first"},
    {2633, "Colour"},
    {2634, "Black and white"},
    {2635, "Text"},
    {2636, "Graphics"},
    {2637, "Photo"},
    {2840, "Portrait"},
    {2841, "Landscape"},
    {2284, "Use printer fonts"},
    {2285, "Send TrueType fonts"},
    {2286, "Print as graphics"},
    {2431, "Blank"},
    {2435, "Print on the front"},
    {2436, "Print on both sides"},
    {2447, "Blank"},
    {2448, "Print on the sheet"},
    {2482, "Telephone number"},
    {2483, "Address book"},
    {2669, "Standard"},
    {2670, "Command 1"},
    {2671, "Command 2"},
    {2672, "Command 3"},
    {2673, "Command 4"},
    {2674, "Command 5"},
    {2701, "Portrait"},
    {2702, "Landscape"},
    {3073, "Sheet"},
    {3074, "Roll"},
    {3076, "Feed the short edge first"},
    {3075, "Feed the long edge first"},
    {2747, "Blank"},
    {2746, "Print on the outside"},
    {2745, "Print on both sides"},
    {2856, "Blank"},
    {2857, "Print on the sheet"},
    {2982, "Portrait"},
    {2983, "Landscape"},
    {3053, "Same direction as the page"},
    {3055, "Turned with the page"},
    {3024, "Shift to the right"},
    {3025, "Shift to the top"},
    {3087, "Adjust each object"},
    {3088, "Adjust the whole page"},
    {3222, "Half fold"},
    {3218, "Letter fold in"},
    {3217, "Letter fold out"},
    {3220, "Z-fold"},
    {3219, "Double parallel"},
    {3221, "Gate fold"},
    {3226, "Long fan fold"},
    {3224, "Custom fold"},
    {3228, "Program fold"},
    // Buttons and labels that read better than their symbols' words.
    {2889, "TrueType"},
    {6, "Yes"},
    {7, "No"},
    {2271, "Balance (RGB):"},
    {2821, "Substitute fonts"},
    {2604, "Top and bottom:"},
    {3186, "Creep inside:"},
    {3190, "Creep outside:"},
    {2497, "Telephone:"},
    {2361, "Version:"},
    {3046, "Entry:"},
    {2141, "Refresh"},
    {2140, "Delete"},
    {2705, "Save"},
    {2142, "Load..."},
    {2143, "Move Up"},
    {2144, "Move Down"},
    {2147, "Name:"},
    {2149, ""},
    {8, "Close"},
    {2190, "Restore Defaults"},
    {2227, "Restore Defaults"},
    {2254, "Restore Defaults"},
    {2287, "Restore Defaults"},
    {2437, "Restore Defaults"},
    {2449, "Restore Defaults"},
    {2644, "Restore Defaults"},
    {2675, "Restore Defaults"},
    {2704, "Restore Defaults"},
    {2748, "Restore Defaults"},
    {2831, "Restore Defaults"},
    {2842, "Restore Defaults"},
    {2858, "Restore Defaults"},
    {2984, "Restore Defaults"},
    {3057, "Restore Defaults"},
    {3106, "Restore Defaults"},
    {3231, "Restore Defaults"},
    {2246, "Restore Defaults"},
    {2721, "Restore Defaults"},
    {2978, "Restore Defaults"},
    {2366, "Units..."},
    {2695, "Units..."},
    {2703, "Custom Sizes..."},
    {2502, "Less"},
    {2503, "More"},
    {2827, "Add..."},
    {2828, "Delete"},
    {2829, "Edit..."},
    {2487, "Address Book..."},
    {2814, "Settings..."},
    {2725, "Settings..."},
    {2869, "Settings..."},
    {2727, "Settings..."},
    {2808, "Settings..."},
    {2071, "Front cover"},
    {2724, "Back cover"},
    {2868, "Back cover (reverse)"},
    {2726, "Chapters"},
    {2073, "Insert sheets"},
    {2734, ""},
    {2732, "No."},
    {2735, "Page"},
    {2736, "Kind"},
    {2737, ""},
    {2739, "Tray"},
    {2740, "Print"},
    {2242, "Document name:"},
    {2611, "User ID:"},
    {2612, ""},
    {2244, "Password:"},
    {3015, ""},
    {2534, ""},
    {2535, ""},
    {2536, ""},
    {2537, ""},
    {3067, ""},
    {2422, "Owner:"},
    {3041, "Keep the settings in the printer's data"},
    {2247, "Settings:"},
    {2280, "Name:"},
    {2631, "Mode:"},
    {3173, ""},
    {2255, "Colour matching:"},
    {2259, "Grey mode:"},
    {2820, "Correct colours"},
    {2283, "Match colours in the program"},
    {2571, "Type:"},
    {2573, "Intent:"},
    {2282, "Print black text in black"},
    {2875, "Make thin lines bolder"},
    {2975, "Make text bolder"},
    {2638, "Correct automatically"},
    {2250, "Resolution:"},
    {3200, "Media type:"},
    {3180, ""},
    {2252, "Image quality:"},
    {2257, "Dithering:"},
    {2262, "Brightness:"},
    {2265, "Contrast:"},
    {2268, "Saturation:"},
    {2271, "Colour balance (R, G, B):"},
    {2832, "Profile:"},
    {2830, "Match colours in the printer"},
    {2833, "Type:"},
    {2834, "Intent:"},
    {2836, "Set the orientation for each tray"},
    {2876, "Also for the bypass tray"},
    {2289, "Printer font:"},
    {2288, "Substitutions:"},
    {2290, "TrueType font:"},
    {2438, "Cover tray:"},
    {2439, ""},
    {2458, ""},
    {2462, ""},
    {2463, ""},
    {2459, ""},
    {2860, "Media type:"},
    {2442, "Insert tray:"},
    {2518, ""},
    {2519, ""},
    {2444, ""},
    {2862, "Media type:"},
    {2488, "Line:"},
    {2681, "Length:"},
    {2688, "Width:"},
    {2710, ""},
    {2711, ""},
    {2696, "Source:"},
    {2216, "Source:"},
    {2219, "Length:"},
    {2222, ""},
    {2223, "Width:"},
    {2226, ""},
    {2228, "Saved sizes:"},
    {2229, "Name:"},
    {2750, "Cover tray:"},
    {2754, ""},
    {2760, ""},
    {2755, ""},
    {2864, "Media type:"},
    {2898, "Print outside"},
    {2845, "Cover tray:"},
    {2847, ""},
    {2848, ""},
    {2851, ""},
    {2849, "Media type:"},
    {2859, "Print outside"},
    {2971, "Set the paper position"},
    {3046, "Entry number:"},
    {3048, ""},
    {3232, ""},
    {3049, "Entry name:"},
    {3051, ""},
    {3061, "Result:"},
    {3062, "Portrait"},
    {3063, "Landscape"},
    {3066, "Turn the pages"},
    {3090, "Turn the pages"},
    {3091, ""},
    {3092, "Portrait"},
    {3093, "Landscape"},
    {3214, "Paper size:"},
    {3215, ""},
    {3230, "Fold the corner"},
    {3229, "Punch holes"},
    {2177, "Portrait"},
    {2178, "Landscape"},
    {2181, "Turn the pages"},

    {0, nullptr},
};

} // namespace

const PageDesign* FindPageDesign(unsigned pageId) {
    for (const PageDesign& d : kDesigns)
        if (d.id == pageId)
            return &d;
    return nullptr;
}

const PageText* PageTexts() {
    return kTexts;
}
