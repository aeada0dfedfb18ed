# Writes the operations of the simulation that a failure can be injected into (velmar-sim fail OP), as the sources
# ask for them, into OUT: one `{"name", "file"},` line per operation, by name. Run by the build whenever a source
# of the simulation changes (cmake -DOUT=<file> -DSOURCES=<list> -P fault_points.cmake).
#
# The forms of a call that the simulation's sources use:
#   fault("NAME")                                  the operation NAME
#   fault("PREFIX" + word) / fault(std::string("PREFIX") + word + ".SUFFIX") ...
#                                                  a family of operations: PREFIX<word>.SUFFIX (a <word> stands for
#                                                  any text)
#   W(const char *op, ...) { ... fault(op) ... }   W passes its first argument on: every W("NAME", ...) of the same
#                                                  file is the operation NAME
cmake_minimum_required(VERSION 3.20)

set(ident "[A-Za-z_][A-Za-z0-9_]*")
# A call of fault with up to one level of parentheses inside its argument.
set(call "(^|[^A-Za-z0-9_])fault\\(([^()]|\\([^()]*\\))*\\)")

# The text of one operand of a concatenation: a literal's own text, else <name of the word>.
function(operand_text expr out)
  string(STRIP "${expr}" e)
  if(e MATCHES "^\"([^\"]*)\"$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(e MATCHES "^std::string\\(\"([^\"]*)\"\\)$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(e MATCHES "\\(([A-Za-z_][A-Za-z0-9_]*)\\)$")
    set(${out} "<${CMAKE_MATCH_1}>" PARENT_SCOPE)
  elseif(e MATCHES "^([A-Za-z_][A-Za-z0-9_]*)$")
    set(${out} "<${CMAKE_MATCH_1}>" PARENT_SCOPE)
  else()
    set(${out} "<${e}>" PARENT_SCOPE)
  endif()
endfunction()

set(lines "")
foreach(src IN LISTS SOURCES)
  file(READ "${src}" text)
  get_filename_component(file "${src}" NAME)
  # Comments are not calls.
  string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "\\1" text "${text}")
  string(REGEX MATCHALL "${call}" calls "${text}")
  set(passesOp FALSE)
  foreach(c IN LISTS calls)
    string(REGEX REPLACE "^[^f]*fault\\((.*)\\)$" "\\1" arg "${c}")
    string(STRIP "${arg}" arg)
    if(arg MATCHES "^\"([^\"]*)\"$")
      list(APPEND lines "${CMAKE_MATCH_1}\t${file}")
    elseif(arg STREQUAL "op")
      set(passesOp TRUE)
    elseif(arg MATCHES "\\+")
      string(REPLACE "+" ";" parts "${arg}")
      set(name "")
      foreach(p IN LISTS parts)
        operand_text("${p}" piece)
        string(APPEND name "${piece}")
      endforeach()
      list(APPEND lines "${name}\t${file}")
    endif()
    # Anything else is a declaration (fault(std::string_view op)) or a word the build cannot follow; the tests
    # report an operation asked for under a name that is not listed.
  endforeach()
  if(passesOp)
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])${ident}\\((const char \\*|std::string_view )op[,)]" heads "${text}")
    foreach(h IN LISTS heads)
      string(REGEX REPLACE "^[^A-Za-z_]*(${ident})\\(.*$" "\\1" w "${h}")
      string(REGEX MATCHALL "(^|[^A-Za-z0-9_.>])${w}\\([ \t\r\n]*\"[^\"]*\"" uses "${text}")
      foreach(u IN LISTS uses)
        string(REGEX REPLACE "^.*\\([ \t\r\n]*\"([^\"]*)\"$" "\\1" name "${u}")
        list(APPEND lines "${name}\t${file}")
      endforeach()
    endforeach()
  endif()
endforeach()

list(SORT lines)
list(REMOVE_DUPLICATES lines)
set(body "// Made by the build from the simulation's sources (sim/fault_points.cmake): do not edit.\n")
set(last "")
foreach(l IN LISTS lines)
  string(REGEX REPLACE "\t.*$" "" name "${l}")
  string(REGEX REPLACE "^.*\t" "" file "${l}")
  if(name STREQUAL last) # one operation asked for in two files: listed once, with the first
    continue()
  endif()
  set(last "${name}")
  string(APPEND body "{\"${name}\", \"${file}\"},\n")
endforeach()
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
