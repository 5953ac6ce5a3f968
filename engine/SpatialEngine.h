#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct MYSOFA_EASY;

//==============================================================================
/**
    Renders a mono signal as binaural stereo for one direction by convolving it
    with head-related impulse responses (HRIRs) from a measured set.

    Each engine shares the HRIR grid of its (rounded) sample rate with every other
    engine at that rate. prepare() obtains the grid and sizes every buffer; after
    that, process() runs on the audio thread without allocating or locking.
*/
class SpatialEngine
{
public:
    //==============================================================================
    /** The HRIR grid for one sample rate: 37 azimuths from -90 to +90 degrees
        (positive to the listener's right) by 29 elevations from -70 to +70 degrees
        (positive up), in 5 degree steps.

        Entry e = row * numAzimuths + column holds the left-ear response followed by
        the right-ear response, irLength floats each, from float 2 * e * irLength.
        Immutable once built; shared by reference count.
    */
    struct Table
    {
        int numAzimuths = 0;
        int numElevations = 0;
        int irLength = 0;
        std::vector<float> data;

        /** Makes the grid left/right symmetric: the left ear of column j becomes
            the average of itself and the right ear of the mirror column. */
        void symmetrise();

        /** Removes the colouring common to all responses with a minimum-phase
            filter and normalises the table on the given reference entry. */
        void equaliseDiffuseField (double sampleRate, int refAzimuthIndex, int refElevationIndex);
    };

    //==============================================================================
    SpatialEngine() = default;

    /** Obtains the grid for this sample rate and sizes the buffers for chunks of up
        to blockSize samples. Returns false when no grid can be had for the rate. */
    bool prepare (double sampleRate, int blockSize);

    /** Renders numSamples of mono input to the two ear outputs for the given
        direction in degrees. The input may be the same memory as either output.
        Only valid after a successful prepare(). */
    void process (const float* input, float* leftOutput, float* rightOutput,
                  int numSamples, float azimuth, float elevation) noexcept;

    /** Fades the last max (length / 8, 1) samples of a response along half a Hann
        window; the last sample becomes zero. */
    static void fadeOutTail (float* ir, int length) noexcept;

    /** The shared grid for the rounded sample rate, built on first use; empty when
        no grid can be built for that rate. */
    static std::shared_ptr<Table> getTable (double sampleRate);

private:
    //==============================================================================
    void renderChunk (const float* input, float* leftOutput, float* rightOutput,
                      int numSamples, float azimuth, float elevation) noexcept;
    void interpolateHrir (float azimuth, float elevation, float* destination) const noexcept;
    /** Renders the chunk in the history through both ears of an HRIR pair. */
    void convolve (const float* hrirPair, float* leftOutput, float* rightOutput, int numSamples) const noexcept;

    /** Takes a grid obtained for prepare(); refuses an empty or malformed one. */
    bool useTable (std::shared_ptr<Table> newTable, int blockSize);

    static juce::MemoryBlock loadSofaData();
    static std::shared_ptr<Table> buildTable (double sampleRate);

    struct SofaReaderCloser { void operator() (MYSOFA_EASY*) const noexcept; };
    using SofaReader = std::unique_ptr<MYSOFA_EASY, SofaReaderCloser>;

    static std::shared_ptr<Table> buildTableFromImage (const juce::MemoryBlock& image, double sampleRate);

    /** Opens the SOFA image resampled to the rate, or returns null (and a filterLength
        of 0) when it is not a complete HDF5 file or the reader refuses it. */
    static SofaReader openSofaImage (const juce::MemoryBlock& image, double sampleRate, int& filterLength);
    static std::shared_ptr<Table> sampleGrid (MYSOFA_EASY& reader, int filterLength, double sampleRate);
    static void placeResponse (const float* response, int filterLength, float delaySeconds,
                               double sampleRate, float* slot, int irLength) noexcept;

    static std::map<int, std::weak_ptr<Table>>& tableCache();
    static std::mutex tableCacheMutex;

    //==============================================================================
    std::shared_ptr<Table> table;
    int irLength = 0;
    int maxBlockSize = 0;
    std::vector<float> currentHrir, nextHrir;
    std::vector<float> history;
    std::vector<float> fadeLeft, fadeRight;
    float lastAzimuth = 0.0f;
    float lastElevation = 0.0f;
    bool hasHrir = false;

    friend struct SpatialEngineTestAccess;

    JUCE_DECLARE_NON_COPYABLE (SpatialEngine)
};
