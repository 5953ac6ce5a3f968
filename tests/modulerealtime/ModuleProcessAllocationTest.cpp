// Proves that the built Pelna.vst3 neither allocates nor frees memory while a host's audio
// thread is inside IAudioProcessor::process: the wrapper's code as well as the processor's.
// JUCE's VST3 hosting loads, lays out and activates the module; the audio calls are then
// made straight through the SDK interface, with the host's side in fixed storage, so that
// everything counted on the calling thread is the module's own doing.

#include "AllocationCounting.h"
#include "HostedPelna.h"

#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace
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

        Vst::ParamValue getValue() const noexcept   { return value; }

        tresult PLUGIN_API queryInterface (const TUID, void** object) override
        {
            *object = nullptr;
            return kNoInterface;
        }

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

    /** The parameter changes of one process() call, in and out, as a host keeps them. */
    class ParameterChanges final : public Vst::IParameterChanges
    {
    public:
        void clear() noexcept  { count = 0; }

        void add (Vst::ParamID id, Vst::ParamValue value) noexcept
        {
            int32 index = 0;

            if (auto* queue = addParameterData (id, index))
                static_cast<ParameterQueue*> (queue)->set (id, value);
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

    /** The module's processor component behind a hosted instance. */
    struct ComponentOf final : public juce::ExtensionsVisitor
    {
        explicit ComponentOf (juce::AudioPluginInstance& instance)  { instance.getExtensions (*this); }

        void visitVST3Client (const VST3Client& client) override  { component = client.getIComponentPtr(); }

        Vst::IComponent* component = nullptr;
    };

    Vst::ParamID findParameterId (juce::AudioProcessor& instance, const juce::String& name)
    {
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (HostedPelna::findParameter (instance, name));
        return parameter != nullptr ? (Vst::ParamID) parameter->getParameterID().getLargeIntValue() : 0;
    }
}

class ModuleProcessAllocation : public ::testing::TestWithParam<HostedPelna::Layout> {};

TEST_P (ModuleProcessAllocation, NeverAllocatesOrFreesDuringProcess)
{
    constexpr double sampleRate = 48000.0;
    constexpr int preparedBlock = 256;
    const auto layout = GetParam();

    auto instance = HostedPelna::load (sampleRate, preparedBlock);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (HostedPelna::setLayout (*instance, layout));

    auto* component = ComponentOf (*instance).component;
    ASSERT_NE (component, nullptr);
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);

    // Setting up allocates inside the module: the count must see that, or it proves nothing.
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, preparedBlock, sampleRate };
        AllocationCount count;
        EXPECT_EQ (processor->setupProcessing (setup), kResultTrue);
    }
    EXPECT_GT (AllocationCount::allocations(), 0) << "allocations inside the module are not counted";

    instance->prepareToPlay (sampleRate, preparedBlock);

    const Vst::ParamID parameterIds[] = { findParameterId (*instance, "X"),
                                          findParameterId (*instance, "Y"),
                                          findParameterId (*instance, "Distance") };

    for (const auto id : parameterIds)
        ASSERT_NE (id, 0u);

    juce::AudioBuffer<float> input (layout.inputs, preparedBlock);
    juce::AudioBuffer<float> output (layout.outputs, preparedBlock);
    float* inputChannels[] = { input.getWritePointer (0), input.getWritePointer (layout.inputs - 1) };
    float* outputChannels[] = { output.getWritePointer (0), output.getWritePointer (layout.outputs - 1) };
    Vst::AudioBusBuffers inputBus {}, outputBus {};
    inputBus.numChannels = layout.inputs;
    inputBus.channelBuffers32 = inputChannels;
    outputBus.numChannels = layout.outputs;
    outputBus.channelBuffers32 = outputChannels;

    ParameterChanges inputChanges, outputChanges;
    Vst::ProcessContext context {};
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
    context.sampleRate = sampleRate;
    context.tempo = 120.0;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;

    std::mt19937 generator (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    int block = 0;

    for (const auto automated : { false, true })
    {
        for (const auto hostBlock : { preparedBlock, 1, 100, 33 })
        {
            SCOPED_TRACE (testing::Message() << (automated ? "automated" : "steady") << ", blocks of " << hostBlock);
            int allocated = 0, released = 0;

            for (int i = 0; i < 40; ++i, ++block)
            {
                for (int channel = 0; channel < layout.inputs; ++channel)
                    for (int sample = 0; sample < hostBlock; ++sample)
                        input.setSample (channel, sample, noise (generator));

                inputChanges.clear();
                outputChanges.clear();

                if (automated)
                {
                    const auto phase = (double) (block % 17) / 16.0;
                    inputChanges.add (parameterIds[0], phase);
                    inputChanges.add (parameterIds[1], 1.0 - phase);
                    inputChanges.add (parameterIds[2], (double) (block % 5) / 4.0);
                }

                data.numSamples = hostBlock;
                tresult result;

                {
                    AllocationCount count;
                    result = processor->process (data);
                }

                ASSERT_EQ (result, kResultTrue);
                allocated += AllocationCount::allocations();
                released += AllocationCount::releases();
                context.projectTimeSamples += hostBlock;
                context.continousTimeSamples += hostBlock;
            }

            EXPECT_EQ (allocated, 0);
            EXPECT_EQ (released, 0);
        }
    }

    processor->release();
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Layouts, ModuleProcessAllocation, ::testing::ValuesIn (HostedPelna::layouts),
                          [] (const auto& info) { return std::string (info.param.name); });
