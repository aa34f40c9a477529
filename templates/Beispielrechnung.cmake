# Fills the empty template into the example invoice, a complete invoice with
# three positions a newcomer can turn into an e-invoice at once.
#
#   cmake -DTEMPLATE=Rechnung.fods -DOUTPUT=Beispielrechnung.fods -P Beispielrechnung.cmake
#
# The cells it fills are the ones Rechnung.fods marks with a comment such as
# <!--@E21-->; the position block between <!--@block--> and <!--@/block-->
# is repeated once per position, as the tool itself adds blocks.
#
# Totals of this example: net 3.217,80 EUR, VAT 19 % 611,38 EUR,
# gross 3.829,18 EUR.

cmake_minimum_required(VERSION 3.25)

foreach(required TEMPLATE OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "Beispielrechnung.cmake: pass -D${required}=<file>")
    endif()
endforeach()

# Replaces the one marked cell <!--@address--> in the text held by `var` by a
# cell of the given kind (text, number or date; a date as YYYY-MM-DD), keeping
# the cell's style. The marker goes with it.
function(set_cell var address kind value)
    set(text "${${var}}")
    set(marker "<!--@${address}-->")
    string(FIND "${text}" "${marker}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Rechnung.fods marks no cell ${address}")
    endif()
    string(LENGTH "${marker}" length)
    math(EXPR start "${at} + ${length}")
    string(SUBSTRING "${text}" ${start} -1 rest)

    # The old cell: <table:table-cell .../> or <table:table-cell ...>...</table:table-cell>
    string(FIND "${rest}" ">" close)
    math(EXPR before_close "${close} - 1")
    string(SUBSTRING "${rest}" ${before_close} 1 slash)
    if(slash STREQUAL "/")
        math(EXPR old_length "${close} + 1")
    else()
        set(end_tag "</table:table-cell>")
        string(FIND "${rest}" "${end_tag}" end)
        string(LENGTH "${end_tag}" end_length)
        math(EXPR old_length "${end} + ${end_length}")
    endif()
    string(SUBSTRING "${rest}" 0 ${old_length} old_cell)
    string(SUBSTRING "${rest}" ${old_length} -1 after)

    set(style "")
    if(old_cell MATCHES "table:style-name=\"[^\"]*\"")
        set(style " ${CMAKE_MATCH_0}")
    endif()
    if(kind STREQUAL "text")
        string(REPLACE "&" "&amp;" value "${value}")
        string(REPLACE "<" "&lt;" value "${value}")
        string(REPLACE ">" "&gt;" value "${value}")
        set(cell "<table:table-cell${style} office:value-type=\"string\" calcext:value-type=\"string\"><text:p>${value}</text:p></table:table-cell>")
    elseif(kind STREQUAL "number")
        set(cell "<table:table-cell${style} office:value-type=\"float\" office:value=\"${value}\" calcext:value-type=\"float\"/>")
    elseif(kind STREQUAL "date")
        set(cell "<table:table-cell${style} office:value-type=\"date\" office:date-value=\"${value}\" calcext:value-type=\"date\"/>")
    else()
        message(FATAL_ERROR "set_cell: unknown kind ${kind}")
    endif()

    string(SUBSTRING "${text}" 0 ${at} head)
    set(${var} "${head}${cell}${after}" PARENT_SCOPE)
endfunction()

# Replaces `old` by `new` in the text held by `var`; `old` must occur.
function(replace_in var old new)
    string(FIND "${${var}}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Rechnung.fods holds no ${old}")
    endif()
    string(REPLACE "${old}" "${new}" text "${${var}}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${TEMPLATE}" doc)

# --- Sheet "Invoice" --------------------------------------------------------
set_cell(doc B9  text "Stadtwerke Beispielstadt GmbH")
set_cell(doc B10 text "Julia Hartmann")
set_cell(doc B11 text "Am Wasserturm 5")
set_cell(doc B12 text "28195")
set_cell(doc C12 text "Bremen")

