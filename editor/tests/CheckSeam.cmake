# Fails when a library that reaches the editor without linking it
# (LIBRARIES: the core and the host adapters) needs a symbol that the
# editor's library (EDITOR) defines: the dependency must run from the editor
# to the core only.
# NM lists symbols; mingw's nm reads Windows archives alike.
execute_process(COMMAND ${NM} --defined-only ${EDITOR} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${EDITOR}")
endif()
# "address type name" lines of code and data symbols.
string(REGEX MATCHALL "[0-9a-fA-F]+ [TDBR] [^\n]+" lines "${dump}")
set(defined "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]+ [TDBR] " "" name "${line}")
    list(APPEND defined ${name})
endforeach()
list(LENGTH defined count)
if(count EQUAL 0)
    message(FATAL_ERROR "no symbols read from ${EDITOR}")
endif()

string(REPLACE "," ";" libraries "${LIBRARIES}")
foreach(library IN LISTS libraries)
    execute_process(COMMAND ${NM} --undefined-only ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${library}")
    endif()
    string(REGEX MATCHALL "U [^\n]+" lines "${dump}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^U " "" name "${line}")
        list(FIND defined "${name}" found)
        if(NOT found EQUAL -1)
            message(FATAL_ERROR "${library} needs ${name} from the editor's library")
        endif()
    endforeach()
endforeach()
message(STATUS "core and adapters need nothing from the editor's library (${count} symbols checked)")
