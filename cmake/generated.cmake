# Headers the build writes from the project's data files, into
# ${ORVALIS_GENERATED_DIR} (on every target's include path).
set(ORVALIS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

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

# Writes CONTENT to the generated header NAME (a path under the generated
# folder), touching it only when it changes, so that nothing rebuilds for nothing.
function(orvalis_write_generated name content)
  set(_path ${ORVALIS_GENERATED_DIR}/${name})
  file(WRITE ${_path}.new "${content}")
  file(COPY_FILE ${_path}.new ${_path} ONLY_IF_DIFFERENT)
  file(REMOVE ${_path}.new)
endfunction()
