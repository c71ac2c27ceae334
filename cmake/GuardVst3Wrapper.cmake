# The bundle is built from a copy of JUCE's VST3 wrapper, made in the build
# directory, in which a few blocks are replaced; Debian's JUCE stays the only
# JUCE. Each block is matched as a whole, and the build stops if one is not
# found, so a JUCE whose wrapper differs is looked at again, never patched
# blindly. The blocks (JUCE 7.0.5, still so in 8.0.9):
#
# 1. The wrapper appends a "JUCEPrivateData" trailer to every saved state and,
#    reading one back, trusts the 8-byte size in front of it. One flipped bit
#    in that size wraps its size arithmetic: it reads far outside the block
#    and the host dies before the plug-in's own state reader is reached. In
#    the copy, a trailer whose size does not fit inside the block counts as
#    absent; the whole block then goes to the plug-in's reader, which takes or
#    refuses it as a whole.
#
# 2. Every value a host sends reaches a parameter through one function: in a
#    block, from the edit controller, and for the host's bypass. It passed
#    the value on as it came, so a switch kept 0.44 (neither off nor on, and
#    read back so by the host after a restore) and NaN went into the
#    parameter. In the copy a switch takes 0 below 0.5 and 1 from 0.5 up (a
#    choice, which rounds to its nearest step itself, is rounded the same
#    way before), and NaN stands for the parameter's default, whatever its
#    kind.
#
# 3. The edit controller kept its own copy of what the host sent, so a host
#    that asked it (after a restore, say) read 0.44 back for a switch that
#    was off, and a value between two steps for a choice. In the copy the
#    controller keeps what the parameter takes: the step, and the default for
#    NaN. It tells the host nothing of it: the value came from the host, and
#    the interface forbids passing it back through the component handler (to
#    a host, an edit means a user touched a control). A host that asks
#    afterwards reads the step.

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
    set(rawHostValue [[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (param.getValue() == newValue)
        return;
]])
    set(hostValueAsTaken [[
// A value from the host as the plug-in's parameters take it. A parameter with
// steps (a switch, a choice) holds the step nearest to it, a half rounding up,
// as the framework rounds a choice (so a switch is off below 0.5 and on from
// 0.5 up); NaN, which nothing on the way stops, stands for the default.
template <typename Value>
static Value valueFromHost (const AudioProcessorParameter& param, Value newValue)
{
    if (std::isnan (newValue))
        return (Value) param.getDefaultValue();

    const auto steps = param.isDiscrete() ? param.getNumSteps() : 0;

    if (steps > 1 && steps < 0x7fffffff)
    {
        const auto last = (Value) (steps - 1);
        return std::floor (jlimit ((Value) 0, (Value) 1, newValue) * last + (Value) 0.5) / last;
    }

    return newValue;
}

static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    newValue = valueFromHost (param, newValue);

    if (param.getValue() == newValue)
        return;
]])
    set(rawControllerValue [[
        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);

            if (v != valueNormalized)
            {
                valueNormalized = v;

                // Only update the AudioProcessor here if we're not playing,
                // otherwise we get parallel streams of parameter value updates
                // during playback
                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);

                changed();
                return true;
            }

            return false;
        }
]])
    set(controllerValueAsTaken [[
        bool setNormalized (Vst::ParamValue v) override
        {
            // The controller holds what the parameter takes. Never reported
            // back to the host as an edit: the host sent it.
            v = valueFromHost (param, jlimit (0.0, 1.0, v));

            if (v != valueNormalized)
            {
                valueNormalized = v;

                // Only update the AudioProcessor here if we're not playing,
                // otherwise we get parallel streams of parameter value updates
                // during playback
                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);

                changed();
                return true;
            }

            return false;
        }
]])

    file(READ "${IN}" source)
    foreach(block trusting rawHostValue rawControllerValue)
        string(FIND "${source}" "${${block}}" first)
        string(FIND "${source}" "${${block}}" last REVERSE)
        if(first EQUAL -1 OR NOT first EQUAL last)
            message(FATAL_ERROR "The wrapper code to guard (${block}) was not found exactly once in ${IN}: "
                                "this JUCE's VST3 wrapper differs, check whether it still needs the guard.")
        endif()
    endforeach()
    string(REPLACE "${trusting}" "${guarded}" source "${source}")
    string(REPLACE "${rawHostValue}" "${hostValueAsTaken}" source "${source}")
    string(REPLACE "${rawControllerValue}" "${controllerValueAsTaken}" source "${source}")
    file(WRITE "${OUT}" "${source}")
    return()
endif()

# Builds <plugin>_VST3 from the guarded copy of the wrapper instead of JUCE's
# own translation unit (which only includes the wrapper's source).
function(zev4_guard_vst3_wrapper plugin)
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
        COMMENT "Guarding JUCE's VST3 wrapper")
    target_sources(${plugin}_VST3 PRIVATE ${guarded})
    set_source_files_properties(${guarded} PROPERTIES INCLUDE_DIRECTORIES ${client_dir}/VST3)
endfunction()
