# Fails unless the DLL imports only Windows system DLLs and exports exactly the VST3 module entry points.
#   cmake -DOBJDUMP=<objdump> -DDLL=<dll> -P CheckWindowsDll.cmake
cmake_policy(SET CMP0057 NEW)
set(system_dlls advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32
                version wininet winmm ws2_32 wsock32)
set(entry_points ExitDll GetPluginFactory InitDll)

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${DLL}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
    message(FATAL_ERROR "no imports found in ${DLL}")
endif()
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: ([^.]+)\\.dll" "\\1" name "${line}")
    string(TOLOWER "${name}" name)
    if(NOT name IN_LIST system_dlls)
        message(SEND_ERROR "imports ${line}, which is not a Windows system DLL")
    endif()
endforeach()

# The export name table: lines "[   n] Name" after "[Ordinal/Name Pointer] Table" (brackets replaced
# first: CMake's lists treat them specially).
string(REPLACE "[" "<" headers "${headers}")
string(REPLACE "]" ">" headers "${headers}")
string(REGEX MATCH "Name Pointer> Table[^\n]*\n(([ \t]+<[ 0-9]+> [^\n]+\n)+)" table "${headers}")
string(REGEX MATCHALL "> [A-Za-z_][A-Za-z0-9_@]*" exported "${CMAKE_MATCH_1}")
list(TRANSFORM exported REPLACE "^> " "")
list(SORT exported)
if(NOT exported STREQUAL entry_points)
    message(SEND_ERROR "exports '${exported}', expected '${entry_points}'")
endif()
