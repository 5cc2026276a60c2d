# The VST3 wrapper of the plug-in, built from a copy of the framework's module made at configure time,
# with every state a host restores going through the plug-in's own check first.
#
# The framework's wrapper reads the end of every state itself (a length it does not check against the
# size, then a binary value tree read without limits) before the plug-in sees a byte, and reads a host's
# stream into memory without a bound. In the copy, three members of JuceVST3Component are replaced:
#   setStateInformation    hands the state to CheckedStateRestore::restoreHostState
#                          (engine/state/CheckedStateRestore.h), which accepts the wrapper's record of
#                          the host's bypass in its exact form only and sets the bypass only when the
#                          plug-in took its chunk;
#   readFromMemoryStream,  read no more than the largest state the plug-in takes
#   readFromUnknownStream  (CheckedStateRestore::maxStateBytes); a larger stream is refused. And
#                          readFromMemoryStream puts each piece a host's stream hands over behind the
#                          last, where the framework's loop writes every piece to the start.
# Each member is replaced only when its text is exactly the one this was written against (its SHA-256
# below): a framework version that differs stops the configure step, so the check is never lost silently.
# The framework's installed files are only read.

set(K27_VST3_CLIENT_DIR "${CMAKE_BINARY_DIR}/k27-vst3-client/juce_audio_plugin_client")

# Replaces in text_var the member that starts with the line `signature` and ends at the next line
# "    }", after checking its text against expected_sha256, with the text of replacement_var.
function(k27_replace_wrapper_member text_var signature expected_sha256 replacement_var)
    set(text "${${text_var}}")
    string(FIND "${text}" "${signature}\n" begin)
    if(begin EQUAL -1)
        message(FATAL_ERROR "The framework's VST3 wrapper has no member '${signature}': this build's check of "
                            "a host's state cannot be put into it. Check the wrapper of this framework version.")
    endif()
    string(SUBSTRING "${text}" ${begin} -1 rest)
    string(FIND "${rest}" "\n    }\n" length)
    math(EXPR length "${length} + 7")
    string(SUBSTRING "${rest}" 0 ${length} member)
    string(SHA256 got "${member}")
    if(NOT got STREQUAL expected_sha256)
        message(FATAL_ERROR "The framework's VST3 wrapper member '${signature}' is not the text this build "
                            "replaces (SHA-256 ${got}, expected ${expected_sha256}). Check what the new "
                            "version reads from a host's state before changing the expected text.")
    endif()
    string(REPLACE "${member}" "${${replacement_var}}" text "${text}")
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Replaces the one occurrence of `old` in the text of replacement_var (a member's text) with `new`.
function(k27_edit_wrapper_member member_var old new)
    string(FIND "${${member_var}}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Text not found in a member of the framework's VST3 wrapper: ${old}")
    endif()
    string(REPLACE "${old}" "${new}" edited "${${member_var}}")
    set(${member_var} "${edited}" PARENT_SCOPE)
endfunction()

function(k27_use_checked_vst3_client)
    get_target_property(module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(module "${module_path}/juce_audio_plugin_client")
    set(wrapper "${module}/VST3/juce_VST3_Wrapper.cpp")
    if(NOT EXISTS "${wrapper}")
        message(FATAL_ERROR "The framework's VST3 wrapper is not at ${wrapper}")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${wrapper}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    file(READ "${wrapper}" text)

    # The module's own headers are included from the module, so that each has one path.
    string(REPLACE "#include \"../utility/" "#include <juce_audio_plugin_client/utility/" text "${text}")
    string(REGEX REPLACE "(#include <juce_audio_plugin_client/utility/[A-Za-z_]+\\.h)\"" "\\1>" text "${text}")

    set(include_after "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n")
    k27_edit_wrapper_member(text "${include_after}"
                            "${include_after}#include \"engine/state/CheckedStateRestore.h\"\n")

    set(restore [=[
    void setStateInformation (const void* data, int sizeAsInt)
    {
        bool unusedState = false;
        auto& flagToSet = juceVST3EditController != nullptr ? juceVST3EditController->inSetState : unusedState;
        const ScopedValueSetter<bool> scope (flagToSet, true);

        // Checked before anything reads it; the chunk and the host's bypass are taken together or not at all.
        ::CheckedStateRestore::restoreHostState (*pluginInstance, data, sizeAsInt,
                                                 [this] (bool bypass) { setBypassed (bypass); });
    }
]=])
    k27_replace_wrapper_member(text "    void setStateInformation (const void* data, int sizeAsInt)"
                               f15fe3967d600c75297a8c5404b1d24c908626d4b47a73e4cc8a625bfddd859c restore)

    # The member texts below are taken from the framework's file once their checksum matched, and edited.
    foreach(reader IN ITEMS readFromMemoryStream readFromUnknownStream)
        string(REGEX MATCH "    bool ${reader} \\(IBStream\\* state\\)\n.*" rest "${text}")
        string(FIND "${rest}" "\n    }\n" length)
        math(EXPR length "${length} + 7")
        string(SUBSTRING "${rest}" 0 ${length} member_${reader})
    endforeach()
    k27_edit_wrapper_member(member_readFromMemoryStream
        "&& size < 1024 * 1024 * 100) // (some hosts seem to return junk for the size)"
        "&& size <= (Steinberg::int64) ::CheckedStateRestore::maxStateBytes()) // larger: refused by readFromUnknownStream")
    # Each read goes on where the last one ended (the framework's loop reads every piece to the start).
    k27_edit_wrapper_member(member_readFromMemoryStream
        "state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead)"
        "state->read (static_cast<char*> (block.getData()) + len, static_cast<int32> (block.getSize()) - len, &bytesRead)")
    k27_replace_wrapper_member(text "    bool readFromMemoryStream (IBStream* state)"
                               7fb981d383ff381f1ee131534a11435ff555c553bba662292c38ba0abfc0132f
                               member_readFromMemoryStream)
    set(append_block "                allData.write (buffer, static_cast<size_t> (bytesRead));\n")
    k27_edit_wrapper_member(member_readFromUnknownStream "${append_block}"
        "${append_block}\n                if (allData.getDataSize() > ::CheckedStateRestore::maxStateBytes())\n                    return false;\n")
    k27_replace_wrapper_member(text "    bool readFromUnknownStream (IBStream* state)"
                               d6f15b30148096d2bc302e2ec9bad406b5327b2fed983743f16fe7be3c3439e7
                               member_readFromUnknownStream)

    # Written through a copy step, so that an unchanged text keeps its time stamp and is not compiled again.
    file(WRITE "${K27_VST3_CLIENT_DIR}/VST3/juce_VST3_Wrapper.cpp.new" "${text}")
    configure_file("${K27_VST3_CLIENT_DIR}/VST3/juce_VST3_Wrapper.cpp.new"
                   "${K27_VST3_CLIENT_DIR}/VST3/juce_VST3_Wrapper.cpp" COPYONLY)
    configure_file("${module}/juce_audio_plugin_client_VST3.cpp" "${K27_VST3_CLIENT_DIR}/juce_audio_plugin_client_VST3.cpp"
                   COPYONLY)
    # The wrapper target compiles each of the module's sources (all but the VST3 one empty in a VST3
    # build); only the VST3 one is swapped for the copy.
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(FIND sources "${module}/juce_audio_plugin_client_VST3.cpp" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The framework's VST3 wrapper target does not compile ${module}/juce_audio_plugin_client_VST3.cpp")
    endif()
    list(REMOVE_AT sources ${at})
    list(INSERT sources ${at} "${K27_VST3_CLIENT_DIR}/juce_audio_plugin_client_VST3.cpp")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()
