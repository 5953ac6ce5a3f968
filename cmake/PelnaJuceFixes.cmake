# Fixes carried on the JUCE 7.0.5 VST3 wrapper that Pelna.vst3 compiles.
#
# The framework is used as Debian installs it, except for the files changed below. At configure
# time each is copied into the build tree ("the overlay") with its changes applied, and the module
# compiles the copy in place of the original. Every change names the exact text it replaces, and
# configuring stops if that text is not found exactly once in the installed file: a JUCE upgrade
# then forces a look at each fix (drop it once JUCE carries its own) instead of losing it quietly.
#
# Only the module compiles the overlay. juce_VST3Common.h is included by the VST3 wrapper alone
# there (JUCE's own VST3 hosting, which includes it too, is built only into the host-side tests,
# which load the module as a separate binary), so no binary holds two versions of one class.

include("${CMAKE_CURRENT_LIST_DIR}/PelnaJuceOverlay.cmake")

#===================================================================================================
# 1. No allocation on the audio thread. ClientBufferMapperData::setUpInputChannels copied each
#    bus's DynamicChannelMapping, which owns a std::vector, so every process() call made one
#    operator new and one delete before the plug-in's own code ran. Later JUCE binds a reference.
pelna_juce_fix(juce_audio_processors/format_types/juce_VST3Common.h "channel mapping by reference"
[=[
            const auto mapping = map[busIndex];
]=]
[=[
            const auto& mapping = map[busIndex];
]=])

# 2. A damaged saved state must not crash the host. The wrapper appends its private data (the
#    bypass flag) after the plug-in's state, then that data's 64-bit length, then
#    "JUCEPrivateData", and trusted the length: a wrong one sent the reads outside the block. A
#    length that does not fit between the zero word the wrapper writes after the plug-in's state
#    and the length itself is ignored, with the private data; the plug-in still gets its state.
pelna_juce_fix(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp "private state length checked"
[=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
]=]
[=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // The private data lies between the zero word that follows the plug-in's own
                // state and its length, so a length that does not fit there is damaged: it is
                // ignored with the private data, and the plug-in gets all that precedes it.
                const auto trailerSize = (uint64) (jucePrivDataIdentifierSize + 2 * sizeof (uint64));

                if (size >= trailerSize && privateDataSize <= size - trailerSize)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0)
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
                else
                {
                    size -= jucePrivDataIdentifierSize + sizeof (uint64);
                }
]=])

# 3. A block longer than the host announced must not corrupt the heap. The buffer mapper's
#    scratch buffers hold the block size given to setupProcessing, and a longer block (or a
#    negative count) was copied into them all the same. Such a call is now refused: the host's
#    outputs are silenced and process() returns kResultFalse. The first change records the
#    size the scratch buffers were given, the second refuses blocks beyond it.
pelna_juce_fix(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp "block size recorded"
[=[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
    }
]=]
[=[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
        preparedBlockSize = jmax (0, bufferSize);
    }

    // The most samples per channel that the buffer mapper's scratch buffers hold.
    int preparedBlockSize = 0;

    template <typename FloatType>
    static void clearHostOutputs (Vst::ProcessData& data)
    {
        if (data.outputs == nullptr || data.numSamples <= 0)
            return;

        for (Steinberg::int32 bus = 0; bus < data.numOutputs; ++bus)
            if (auto** channels = getAudioBusPointer (detail::Tag<FloatType>{}, data.outputs[bus]))
                for (Steinberg::int32 channel = 0; channel < data.outputs[bus].numChannels; ++channel)
                    if (channels[channel] != nullptr)
                        FloatVectorOperations::clear (channels[channel], (int) data.numSamples);
    }
]=])

pelna_juce_fix(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp "over-long block refused"
[=[
        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
]=]
[=[
        // A block the scratch buffers cannot hold is refused, its outputs silenced.
        if (data.numSamples < 0 || data.numSamples > preparedBlockSize)
        {
            if (processSetup.symbolicSampleSize == Vst::kSample64)
                clearHostOutputs<double> (data);
            else
                clearHostOutputs<float> (data);

            return kResultFalse;
        }

        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
]=])

pelna_juce_write_overlay()

# The VST3 module compiles the overlay's wrapper in place of the installed one.
get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
set(installed_wrapper "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
list(FIND wrapper_sources "${installed_wrapper}" index)

if(index EQUAL -1)
    message(FATAL_ERROR "JUCE fixes: ${installed_wrapper} is not among the VST3 wrapper's sources")
endif()

list(REMOVE_AT wrapper_sources ${index})
list(APPEND wrapper_sources "${PELNA_JUCE_OVERLAY_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${wrapper_sources}")
