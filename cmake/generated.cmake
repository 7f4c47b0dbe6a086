# Headers the build writes from the project's data files, into the build
# folder under the source folder's names (hw/handheld_facts.h beside the
# build's hw/), which is on every target's include path: anything built
# against the build folder finds them.
set(ORVALIS_GENERATED_DIR ${CMAKE_BINARY_DIR})

# Reads a JSON data file into VAR, and configures again when it changes.
function(orvalis_read_json file var)
  file(READ ${file} _text)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  string(JSON _type ERROR_VARIABLE _error TYPE "${_text}")
  if(_error)
    message(FATAL_ERROR "${file} is not JSON: ${_error}")
  endif()
  set(${var} "${_text}" PARENT_SCOPE)
endfunction()

# VAR = TEXT as a C++ string literal: quotes, backslashes, newlines and tabs
# escaped; any other control character is refused.
function(orvalis_cxx_literal text var)
  string(REPLACE "\\" "\\\\" _escaped "${text}")
  string(REPLACE "\"" "\\\"" _escaped "${_escaped}")
  string(REPLACE "\n" "\\n" _escaped "${_escaped}")
  string(REPLACE "\t" "\\t" _escaped "${_escaped}")
  foreach(_code RANGE 1 31)
    string(ASCII ${_code} _control)
    string(FIND "${_escaped}" "${_control}" _at)
    if(_at GREATER_EQUAL 0)
      message(FATAL_ERROR "a control character (${_code}) in \"${text}\"")
    endif()
  endforeach()
  set(${var} "\"${_escaped}\"" PARENT_SCOPE)
endfunction()

# Writes CONTENT to the generated file NAME (a path under the generated
# folder, or an absolute path), touching it only when it changes, so that
# nothing rebuilds for nothing.
function(orvalis_write_generated name content)
  if(IS_ABSOLUTE ${name})
    set(_path ${name})
  else()
    set(_path ${ORVALIS_GENERATED_DIR}/${name})
  endif()
  file(WRITE ${_path}.new "${content}")
  file(COPY_FILE ${_path}.new ${_path} ONLY_IF_DIFFERENT)
  file(REMOVE ${_path}.new)
endfunction()

# Facts written once in a JSON file of whole numbers grouped by their C++
# type ({"uint16_t": {"name": 1, ...}, "int": {...}}): the generated header
# HEADER (under the generated folder) declares each as
# `constexpr type name = value;`, ORVALIS_FACT_<name> holds each value for
# the build's other files (the page) and ORVALIS_FACT_NAMES lists the names.
set(_orvalis_fact_types uint16_t uint32_t int)
macro(orvalis_json_facts file header)
  orvalis_read_json(${file} _facts_json)
  file(RELATIVE_PATH _facts_source ${PROJECT_SOURCE_DIR} ${file})
  set(_facts_header "// Written by the build from ${_facts_source}; edit that file.\n#pragma once\n\n#include <cstdint>\n\n")
  string(JSON _facts_type_count LENGTH "${_facts_json}")
  math(EXPR _facts_last_type "${_facts_type_count} - 1")
  foreach(_facts_t RANGE ${_facts_last_type})
    string(JSON _facts_type MEMBER "${_facts_json}" ${_facts_t})
    if(NOT _facts_type IN_LIST _orvalis_fact_types)
      message(FATAL_ERROR "${_facts_source}: \"${_facts_type}\" is not one of ${_orvalis_fact_types}")
    endif()
    string(JSON _facts_count LENGTH "${_facts_json}" ${_facts_type})
    math(EXPR _facts_last "${_facts_count} - 1")
    foreach(_facts_i RANGE ${_facts_last})
      string(JSON _facts_name MEMBER "${_facts_json}" ${_facts_type} ${_facts_i})
      string(JSON _facts_value GET "${_facts_json}" ${_facts_type} ${_facts_name})
      if(NOT _facts_name MATCHES "^[a-z][a-z0-9_]*$" OR NOT _facts_value MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${_facts_source}: ${_facts_name} is not a name with a whole number")
      endif()
      if(_facts_type STREQUAL "int")
        set(_facts_literal ${_facts_value})
      else()
        math(EXPR _facts_literal "${_facts_value}" OUTPUT_FORMAT HEXADECIMAL)
      endif()
      string(APPEND _facts_header "constexpr ${_facts_type} ${_facts_name} = ${_facts_literal};\n")
      set(ORVALIS_FACT_${_facts_name} ${_facts_value})
      list(APPEND ORVALIS_FACT_NAMES ${_facts_name})
    endforeach()
  endforeach()
  orvalis_write_generated(${header} "${_facts_header}")
endmacro()
