# Fails unless an object file defines no global symbol but those allowed.
#   cmake -DNM=<nm> -DOBJECTS=<object files> -DALLOWED=<regex of allowed demangled names> -P K27CheckIsolatedObject.cmake
#
# Code built for a wider instruction set (the AVX2 table of the vector maths and the chain's stages)
# must not define any inline or template function that another object also defines: the linker keeps
# one copy of such a function for the whole module, and if it kept this one, processors without the
# instruction set would run it too.
foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND "${NM}" --defined-only -C "${object}"
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${object}")
    endif()
    string(REPLACE "\n" ";" lines "${symbols}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[0-9a-fA-F]* ([A-Z]) (.*)$")
            set(name "${CMAKE_MATCH_2}")
            if(NOT name MATCHES "${ALLOWED}")
                message(SEND_ERROR "${object} exports ${CMAKE_MATCH_1} ${name}")
            endif()
        endif()
    endforeach()
endforeach()
