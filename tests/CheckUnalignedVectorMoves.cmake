# Fails if an object file holds an aligned vector move (vmovaps, vmovapd, vmovdqa and their EVEX forms).
#   cmake -DOBJDUMP=<objdump> -DOBJECTS=<object files> -P CheckUnalignedVectorMoves.cmake
foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${object}"
                    OUTPUT_VARIABLE code RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT code MATCHES "vmov")
        message(FATAL_ERROR "${OBJDUMP} failed on ${object}, or it holds no vector code at all")
    endif()
    string(REGEX MATCHALL "[^\n]*\tvmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq) [^\n]*" aligned "${code}")
    foreach(line IN LISTS aligned)
        message(SEND_ERROR "${object}: aligned vector move: ${line}")
    endforeach()
endforeach()
