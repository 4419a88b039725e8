// The descriptions of the pages of both sheets and of the dialogs, in the layout engine's lines
// (layouts.cpp says what each line does).
// A page of a sheet is 312 x 288 dialog units; columns keep a margin of 7 and a gap of 4 to 6.
#include "companions/QK7RESus/page_designs.h"

#include <cstring>

namespace {

// Pairs each page or dialog id with a raw string that describes its controls, and FindPageDesign
// hands out entries by id. Lines starting with # inside a string are part of the data, not C++
// comments. A string ends at the first closing parenthesis followed directly by a double quote, so
// a label such as "Zoom (%):" needs its colon there: without it the literal would stop in
// mid-page. The id stands twice, before the string and in its first line, and both must change
// together. Columns add up by hand: on page 1001, 7+146=153, a gap of 6 gives 159, and 159+146=305
// leaves the margin of 7 in 312.
const PageDesign kDesigns[] = {
    // ---- The printing preferences. ----
    {1001, R"(page 1001 "Basic" sheet
col 7 146
group 0 "Favourites"
list 2001 128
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
labelw 52
group 0 "Size"
row 2022 "Output size:" 2023 pic=2021
row 2019 "Zoom (%):" 2020 w=50 pic=2018
row 2414 "Height (%):" 2415 w=50
row 2416 "Width (%):" 2417 w=50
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
col 207 98 7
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
pic 2067 44 40 keep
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
gap 10
end
col 123 182 166
group 0 "Scale"
labelw 56
row 2048 "Zoom (%):" 2049 spin=2050 w=50 pic=2068
checkrow 2069 "Fit to:" 2070 w=110
pair 2418 "Height (%):" 2419 2420 "Width (%):" 2421 labelw=46
check 2075 "Centre on the paper"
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
col 207 98 7
buttons 2080 "Save..." 2079 "Manage..."
col 7 110 26
pic 2039 110 40
labelw 30
row 0 "Name:" 2389
text 2522 ""
text 2523 ""
labelw 46
row 2424 "Paper size:" 2425
row 2427 "Print size:" 2428
labelw 30
group 0 "Stamps"
check 2088 "Print a stamp"
field 2089
buttons 2090 "Edit..." 2406 "Delete"
button 2407 "Overlay..."
buttons 2091 "Text..." 2092 "Image..."
end
group 0 "Copy protection"
pic 2974 20 16 keep
check 2928 "Protect"
gap 2
button 2929 "Settings..." w=54 right
end
hide 2426 2403
col 123 182 23
group 0 "Pages per sheet"
checkrow 2082 "Pages per sheet:" 2083 w=80
checks 2084 "Draw borders" 2900 "Repeat the page"
list 2085 60
same 2466
end
group 0 "2-sided printing"
checkrow 2086 "2-sided:" 2404 w=100
list 2087 44
same 2467
end
group 0 "Margins"
check 2103 "Binding margin" 2104 "Settings..." w=54
pair 2471 "Front:" 2468 2472 "Back:" 2469 first=96 labelw=70 labelw2=47
pair 2473 "Shift across:" 2470 2601 "Down:" 2602 first=96 labelw=70 labelw2=47
end
col 231 74 270
button 2093 "Restore Defaults"
)"},
    {1004, R"(page 1004 "Finishing" sheet
col 7 200 7
labelw 42
row 2094 "Favourite:" 2095 w=130
col 207 98 7
buttons 2097 "Save..." 2096 "Manage..."
col 7 110 26
pic 2039 110 96
labelw 30
row 0 "Name:" 2390
text 2524 "" lines=2
text 2525 "" lines=2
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
list 2100 39
same 2476
checkrow 2101 "Punch holes" 2475 w=100
list 2102 30
same 2477
end
group 0 "Folding"
# One whole entry of the edges' list shows beside its box.
checkrow 2894 "Z-fold" 2895 w=100 h=10
check 3212 "Fold" 3213 "Settings..." w=54
end
# Texts nothing fills.
hide 2896 2881 2899
col 231 74 270
button 2107 "Restore Defaults"
)"},
    {1005, R"(page 1005 "Other" sheet
col 7 200 7
labelw 42
row 2108 "Favourite:" 2109 w=130
col 207 98 7
buttons 2115 "Save..." 2114 "Manage..."
col 7 110 26
pic 2039 110 96
labelw 30
row 0 "Name:" 2391
button 2113 "Save or Load..."
gap 6
group 0 "Printer language"
stack 2118 "Emulation:" 2117
text 0 "Automatic leaves the language of each job to the printer." lines=3
end
col 123 182 26
group 0 "Page order"
check 2110 "Print pages in reverse order"
check 2111 "Print odd and even pages in turn"
check 2116 "Let the application collate"
check 2870 "No jam recovery"
check 3196 "Deliver face up"
end
group 0 "Blank pages"
text 0 "A page with nothing on it can come out as a blank sheet, or be left out to save paper." lines=2
gap 2
check 2479 "Print blank pages"
check 2888 "Save paper on blank pages"
end
group 0 "Index tabs"
check 2807 "Print index tabs"
check 2818 "Turn the index tabs"
text 0 "The tabs are turned only on tab stock, which is not among this printer's media types." lines=2
end
# Jobs are always spooled as EMF.
hide 2478
col 231 74 270
button 2119 "Restore Defaults"
)"},
    {1006, R"(page 1006 "Quality" sheet
col 7 146
group 2120 "Print mode"
pic 2121 24 18 right keep
gap 4
radio 2122 "Standard"
gap 4
pic 2123 24 18 right keep
gap 4
radio 2126 "Photo"
gap 4
pic 2480 24 18 right keep
gap 4
radio 2977 "Toner saving"
gap 4
pic 2124 24 18 right keep
gap 4
radio 2481 "Graphics"
gap 4
pic 2125 24 18 right keep
gap 4
radio 2127 "CAD"
gap 4
pic 2890 24 18 right keep
gap 4
radio 2128 "Presentation"
gap 4
pic 0 24 18 right keep art=ART_SLIDERS
gap 4
radio 2565 "User defined"
gap 4
pic 0 24 18 right keep art=ART_FINETEXT
gap 4
radio 2883 "Fine text"
end
group 2130 "Colour balance"
radio 2131 "Normal"
radio 2132 "User defined"
radio 3197 "Natural"
end
col 159 146
group 3165 "Balance for the media"
pic 3166 26 22 right keep
text 3167 "For the media type of the Paper page:" lines=2
hide 3168
radio 3169 "Quality first"
radio 3170 "Balanced"
pic 2564 24 16 right keep
radio 3171 "Speed first"
end
group 0 "Toner"
check 2405 "Save toner"
labelw 44
row 0 "Amount:" 2135
row 3026 "Density:" 3027
check 3172 "Save ink"
end
group 0 "User settings"
check 2133 "My own settings" 2136 "Settings..." w=50
stack 0 "Type:" 2134 h=26
button 2137 "Details..." w=50 right
end
col 231 74 270
button 2138 "Restore Defaults"
# Texts nothing fills.
hide 2129 3174
)"},
    {1010, R"(page 1010 "Setup" sheet
col 7 132
labelw 50
group 0 "Paper"
row 2151 "Print area:" 2152
check 3211 "Nearest standard size"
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
col 145 160
group 2159 "Printer"
pic 2150 36 30 keep
pic 3205 30 30 right
gap 2
text 2410 "Tray 1:"
text 2412 "Tray 2:"
text 2540 "Bypass tray:"
text 2413 "Tray 3:"
text 2538 "Tray 4:"
text 2539 "Large-capacity tray:"
buttons 2160 "Options..." 3204 "Extensions..."
end
hide 2516 2613 2614 2615 2616 2566 2770 2411
col 7 298 174
group 0 "More settings"
buttons 2570 "User Code..." 3009 "Authentication..." 2153 "Rotation..."
buttons 2154 "Commands..." 2155 "Collation..." 2156 "Tray Names..."
buttons 2835 "Bypass Tray..." 2915 "Paper Position..." 2157 "Actions..."
buttons 2158 "Custom Sizes..." 2886 "Spool Folder..." 2112 "About..."
end
col 7 200 272
text 3018 ""
col 231 74 270
button 2161 "Restore Defaults"
)"},
    {4023, R"(page 4023 "Utility" sheet
col 7 298
group 3014 "Notification"
text 0 "Messages on this computer from the printer's notification service. Where the service offers none, these stay greyed." lines=2
gap 4
check 3011 "Tell me when the document has printed"
check 3012 "Tell me when an error stops printing"
button 3013 "Refresh Printer Information" w=124
gap 2
end
gap 6
group 0 "Image overlay"
text 0 "Prints an image from the list of overlays on the pages of each job: a letterhead, a form or a logo." lines=2
gap 4
check 3044 "Print an image overlay" 3045 "Overlays..." w=60
gap 2
end
gap 6
group 0 "Preview"
text 0 "Shows each job's pages before they go to the printer."
gap 4
check 3068 "Show a preview before printing"
gap 2
end
col 231 74 270
button 3020 "Restore Defaults"
)"},
    // ---- The printer properties. ----
    {1011, R"(page 1011 "Device Options" sheet
col 7 101
pic 2162 40 40 keep
pic 3207 30 30 right
button 3206 "Extensions..." w=64 right
stack 2163 "Installed options:" 2164 h=80
labelw 60
stack 2618 "Total memory:" 2617
text 2619 ""
text 2620 ""
text 2621 ""
col 112 193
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
group 0 "Printer"
pic 2191 96 48 keep
gap 4
text 0 "The printer with the options declared on the Device Options page. Only the output trays it has are named below: a finisher's or a mailbox's once it is declared there." lines=4
end
group 0 "Output tray names"
text 0 "Tray 1 is the printer's own output tray; the finisher's trays follow, then its booklet tray or a mailbox's bins. Each name is kept with the printer for every user:" lines=3
gap 2
labelw 60
row 2192 "Tray 1:" 2193 w=140
row 2194 "Tray 2:" 2195 w=140
row 2196 "Tray 3:" 2197 w=140
row 2198 "Tray 4:" 2199 w=140
row 2200 "Tray 5:" 2201 w=140
row 2202 "Tray 6:" 2203 w=140
row 2204 "Tray 7:" 2205 w=140
row 2206 "Tray 8:" 2207 w=140
row 2208 "Tray 9:" 2209 w=140
end
col 231 74 270
button 2210 "Restore Defaults"
)"},
    {4019, R"(page 4019 "Advanced" sheet
col 7 298
group 2990 "Authentication"
text 0 "Each job carries its user's name and password, which the printer checks before it prints. A network key encrypts them on their way." lines=2
check 2985 "Authenticate each job"
check 2986 "Encrypt with a network key"
labelw 60
row 2987 "Network key:" 2988 w=120
text 2989 "Up to 32 characters."
end
group 0 "Printer communication"
check 3023 "Let applications see the printer's status"
check 3210 "Reduce the fonts sent to the printer"
end
group 0 "More settings"
buttonrow 0 "Settings that the printer's users cannot change:" 3140 "Limitations..."
buttonrow 0 "The printer font printed for each TrueType font:" 2991 "Font Substitution..."
buttonrow 0 "Names for the printer's output trays:" 2992 "Tray Names..."
end
col 231 74 270
button 2993 "Restore Defaults"
)"},
    {1008, R"(page 1008 "User Code" sheet
col 7 298
group 0 "User code"
text 0 "A user code of up to 8 digits goes with each job, so that the printer can count the pages each user prints." lines=2
gap 4
check 2368 "Print with a user code"
gap 4
labelw 50
row 2369 "User code:" 2370 w=80
gap 2
buttonrow 0 "A new code, asked for and confirmed in its own window:" 2371 "Change..." w=60
gap 2
end
gap 6
group 0 "Printing through a server"
text 0 "When the printer is shared from a print server, the server can give the user code of each job sent through it." lines=2
gap 4
check 2367 "Take the user code from the server"
gap 2
end
)"},
    // Parts that several pages share (`like`).
    {9000, R"(part 9000 "Adjust and object of the user quality pages"
group 0 "Adjust"
radio 2633 "The whole page"
radio 2634 "Each kind of object"
end
group 0 "Object"
radio 2635 "Text"
radio 2636 "Graphics"
radio 2637 "Photo"
end
)"},
    // The dialogs.
    {1007, R"(page 1007 "Favourites Maintenance"
col 7 220
list 2139 78
labelw 46
row 2147 "Name:" 2145
row 0 "Comment:" 2146
# A status box and its label nothing fills, and a save button with nothing to do: a name or
# comment is kept as its field is left.
hide 2149 2148 2705
col 233 70
button 2143 "Move Up"
button 2144 "Move Down"
gap 6
button 2140 "Delete"
button 2142 "Load..."
button 2141 "Refresh"
gap 6
button 8 "Close"
)"},
    {1009, R"(page 1009 "Font Substitution"
col 7 250
text 2380 "Choose a TrueType font in the table, then the printer font printed in its place." lines=2
group 0 "Substitution table"
stack 2382 "Each TrueType font and the printer font printed in its place:" 2385 h=80
labelw 70
row 2381 "TrueType font:" 2383
stack 0 "Printer fonts:" 2384 h=60
end
button 2386 "Restore Defaults" w=74 right
)"},
    {1012, R"(page 1012 "Rotation"
col 7 200
check 2181 "Turn the pages"
group 0 "Print result"
heads 2177 "Portrait" 2178 "Landscape"
pics 48 40 2179 2180
end
)"},
    {1013, R"(page 1013 "Unit"
col 7 162
group 2560 "Show sizes in"
radio 2182 "Millimetres"
radio 2183 "Inches"
end
)"},
    {1014, R"(page 1014 "Collation"
col 7 170
group 2561 "Collate copies"
picradio 2187 2184 "Collate" w=40 h=30
picradio 2189 2186 "Rotate each copy" w=40 h=30
picradio 2188 2185 "Shift each copy" w=40 h=30
end
button 2190 "Restore Defaults" w=74 right
)"},
    {1016, R"(page 1016 "Job Actions"
col 7 260
group 0 "Actions sent to the printer with each job"
checks 2212 "Proof print" 3042 "Hold print"
checks 2213 "Stored print" 3043 "Save"
checks 3139 "Store in a file" 3109 "Print and save"
checks 2211 "Merge print" 2429 "Remote print"
checks 2589 "Overlay print" 2215 "Locked print"
end
button 2214 "Restore Defaults" w=74 right
)"},
    {1017, R"(page 1017 "Custom Paper Size"
col 7 142
stack 2228 "Saved sizes:" 2364 h=100
labelw 28
row 2229 "Name:" 2365
button 2366 "Units..." w=60 right
col 155 206
labelw 40
row 2216 "Source:" 2217
group 0 "Size"
labelw 34
row 2219 "Length:" 2220 spin=2221 w=60 note=2222
same 2392 2393
same 2400 2401
row 2223 "Width:" 2224 spin=2225 w=60 note=2226
same 2394 2395
same 2398 2399
end
group 2676 "Orientation"
picradio 2677 2679 "Portrait"
picradio 2678 2680 "Landscape"
end
group 0 "Paper form"
radio 3069 "Sheet"
radio 3070 "Roll"
pics 24 18 3077 3078 3080 3079
radio 3072 "Feed the short edge first"
radio 3071 "Feed the long edge first"
end
button 2227 "Restore Defaults" w=74 right
)"},
    {1018, R"(page 1018 "Scale"
col 7 200
group 2230 "Scale"
pic 2239 50 40 right keep
labelw 50
row 2232 "Length (%):" 2233 spin=2234 w=44 pic=2231
row 2236 "Width (%):" 2237 spin=2238 w=44 pic=2235
end
)"},
    {1019, R"(page 1019 "Print Type Settings"
col 7 290
labelw 82
group 0 "User"
row 2611 "User ID:" 2241 w=70 note=2612 "Letters and digits, up to 8"
end
group 0 "Job in the printer"
row 2422 "Owner:" 2423 w=100 note=2534 "Up to 16 characters"
row 0 "Document name:" 2532 w=100 note=2535 "Up to 16 characters"
same 3058
same 3059
same 3107
row 2242 "Merge file name:" 2243 w=100 note=2536 "Up to 64 characters"
end
group 0 "Passwords"
row 2244 "Locked print:" 2245 w=70 note=2537 "4 to 8 digits"
row 0 "Stored job:" 2533 w=70 note=3015 "Up to 8 digits"
same 3060
same 3108
end
check 3041 "Keep the settings in the printer's data"
button 2246 "Restore Defaults" w=74 right
hide 3067
)"},
    {1020, R"(page 1020 "Settings Summary"
col 7 250
text 2247 "The settings this document prints with:"
memo 2248 180
)"},
    {1021, R"(page 1021 "Quality" sheet
col 7 146
group 2261 "Setting"
labelw 40
row 2280 "Name:" 2281
row 2631 "Mode:" 2632
text 3173 ""
end
like 9000
group 0 "Colour"
labelw 56
row 2255 "Matching:" 2256
row 2259 "Grey mode:" 2260
row 0 "Smoothing:" 2709
check 2820 "Correct colours"
check 2283 "Match in the program"
row 2571 "Method:" 2572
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
hide 3200 3180
row 2252 "Image quality:" 2253
same 2278
row 2257 "Dithering:" 2258
end
col 231 74 270
button 2254 "Restore Defaults"
)"},
    {1038, R"(page 1038 "Colour Balance" sheet
col 7 112
like 9000
pic 2249 80 60 center
col 125 180
group 0 "Colour"
labelw 48
row 2262 "Brightness:" 2263 bar=2264
row 2265 "Contrast:" 2266 bar=2267
row 2268 "Saturation:" 2269 bar=2270
end
group 0 "Colour balance"
text 2271 "Red, green and blue:"
row 0 "Red:" 2272 bar=2273
row 0 "Green:" 2274 bar=2275
row 0 "Blue:" 2276 bar=2277
buttons 2502 "Less" 2503 "More"
end
col 231 74 270
button 2644 "Restore Defaults"
)"},
    {4010, R"(page 4010 "Colour Matching" sheet
col 7 146
like 9000
col 159 146
group 0 "Profile"
labelw 36
row 2832 "Profile:" 2256
buttons 2827 "Add..." 2828 "Delete" 2829 "Edit..."
check 2830 "Match colours in the printer"
check 2283 "Match colours in the program"
row 2833 "Method:" 2572
row 2834 "Intent:" 2574
end
col 231 74 270
button 2831 "Restore Defaults"
)"},
    {1029, R"(page 1029 "Other" sheet
col 7 146
group 0 "Images and programs"
check 2293 "Smooth images"
check 2294 "Let the program set colours"
check 2300 "Thin lines at 1/168 inch"
end
group 2295 "Colours printed"
checks 2296 "Cyan" 2298 "Magenta"
checks 2297 "Yellow" 2299 "Black"
end
col 159 146
group 0 "Toner"
check 2302 "Save toner"
labelw 44
row 0 "Amount:" 2303
end
group 0 "Fonts"
check 2889 "TrueType fonts" 2821 "Substitute..." w=56
end
group 0 "Resolution"
check 2884 "Choose the output resolution"
field 2885 w=80
end
col 231 74 270
button 2301 "Restore Defaults"
)"},
    {4011, R"(page 4011 "Add Profile"
col 7 220
labelw 30
row 2822 "Name:" 2823
row 2824 "File:" 2825
button 2826 "Browse..." w=60 right
)"},
    {4012, R"(page 4012 "Edit Profile"
col 7 220
labelw 30
row 2822 "Name:" 2823
row 2824 "File:" 2825
button 2826 "Browse..." w=60 right
)"},
    {4013, R"(page 4013 "Orientation of the Bypass Tray"
col 7 200
check 2836 "Set the orientation for each tray"
check 2876 "Also for the bypass tray"
group 2837 "Orientation"
picradio 2838 2840 "Portrait"
picradio 2839 2841 "Landscape"
end
button 2842 "Restore Defaults" w=74 right
)"},
    {4004, R"(page 4004 "Font Substitution"
col 7 250
group 0 "TrueType fonts"
radio 2284 "Use printer fonts"
radio 2285 "Send TrueType fonts"
radio 2286 "Print as graphics"
end
group 0 "Substitution table"
stack 2290 "Each TrueType font and the printer font printed in its place:" 2385 h=70
labelw 70
row 2288 "TrueType font:" 2291
stack 2289 "Printer fonts:" 2384 h=50
end
button 2287 "Restore Defaults" w=74 right
)"},
    {1022, R"(page 1022 "Text Stamp"
col 7 110
pic 2039 110 96
group 0 "Printing"
check 2306 "Tile the stamp"
check 2307 "Print it opaque"
check 2308 "First page only"
check 2891 "Original pages only"
check 2878 "Print on its own plane"
end
col 123 186
labelw 52
group 0 "Stamp"
row 2309 "Name:" 2310
row 2311 "Text:" 2312
row 2304 "Position:" 2305
end
group 0 "Font"
row 2313 "Font:" 2314
row 2315 "Style:" 2316
row 2317 "Effect:" 2318
row 2319 "Colour:" 2320
end
group 0 "Appearance"
row 2321 "Density (%):" 2322 bar=2323
row 2324 "Size (pt):" 2325 bar=2326
row 2327 "Angle (°):" 2328 bar=2329
end
button 2330 "Restore Defaults" w=74 right
)"},
    {1023, R"(page 1023 "Image Stamp"
col 7 110
pic 2039 110 96
group 0 "Printing"
check 2335 "Tile the stamp"
check 2336 "Print it opaque"
check 2337 "First page only"
check 2892 "Original pages only"
check 2879 "Print on its own plane"
end
col 123 186
labelw 44
group 0 "Stamp"
row 2338 "Name:" 2339
row 2340 "File:" 2341
button 2342 "Browse..." w=60 right
row 2333 "Position:" 2334
row 2343 "Size (%):" 2344 bar=2345
end
button 2347 "Restore Defaults" w=74 right
)"},
    {1024, R"(page 1024 "Margins and Marks"
col 7 180
group 2603 "1-sided margin"
pic 2504 30 24 right keep
labelw 30
row 0 "Edge:" 2349
gap 10
labelw 66
row 2358 "Margin:" 2396 spin=2397 w=40 note=2506
row 2604 "Top and bottom:" 2605 spin=2606 w=40 note=2607
end
group 2510 "2-sided margin"
pic 2507 30 24 right keep
labelw 30
row 2351 "Front:" 2352 spin=2353 w=40 note=2508
row 2354 "Back:" 2355 spin=2356 w=40 note=2509
end
# The preview stands at the left, clear of the units button at its right.
gap 4
pic 2039 80 60
col 193 160
group 2645 "Header and footer"
labelw 44
row 2646 "Font:" 2647
row 2648 "Size (pt):" 2649 bar=2650
check 2893 "Original pages only"
check 2651 "Date"
row 2652 "Position:" 2653
row 2654 "Form:" 2655
check 2656 "Page number"
row 2657 "Position:" 2658
row 2659 "Form:" 2660
check 2661 "Text"
row 2662 "Position:" 2663
row 2664 "Form:" 2665
end
# The units of every size, level with the last row of the header and footer (where the dialog
# puts them when it is cut).
col 7 180 174
button 2505 "Units..." w=60 right
# The creep and the edges and corners stand below everything else, under the point (3199) where
# the dialog is cut when the printer offers neither: the buttons then move up to that point. The
# creep spans both columns, so that no column ends far above the other.
col 7 346 below
text 3199 "" w=20
group 3185 "Creep"
pic 3198 30 24 right keep
labelw 66
row 3186 "Inside:" 3187 spin=3188 w=40
row 3190 "Outside:" 3191 spin=3192 w=40
end
# Restore Defaults stands with the closing buttons, at the left of their row.
foot 2357 "Restore Defaults" w=74
# The edges and corners span the dialog under both columns: hidden, they leave the closing
# buttons at its foot, under the creep and the header and footer.
col 7 346 below
group 3181 "Edges and corners"
pic 3182 30 24 right keep
check 3209 "Mark the edges"
check 3183 "Mark the corners"
field 3184 w=90
check 3194 "Crop marks"
check 3195 "Crop marks on the first page only"
end
hide 2348 3189 3193
)"},
    {1030, R"(page 1030 "Front Cover"
col 7 150
pic 2430 110 80 center
text 2458 ""
text 2462 ""
pics 36 28 2528 2529
hide 2459 2463
col 163 170
labelw 50
row 2438 "Cover tray:" 2440
hide 2439
row 2860 "Media type:" 2861
group 2562 "Printing on the cover"
picradio 2432 2431 "Blank"
picradio 2433 2435 "Print on the front"
picradio 2434 2436 "Print on both sides"
end
button 2437 "Restore Defaults" w=74 right
)"},
    {1031, R"(page 1031 "Inserted Sheets"
col 7 110
pic 2441 110 80
text 2518 ""
text 2462 ""
hide 2519 2463
pics 36 28 2530 2531
col 123 170
labelw 50
row 2442 "Sheet tray:" 2443
hide 2444
row 2862 "Media type:" 2863
group 2563 "Printing on the sheets"
picradio 2445 2447 "Blank"
picradio 2446 2448 "Print on the sheet"
end
button 2449 "Restore Defaults" w=74 right
)"},
    {1034, R"(page 1034 "Remote Print"
col 7 220
group 0 "Send the document to"
radio 2482 "The number typed below"
radio 2483 "An address book entry"
labelw 78
row 0 "Telephone number:" 2486
row 2488 "Line:" 2485 w=80
end
button 2487 "Address Book..." w=70 right
# The kind of address is stored with the job; no list of the address book's entries is kept to
# choose from.
hide 2484
)"},
    {1035, R"(page 1035 "Address Book"
col 7 160
stack 2493 "Current settings:" 2490 h=110
col 173 156
group 0 "Entry"
labelw 50
row 2496 "Name:" 2494
row 2497 "Telephone:" 2489
row 2492 "Line:" 2491
end
# The entry is kept while the sheet is open; no list of entries is kept to add to, change or
# delete from.
hide 2499 2500 2501
)"},
    {1036, R"(page 1036 "Colour Matching"
col 7 200
text 0 "The printer matches the colours of each object with the profiles of the quality page." lines=3
button 2575 "Restore Defaults" w=74 right
)"},
    {1037, R"(page 1037 "Overlay"
col 7 110
pic 2039 110 96
col 123 186
labelw 30
group 0 "Overlay"
row 2583 "Name:" 2584
row 2585 "File:" 2586
button 2582 "Browse..." w=60 right
check 2588 "Print in front of the page"
check 2587 "First page only"
end
button 2581 "Restore Defaults" w=74 right
)"},
    {1039, R"(page 1039 "Header and Footer Text"
col 7 220
labelw 30
row 2666 "Text:" 2667
text 2668 "The text printed with the date and page number." lines=2
)"},
    {1040, R"(page 1040 "Printer Commands"
col 7 160
group 0 "Commands sent before the job"
radio 2669 "Standard"
radio 2670 "Command set 1"
radio 2671 "Command set 2"
end
group 0 "With pages up to 650 mm at 1200 dpi"
radio 2672 "Standard"
radio 2673 "Command set 1"
radio 2674 "Command set 3"
end
button 2675 "Restore Defaults" w=74 right
)"},
    {1041, R"(page 1041 "Custom Size"
col 7 176
labelw 40
row 2696 "Source:" 2697
group 0 "Size"
labelw 34
row 2681 "Length:" 2682 spin=2685 w=60 note=2710
same 2683 2686
same 2684 2687
row 2688 "Width:" 2689 spin=2692 w=60 note=2711
same 2690 2693
same 2691 2694
buttons 2695 "Units..." 2703 "Saved Sizes..."
end
col 189 140
group 2698 "Orientation"
picradio 2699 2701 "Portrait"
picradio 2700 2702 "Landscape"
end
group 0 "Paper form"
radio 3073 "Sheet"
radio 3074 "Roll"
pics 24 18 3081 3082 3084 3083
radio 3076 "Feed the short edge first"
radio 3075 "Feed the long edge first"
end
button 2704 "Restore Defaults" w=74 right
)"},
    {1043, R"(page 1043 "Back Cover"
col 7 110
pic 2749 110 80
text 2754 ""
text 2462 ""
hide 2760 2463
pics 36 28 2751 2757
col 123 170
labelw 50
row 2750 "Cover tray:" 2752
hide 2755
row 2864 "Media type:" 2865
group 2741 "Printing on the cover"
picradio 2742 2747 "Blank"
picradio 2743 2746 "Print on the outside"
picradio 2744 2745 "Print on both sides"
check 2898 "Print the outside only"
end
button 2748 "Restore Defaults" w=74 right
)"},
    {1044, R"(page 1044 "Chapters"
col 7 110
pic 2806 110 80
text 2767 ""
text 2772 ""
text 2462 ""
hide 2782 2463
pics 36 28 2777 2778
texts 2804 "" 2805 ""
col 123 230
group 0 "New chapter page"
text 2816 "Start a chapter or insert a sheet at a page."
labelw 50
row 2774 "Page:" 2776
row 2779 "Kind:" 2781
row 2769 "Tray:" 2771
hide 2773
row 2866 "Media type:" 2867
row 2789 "Print:" 2791
button 2792 "Add" w=60 right
end
group 0 "Designated pages"
cells 2794 16 "No." 2795 26 "Page" 2796 58 "Kind" 2797 68 "Tray" 2798 48 "Print" 2793 1 "" 2799 1 ""
list 2800 70
pic 2801 30 24 keep
buttons 2802 "Delete" 2803 "Delete All"
end
)"},
    {4014, R"(page 4014 "Reversed Back Cover"
col 7 110
pic 2843 110 80
text 2847 ""
text 2462 ""
hide 2848 2463
pics 36 28 2844 2850
col 123 170
labelw 50
row 2845 "Cover tray:" 2846
hide 2851
row 2849 "Media type:" 2855
group 2852 "Printing on the cover"
picradio 2853 2856 "Blank"
picradio 2854 2857 "Print on the sheet"
check 2859 "Print the outside only"
end
button 2858 "Restore Defaults" w=74 right
)"},
    {4015, R"(page 4015 "Spool Folder"
col 7 130
text 0 "Folders:"
text 1088 ""
list 1121 70
stack 1091 "Drives:" 1137
col 143 130
labelw 40
stack 0 "File name:" 1152
check 2897 "For every printer"
button 1037 "Network..." w=60 right
button 2887 "Restore Defaults" w=74 right
)"},
    {4016, R"(page 4016 "Master Print"
col 7 200 7
labelw 42
row 2920 "Favourite:" 2921 w=130
col 211 110 7
buttons 2923 "Save..." 2922 "Manage..."
col 7 110 26
pic 2039 110 96
labelw 30
row 0 "Name:" 2924
text 3021 ""
text 3022 ""
col 123 198 26
check 2919 "Print a master copy first"
group 0 "Master copy"
check 2901 "Print the master on one side"
check 2902 "Print the copies without waiting"
end
group 0 "Copies"
pic 2925 24 18 right keep
check 2903 "Separate the jobs"
gap 8
pic 2926 24 18 right keep
check 2905 "Sort the copies"
gap 8
texts 2904 "" 2906 ""
check 2907 "Skip blank sheets"
labelw 60
row 2910 "Sheets:" 2908 spin=2909 w=44
checkrow 2911 "Eco mode:" 2912 w=100
row 2913 "Speed:" 2914
end
button 2978 "Restore Defaults" w=74 right
closing
)"},
    {4017, R"(page 4017 "Copy Protection"
col 7 150
group 0 "How it looks"
heads 2930 "Printed" 2942 "Copied"
pics 40 30 2968 2969
pics 40 40 2931 2943 mid=2967
end
group 2932 "Pattern"
labelw 44
row 2936 "Colour:" 2937
row 2933 "Density:" 2935 bar=2934
check 2939 "Mask the pattern with tiles"
list 2941 40
check 2938 "Print the pattern"
check 2966 "Copy guard"
end
# The chosen tile's name: the list shows the tiles themselves.
hide 2940
col 163 170
group 2944 "Text"
labelw 44
row 2945 "Text:" 2946
row 2947 "Font:" 2948
row 2949 "Style:" 2950
row 2957 "Position:" 2958
row 2951 "Size (pt):" 2953 bar=2952
row 2954 "Angle (°):" 2956 bar=2955
row 2963 "Spacing:" 2965 bar=2964
text 2972 ""
checks 2961 "Tile the text" 2962 "Wrap lines"
checks 2959 "Outline" 2960 "White behind"
end
button 2973 "Restore Defaults" w=74 right
)"},
    {4018, R"(page 4018 "Paper Position"
col 7 180
check 2971 "Set the paper position"
group 2979 "Orientation"
picradio 2980 2982 "Portrait"
picradio 2981 2983 "Landscape"
end
button 2984 "Restore Defaults" w=74 right
)"},
    {4020, R"(page 4020 "Password"
col 7 200
text 2994 "Enter the sign-in password again to confirm it."
labelw 50
row 0 "Password:" 2996
text 2995 "The password is not shown as it is typed."
)"},
    {4021, R"(page 4021 "Network Key"
col 7 200
text 2997 "Enter the network key again to confirm it."
labelw 50
labelw 56
row 0 "Network key:" 2999
text 2998 "The key is not shown as it is typed."
)"},
    {4022, R"(page 4022 "Authentication"
col 7 220
check 3000 "Authenticate with the printer"
text 0 "Offered once Authenticate each job is on, on the Advanced page of the printer properties." lines=2
group 0 "Sign-in"
hide 3001
labelw 50
row 3002 "User name:" 3003 w=110 note=3004
row 3005 "Password:" 3006 w=110 note=3007
end
button 3008 "Restore Defaults" w=74 right
)"},
    {4024, R"(page 4024 "Density"
col 7 80
pic 3039 80 70
col 93 170
labelw 56
row 3028 "Level:" 3029
group 0 "Density of each object"
cells 0 88 "" 3159 42 "Darker" 3160 28 "Lighter"
row 3030 "Text:" 3031 bar=3032
row 3033 "Lines:" 3034 bar=3035
row 3036 "Photos:" 3037 bar=3038
end
button 3040 "Restore Defaults" w=74 right
)"},
    {4025, R"(page 4025 "Image Overlay"
col 7 260
group 0 "Overlay entry"
labelw 60
row 3046 "Entry number:" 3047 w=40 note=3048 "0 to 999"
hide 3232
row 3049 "Entry name:" 3050 w=100 note=3051 "Up to 64 characters"
end
group 3052 "Direction"
radio 3053 "Same direction as the page"
pics 30 24 3054 3161
radio 3055 "Turned with the page"
pics 30 24 3056 3162
end
button 3057 "Restore Defaults" w=74 right
)"},
    {4026, R"(page 4026 "Rotation"
col 7 200
group 0 "Turn the printed pages"
radio 3024 "As the layout needs"
radio 3025 "As set below"
end
group 0 "Print result"
text 3061 "Pages as they come out of the printer:"
heads 3062 "Portrait" 3063 "Landscape"
pics 48 40 3064 3065
check 3066 "Rotate the pages by 180 degrees"
end
)"},
    {4027, R"(page 4027 "About"
col 7 250
pic 3085 60 40 center
memo 3086 120
)"},
    {4028, R"(page 4028 "Rotation"
col 7 160
group 0 "Turn the printed pages"
radio 3087 "As the layout needs"
radio 3088 "As set below"
end
group 3089 "Print result"
check 3090 "Rotate the pages by 180 degrees"
text 3091 ""
heads 3092 "Portrait" 3093 "Landscape"
pics 48 40 3094 3095
end
col 173 140
group 3096 "Layout"
pics 40 32 3097 3098
field 3100
end
group 3101 "Booklet"
pics 40 32 3102 3103
field 3105
end
button 3106 "Restore Defaults" w=74 right
)"},
    {4029, R"(page 4029 "Disk Limit"
col 7 180
text 0 "The most the printer's disk may hold for stored jobs (MB):" lines=2
field 3110 w=60
)"},
    {4030, R"(page 4030 "Master Print"
col 7 200 7
labelw 42
row 3111 "Favourite:" 3112 w=130
col 211 110 7
buttons 3115 "Save..." 3114 "Manage..."
col 7 110 26
pic 2039 110 96
labelw 30
row 0 "Name:" 3113
text 3119 ""
text 3126 ""
text 3175 ""
text 3176 ""
text 3177 ""
text 3178 ""
text 3179 ""
col 123 198 26
check 3135 "Print a master copy first"
group 3116 "Master copy"
check 3117 "Print the master on one side"
labelw 60
row 3137 "Cycle:" 3138
check 3118 "Print the copies without waiting"
end
group 0 "Copies"
pic 3124 24 18 right keep
check 3120 "Separate the jobs"
gap 8
pic 3125 24 18 right keep
check 3121 "Sort the copies"
gap 8
texts 3122 "" 3123 ""
check 3127 "Skip blank sheets"
labelw 60
row 3128 "Sheets:" 3129 spin=3130 w=44
checkrow 3131 "Eco mode:" 3132 w=100
row 3133 "Speed:" 3134
check 3201 "Reset the printer's panel"
end
button 3136 "Restore Defaults" w=74 right
closing
)"},
    {4031, R"(page 4031 "Limitations"
col 7 250
group 0 "Settings locked for every user"
checkrow 3141 "Paper source" 3142 w=150
checkrow 3143 "Print type" 3144 w=150
checkrow 3145 "Media type" 3146 w=150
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
    {4032, R"(page 4032 "Limitation Status"
col 7 250
text 3163 "Settings locked for every user of this printer:"
memo 3164 120
)"},
    {4033, R"(page 4033 "Extensions"
col 7 200
text 0 "The printer as it is set up: each option installed on it, as the Device Options page lists them, is drawn in its place." lines=3
pic 3208 80 60 center
)"},
    {4034, R"(page 4034 "Folding"
col 7 240
labelw 50
row 3214 "Paper size:" 3215
group 3216 "Fold"
checks 3222 "Half fold" 3220 "Z-fold"
checks 3218 "Letter fold in" 3219 "Double parallel"
checks 3217 "Letter fold out" 3221 "Gate fold"
radio 3226 "Long fan fold"
field 3223 w=100
radio 3224 "Custom fold"
field 3225 w=100
radio 3228 "Program fold"
field 3227 w=100
end
check 3230 "Fold the corner"
check 3229 "Punch holes"
button 3231 "Restore Defaults" w=74 right
)"},
    {1065, R"(page 1065 "Hidden Functions"
col 7 200
text 0 "Functions switched on for this printer:"
list 2817 90
)"},
    {1032, R"(page 1032 "Save Favourite"
col 7 220
labelw 44
row 2450 "Name:" 2452
row 2451 "Comment:" 2453
)"},
    {1033, R"(page 1033 "Save Quality Settings"
col 7 240
labelw 30
row 2454 "Name:" 2455
stack 2456 "Place in the list:" 2457 h=40
text 2511 "The settings are saved at this place of the Quality page's list." lines=2
)"},
    {1025, R"(page 1025 "About"
col 7 240
text 2360 "Printer driver for the QK7700 and QK7600"
text 2882 "© ZOPRA. All rights reserved."
texts 2362 "" 2363 ""
group 0 "Versions"
labelw 74
row 2361 "Driver:" 2815
row 2554 "Printer system:" 2555
row 2556 "Printer language:" 2557
end
labelw 80
row 2552 "User code:" 2553
)"},
    {1026, R"(page 1026 "Change User Code"
col 7 200
text 2372 "Make the code you entered this printer's user code?" lines=2
)"},
    {1027, R"(page 1027 "User Code"
col 7 200
text 2373 "Enter the user code for this printer." lines=2
labelw 50
row 2374 "User code:" 2375
text 2376 "Up to 8 digits."
)"},
    {1028, R"(page 1028 "Confirm User Code"
col 7 200
labelw 50
row 2377 "User code:" 2378
text 2379 "Print with this user code?" lines=2
)"},
    {4005, R"(page 4005 "Confirm Password"
col 7 200
text 2526 "Enter the password of the locked print again to confirm it." lines=2
labelw 78
row 2550 "Confirm password:" 2527
)"},
    {4006, R"(page 4006 "Printer Status"
col 7 200
text 5005 "Please wait..." lines=3
)"},
    {4001, R"(page 4001 "Open"
col 7 130
stack 1090 "File name:" 1152
list 1120 70
stack 1089 "Files of type:" 1136
col 143 110
text 0 "Folders:"
text 1088 ""
list 1121 59
stack 1091 "Drives:" 1137
col 259 54
button 1037 "Network..."
)"},
    {4002, R"(page 4002 "Open or Save Settings"
like 4001
gap 6
button 5001 "Save"
button 5002 "Load"
button 5003 "Delete"
# OK would only save as Save does: it stays, hidden, for Enter in the name field.
hide 1
)"},
    {4003, R"(page 4003 "Browse"
like 4001
)"},
    {4007, R"(page 4007 "Save Profile"
like 4009
button 5003 "Delete"
)"},
    {4008, R"(page 4008 "Browse for Profile"
like 4001
)"},
    {4009, R"(page 4009 "Save"
col 7 130
stack 1090 "File name:" 1152
list 1120 70
stack 1089 "Save as type:" 1136
col 143 110
text 0 "Folders:"
text 1088 ""
list 1121 59
stack 1091 "Drives:" 1137
col 259 54
button 1037 "Network..."
)"},
    {1042, R"(page 1042 "Covers and Inserts"
col 7 200 7
labelw 42
row 2712 "Favourite:" 2713 w=130
col 255 98 7
buttons 2715 "Save..." 2714 "Manage..."
col 7 110 26
pic 2039 110 96
labelw 30
row 0 "Name:" 2733
pic 2738 40 30 center
col 123 230 26
group 0 "Covers and inserted sheets"
check 2071 "Front cover" 2814 "Settings..." w=54
check 2724 "Back cover" 2725 "Settings..." w=54
check 2868 "Reversed back cover" 2869 "Settings..." w=54
check 2726 "Chapters" 2727 "Settings..." w=54
check 2073 "Inserted sheets" 2808 "Settings..." w=54
end
group 0 "Designated pages"
cells 2732 16 "No." 2735 26 "Page" 2736 58 "Kind" 2739 68 "Tray" 2740 48 "Print" 2734 1 "" 2737 1 ""
list 2813 70
end
button 2721 "Restore Defaults" w=74 right
closing
)"},
};

} // namespace

// Returns a pointer into kDesigns itself, not a copy: the table has static storage, so the pointer
// stays good while the program runs and the caller must not free it. Only the id field is
// compared, never the number written inside the text. Shared parts are found in the same way as
// pages: 9000 gives the entry whose text begins with "part" instead of "page", and the caller has
// to tell them apart by that text.
const PageDesign* FindPageDesign(unsigned pageId) {
    // Walks the table from the top and stops at the first match, so the entries need no sorting:
    // 4007 stands before 4009, which its `like` line names, and either id is found wherever it
    // stands. If an id were entered twice, the later entry would never be reached. The loop
    // variable must stay a reference, because the address returned is that of the table's element;
    // with a copy it would point to a local that is gone after the return.
    for (const PageDesign& d : kDesigns)
        if (d.id == pageId)
            return &d;
    // An id with no entry, such as 0, ends here, so a caller has to test the result for null
    // before reading the design. A new page therefore needs its entry in kDesigns before it can be
    // found by its id.
    return nullptr;
}
