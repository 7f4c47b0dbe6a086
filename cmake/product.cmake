# The application's id: the desktop entry's and icon's name, the metainfo's
# id, and the window class the SDL2 program gives its window (so that a dock
# matches the window to the entry).
set(ORVALIS_APP_ID org.orvalispc.OrvalisPC)

# The product's words and sizes are written once, in platform/product_words.json.
# The program takes them from the header written here from it
# (platform/product_words.h: `constexpr char name[]` for a text,
# `constexpr int name` for a number); the build's own files take them through
# orvalis_product_value(NAME VAR); the tests load the JSON itself.
set(ORVALIS_PRODUCT_WORDS ${PROJECT_SOURCE_DIR}/platform/product_words.json)
orvalis_read_json(${ORVALIS_PRODUCT_WORDS} _orvalis_product_words)

function(orvalis_product_value name var)
  string(JSON _value ERROR_VARIABLE _error GET "${_orvalis_product_words}" ${name})
  if(_error)
    message(FATAL_ERROR "platform/product_words.json has no ${name}")
  endif()
  set(${var} "${_value}" PARENT_SCOPE)
endfunction()

function(orvalis_write_product_header)
  set(_header "// Written by the build from platform/product_words.json; edit that file.\n#pragma once\n\n")
  string(JSON _count LENGTH "${_orvalis_product_words}")
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE ${_last})
    string(JSON _name MEMBER "${_orvalis_product_words}" ${_i})
    if(NOT _name MATCHES "^product_[a-z0-9_]+$")
      message(FATAL_ERROR "platform/product_words.json: \"${_name}\" is not a product_ name")
    endif()
    string(JSON _type TYPE "${_orvalis_product_words}" ${_name})
    string(JSON _value GET "${_orvalis_product_words}" ${_name})
    if(_type STREQUAL "STRING")
      orvalis_cxx_literal("${_value}" _literal)
      string(APPEND _header "constexpr char ${_name}[] = ${_literal};\n")
    elseif(_type STREQUAL "NUMBER" AND _value MATCHES "^[0-9]+$")
      string(APPEND _header "constexpr int ${_name} = ${_value};\n")
    else()
      message(FATAL_ERROR "platform/product_words.json: ${_name} is neither a text nor a whole number")
    endif()
  endforeach()
  orvalis_write_generated(platform/product_words.h "${_header}")
endfunction()
orvalis_write_product_header()