set_cell(doc E21 text "2025-01-4711")
set_cell(doc J21 date "2025-01-15")
set_cell(doc J22 text "13.01.2025")
set_cell(doc E23 text "4711")
set_cell(doc K23 text "DE987654321")
set_cell(doc E24 text "04011000-1234512345-06")
set_cell(doc H24 text "einkauf@stadtwerke-beispielstadt.example")

set_cell(doc B25 text "Sehr geehrte Frau Hartmann,")
set_cell(doc B26 text "vielen Dank für Ihren Auftrag. Wir berechnen Ihnen unsere Lieferung und Leistung wie folgt:")
set_cell(doc B28 text "Ihre Bestellung Nr. B-2025-0815 vom 08.01.2025")

set_cell(doc B42 text "Zahlbar bis 14.02.2025 ohne Abzug.")

# --- Sheet "MoreInvoicePositions" -------------------------------------------
# One list per position: quantity, unit, item number, name, net unit price,
# description.
set(position_1 "12" "Stk" "LW-2010" "Spannpratze M12, gehärtet" "18.40"
    "Stahl 1.7131, einsatzgehärtet und brüniert")
set(position_2 "2" "Stk" "LW-5100" "Bohrvorrichtung BV-100" "1245.00"
    "Gefertigt nach Zeichnung 4711-03, mit Prüfprotokoll")
set(position_3 "6.5" "Std" "LW-S01" "Montage und Einrichtung vor Ort" "78.00"
    "Einsatz am 13.01.2025 in Ihrem Werk Bremen")
set(positions 3)

set(block_begin "<!--@block-->\n")
set(block_end "<!--@/block-->\n")
string(FIND "${doc}" "${block_begin}" begin)
string(FIND "${doc}" "${block_end}" end)
if(begin EQUAL -1 OR end EQUAL -1)
    message(FATAL_ERROR "Rechnung.fods marks no position block")
endif()
string(LENGTH "${block_begin}" begin_length)
string(LENGTH "${block_end}" end_length)
math(EXPR block_start "${begin} + ${begin_length}")
math(EXPR block_length "${end} - ${block_start}")
math(EXPR tail_start "${end} + ${end_length}")
string(SUBSTRING "${doc}" 0 ${begin} head)
string(SUBSTRING "${doc}" ${block_start} ${block_length} block)
string(SUBSTRING "${doc}" ${tail_start} -1 tail)

set(blocks "")
foreach(n RANGE 1 ${positions})
    set(b "${block}")
    list(GET position_${n} 0 quantity)
    list(GET position_${n} 1 unit)
    list(GET position_${n} 2 item)
    list(GET position_${n} 3 name)
    list(GET position_${n} 4 price)
    list(GET position_${n} 5 description)
    set_cell(b A5 number "${n}")
    set_cell(b B5 number "${quantity}")
    set_cell(b C5 text "${unit}")
    set_cell(b D5 text "${item}")
    set_cell(b E5 text "${name}")
    set_cell(b J5 number "${price}")
    set_cell(b E6 text "${description}")
    # Block n has its position in row 6n-1.
    math(EXPR row "6 * ${n} - 1")
    replace_in(b "of:=[.B5]*[.J5]" "of:=[.B${row}]*[.J${row}]")
    string(APPEND blocks "${b}")
endforeach()

# The sum row sits right below the last block, in row 6n+2.
math(EXPR last_row "6 * ${positions} + 1")
math(EXPR sum_row "6 * ${positions} + 2")
set(doc "${head}${blocks}${tail}")
replace_in(doc "of:=SUM([.K2:.K7])" "of:=SUM([.K2:.K${last_row}])")
replace_in(doc "of:=[$MoreInvoicePositions.K8]" "of:=[$MoreInvoicePositions.K${sum_row}]")
replace_in(doc "<dc:title>Rechnung</dc:title>" "<dc:title>Beispielrechnung</dc:title>")

if(doc MATCHES "<!--@[A-Z]+[0-9]+-->")
    message(STATUS "Beispielrechnung.cmake: ${CMAKE_MATCH_0} is left as in the template")
endif()
file(WRITE "${OUTPUT}" "${doc}")
