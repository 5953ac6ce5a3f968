/*
 * Drives a hosted module's VST3 audio processor directly. A Caller finds the IAudioProcessor
 * behind a JUCE plug-in instance, points one input and one output bus at its own AudioBuffers, and
 * fills a ProcessData whose parameter changes and process context it owns. A test writes samples
 * into input, queues values with inputChanges.add and then calls process, which empties the
 * changes afterwards and moves the transport on. ParameterChanges and ParameterQueue keep every
 * point in fixed arrays, so nothing is allocated between calls.
 */
#pragma once

#include "HostedPelna.h"

#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
/* Set to 1 so the JUCE VST3 header brings in the SDK's declarations only, not its implementation;
   the undef before it avoids a redefinition clash. */
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <array>

/** Calls the module's IAudioProcessor::process directly, the way a host's audio thread does,
    with everything on the host's side held in fixed storage: whatever happens on the calling
    thread during the call is the module's own doing. JUCE's hosting still loads, lays out and
    prepares the instance.
*/
namespace DirectProcessCall
{
    using namespace Steinberg;

    /** One parameter's queue with a single point, at the start of the block. */
    class ParameterQueue final : public Vst::IParamValueQueue
    {
    public:
        void set (Vst::ParamID newId, Vst::ParamValue newValue) noexcept
        {
            id = newId;
            value = newValue;
        }

        tresult PLUGIN_API queryInterface (const TUID, void** object) override
        {
            *object = nullptr;
            return kNoInterface;
        }

        /* The counts stay at 1 and release never deletes, because every queue lives inside its
           ParameterChanges array and every ParameterChanges lives inside a Caller. */
        uint32 PLUGIN_API addRef() override   { return 1; }
        uint32 PLUGIN_API release() override  { return 1; }

        Vst::ParamID PLUGIN_API getParameterId() override  { return id; }
        int32 PLUGIN_API getPointCount() override          { return 1; }

        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override
        {
            if (index != 0)
                return kResultFalse;

            sampleOffset = 0;
            pointValue = value;
            return kResultTrue;
        }

        /* Holds a single point, so a second point replaces the first; its sample offset is dropped
           and getPoint reports offset 0. */
        tresult PLUGIN_API addPoint (int32, Vst::ParamValue newValue, int32& index) override
        {
            value = newValue;
            index = 0;
            return kResultTrue;
        }

    private:
        Vst::ParamID id = 0;
        Vst::ParamValue value = 0.0;
    };

    /** The parameter changes of one call, in or out. */
    class ParameterChanges final : public Vst::IParameterChanges
    {
    public:
        void clear() noexcept  { count = 0; }

        /* Once all eight queues are in use, addParameterData returns null and the value is dropped
           without notice. The same ID added twice takes two queues. */
        void add (Vst::ParamID id, Vst::ParamValue value) noexcept
        {
            int32 index = 0;

            if (addParameterData (id, index) != nullptr)
                queues[(size_t) index].set (id, value);
        }

        tresult PLUGIN_API queryInterface (const TUID, void** object) override
        {
            *object = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override   { return 1; }
        uint32 PLUGIN_API release() override  { return 1; }

        int32 PLUGIN_API getParameterCount() override  { return count; }

        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
        }

        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
        {
            if (count == (int32) queues.size())
                return nullptr;

            index = count++;
            queues[(size_t) index].set (id, 0.0);
            return &queues[(size_t) index];
        }

    private:
        std::array<ParameterQueue, 8> queues;
        int32 count = 0;
    };

    /** The VST3 parameter ID of a hosted parameter, found by name. */
    inline Vst::ParamID parameterId (juce::AudioProcessor& instance, const juce::String& name)
    {
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (HostedPelna::findParameter (instance, name));
        return parameter != nullptr ? (Vst::ParamID) parameter->getParameterID().getLargeIntValue() : 0;
    }

    /** The module's audio processor behind a hosted instance, with buffers for one layout. */
    class Caller
    {
    public:
        Caller (juce::AudioPluginInstance& instance, const HostedPelna::Layout& layout, int maximumBlock, double sampleRate)
            : input (layout.inputs, maximumBlock), output (layout.outputs, maximumBlock)
        {
            struct ComponentOf final : public juce::ExtensionsVisitor
            {
                void visitVST3Client (const VST3Client& client) override  { component = client.getIComponentPtr(); }
                Vst::IComponent* component = nullptr;
            } visitor;

            /* The visitor's callback runs only for a VST3 instance, so for any other format
               component stays null and processor stays null with it. */
            instance.getExtensions (visitor);

            if (visitor.component != nullptr)
                visitor.component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);

            for (int channel = 0; channel < 2; ++channel)
            {
                /* With one input or output channel, jmin maps both entries to channel 0, so each
                   array slot holds a valid pointer. */
                inputChannels[(size_t) channel] = input.getWritePointer (juce::jmin (channel, layout.inputs - 1));
                outputChannels[(size_t) channel] = output.getWritePointer (juce::jmin (channel, layout.outputs - 1));
            }

            inputBus.numChannels = layout.inputs;
            inputBus.channelBuffers32 = inputChannels.data();
            outputBus.numChannels = layout.outputs;
            outputBus.channelBuffers32 = outputChannels.data();

            /* A playing transport at 120 BPM with the tempo marked valid; the positions start at 0
               and process moves them on. */
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
            context.sampleRate = sampleRate;
            context.tempo = 120.0;

            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
            data.inputParameterChanges = &inputChanges;
            data.outputParameterChanges = &outputChanges;
            data.processContext = &context;
        }

        ~Caller()
        {
            if (processor != nullptr)
                processor->release();
        }

        /** One call over the first numSamples of the buffers, with the changes queued since the last. */
        tresult process (int numSamples) noexcept
        {
            /* Needs a non-null processor, because it is called through without a check. */
            data.numSamples = numSamples;
            /* Output changes are emptied before the call so the module writes into an empty list.
               Input changes are emptied after it, so a value queued with inputChanges.add reaches
               exactly one call. */
            outputChanges.clear();
            const auto result = processor->process (data);
            inputChanges.clear();

            /* A call with a count of 0 or below, such as -1, leaves the transport where it was;
               after two calls of 64 samples it stands at 128. */
            if (numSamples > 0)
            {
                context.projectTimeSamples += numSamples;
                context.continousTimeSamples += numSamples;
            }

            return result;
        }

        Vst::IAudioProcessor* processor = nullptr;
        juce::AudioBuffer<float> input, output;
        ParameterChanges inputChanges;

    private:
        std::array<float*, 2> inputChannels {}, outputChannels {};
        Vst::AudioBusBuffers inputBus {}, outputBus {};
        ParameterChanges outputChanges;
        Vst::ProcessContext context {};
        /* Points at the bus buffers, change lists and context above, so copying a Caller would
           leave the copy pointing into the original. */
        Vst::ProcessData data;

        JUCE_DECLARE_NON_COPYABLE (Caller)
    };
}
