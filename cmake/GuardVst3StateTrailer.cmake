# JUCE's VST3 wrapper appends a "JUCEPrivateData" trailer to every saved state
# and, reading one back, trusts the 8-byte size in front of it. One flipped bit
# in that size wraps its size arithmetic: it reads far outside the block and
# the host dies before the plug-in's own state reader is reached (JUCE 7.0.5,
# still so in 8.0.9). The bundle is therefore built from a copy of the
# wrapper's source, made in the build directory, in which a trailer whose size
# does not fit inside the block counts as absent; the whole block then goes to
# the plug-in's reader, which takes or refuses it as a whole. Debian's JUCE
# stays the only JUCE.

# Script mode, run by the build: cmake -DIN=wrapper.cpp -DOUT=copy.cpp -P <this file>
if(CMAKE_SCRIPT_MODE_FILE)
    set(trusting [[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]])
    set(guarded [[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // The size comes from outside: one that leaves no room in the
                // block for the private data and the 8 zero bytes before it
                // means a damaged trailer, which then counts as absent.
                const auto room = size - jucePrivDataIdentifierSize - sizeof (uint64);

                if (privateDataSize <= room && room - privateDataSize >= sizeof (uint64))
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
]])
    file(READ "${IN}" source)
    string(FIND "${source}" "${trusting}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "The state trailer code to guard was not found in ${IN}: "
                            "this JUCE's VST3 wrapper differs, check whether it still needs the guard.")
    endif()
    string(REPLACE "${trusting}" "${guarded}" source "${source}")
    file(WRITE "${OUT}" "${source}")
    return()
endif()

# Builds <plugin>_VST3 from the guarded copy of the wrapper instead of JUCE's
# own translation unit (which only includes the wrapper's source).
function(zev4_guard_vst3_state_trailer plugin)
    set(client juce_audio_plugin_client_VST3)
    get_target_property(client_sources ${client} INTERFACE_SOURCES)
    set(original_tu ${client_sources})
    list(FILTER original_tu INCLUDE REGEX "/juce_audio_plugin_client/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH original_tu found)
    if(NOT found EQUAL 1)
        message(FATAL_ERROR "JUCE's VST3 wrapper translation unit was not found in ${client}'s sources")
    endif()
    list(REMOVE_ITEM client_sources ${original_tu})
    set_target_properties(${client} PROPERTIES INTERFACE_SOURCES "${client_sources}")

    # The copy keeps the wrapper's folder name, and that folder is searched for
    # the wrapper's relative includes ("../utility/...").
    get_filename_component(client_dir ${original_tu} DIRECTORY)
    set(wrapper ${client_dir}/VST3/juce_VST3_Wrapper.cpp)
    set(guarded ${CMAKE_CURRENT_BINARY_DIR}/guarded_vst3_wrapper/VST3/juce_VST3_Wrapper.cpp)
    add_custom_command(OUTPUT ${guarded}
        COMMAND ${CMAKE_COMMAND} -DIN=${wrapper} -DOUT=${guarded} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${wrapper} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Guarding the state trailer reader of JUCE's VST3 wrapper")
    target_sources(${plugin}_VST3 PRIVATE ${guarded})
    set_source_files_properties(${guarded} PROPERTIES INCLUDE_DIRECTORIES ${client_dir}/VST3)
endfunction()
