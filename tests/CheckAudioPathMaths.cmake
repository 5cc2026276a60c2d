# Fails unless the audio path's objects (the signal chain, its vector maths and stages: whatever lies
# under engine/dsp/) call no maths function of the C runtime. The runtimes' exp, pow, log, tanh and
# the like differ from system to system (MinGW-w64's own are slow and round differently from glibc's):
# the chain computes these with its own code, which gives the same bits everywhere.
#   cmake -DNM=<nm> -DOBJECTS=<object files> -P CheckAudioPathMaths.cmake
set(runtimeMaths "^_?_?(exp|exp2|exp10|expm1|pow|pow10|log|log2|log10|log1p|sin|cos|tan|sincos|sinh|cosh|tanh|asin|acos|atan|atan2|asinh|acosh|atanh|cbrt|hypot|erf|erfc|lgamma|tgamma)[fl]?(_finite)?$")
set(checked 0)
foreach(object IN LISTS OBJECTS)
    if(NOT object MATCHES "/engine/dsp/")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    execute_process(COMMAND "${NM}" -u "${object}" OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${object}")
    endif()
    string(REPLACE "\n" ";" lines "${symbols}")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        string(REGEX REPLACE "^U +" "" name "${line}")
        if(name MATCHES "${runtimeMaths}")
            message(SEND_ERROR "${object} calls the C runtime's ${name}")
        endif()
    endforeach()
endforeach()
if(checked EQUAL 0)
    message(FATAL_ERROR "no object of the audio path among ${OBJECTS}")
endif()
message(STATUS "${checked} objects of the audio path call no C runtime maths")
