#include "SpatialEngine.h"
#include "HrirTableLayout.h"

#include <PelnaBinaryData.h>
#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // The grid: 5 degree steps over azimuths -90..+90 and elevations -70..+70.
    constexpr int gridAzimuths = 37;
    constexpr int gridElevations = 29;
    constexpr float gridStepDegrees = 5.0f;
    constexpr float lowestAzimuthDegrees = -90.0f;
    constexpr float lowestElevationDegrees = -70.0f;

    // Straight ahead at ear level: the entry the equaliser normalises on.
    constexpr int frontalColumn = 18;
    constexpr int frontalRow = 14;

    constexpr double maxResponseSeconds = 0.006;
    constexpr float degreesToRadians = 0.017453292f;

    //==============================================================================
    constexpr unsigned char hdf5Signature[] = { 0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n' };

    juce::uint64 readLittleEndian (const unsigned char* bytes, int numBytes) noexcept
    {
        juce::uint64 value = 0;

        for (int i = numBytes; --i >= 0;)
            value = (value << 8) | bytes[i];

        return value;
    }

    /*  libmysofa follows the addresses inside an HDF5 image without checking them against
        its size, and aborts the process on an image that ends early. So only an image that
        begins with an HDF5 superblock whose recorded end of file lies inside the image is
        handed to it; a truncated or foreign image is refused here.
    */
    bool isCompleteHdf5Image (const juce::MemoryBlock& image) noexcept
    {
        const auto size = image.getSize();
        const auto* bytes = static_cast<const unsigned char*> (image.getData());

        if (size <= sizeof (hdf5Signature)
             || std::memcmp (bytes, hdf5Signature, sizeof (hdf5Signature)) != 0)
            return false;

        // Where the superblock keeps the size of an address, and where its addresses
        // begin: the base address, one other address, then the end-of-file address.
        size_t addressSizePosition = 0, baseAddressPosition = 0;

        switch (bytes[sizeof (hdf5Signature)])  // superblock version
        {
            case 0:  addressSizePosition = 13; baseAddressPosition = 24; break;
            case 1:  addressSizePosition = 13; baseAddressPosition = 28; break;
            case 2:
            case 3:  addressSizePosition = 9;  baseAddressPosition = 12; break;
            default: return false;
        }

        if (size <= addressSizePosition)
            return false;

        const int addressSize = bytes[addressSizePosition];

        if (addressSize != 2 && addressSize != 4 && addressSize != 8)
            return false;

        const auto endOfFilePosition = baseAddressPosition + 2 * (size_t) addressSize;

        if (size < endOfFilePosition + (size_t) addressSize)
            return false;

        const auto baseAddress = readLittleEndian (bytes + baseAddressPosition, addressSize);
        const auto endOfFile = readLittleEndian (bytes + endOfFilePosition, addressSize);

        return baseAddress <= size && endOfFile <= size - baseAddress;
    }
}

//==============================================================================
juce::MemoryBlock SpatialEngine::loadSofaData()
{
    juce::MemoryInputStream compressed (BinaryData::MIT_KEMAR_normal_pinna_sofa_gz,
                                        (size_t) BinaryData::MIT_KEMAR_normal_pinna_sofa_gzSize,
                                        false);
    juce::GZIPDecompressorInputStream inflater (&compressed, false,
                                                juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryBlock image;
    inflater.readIntoMemoryBlock (image);
    return image;
}

std::shared_ptr<SpatialEngine::Table> SpatialEngine::buildTable (double sampleRate)
{
    return buildTableFromImage (loadSofaData(), sampleRate);
}

std::shared_ptr<SpatialEngine::Table> SpatialEngine::buildTableFromImage (const juce::MemoryBlock& image,
                                                                          double sampleRate)
{
    int filterLength = 0;
    auto reader = openSofaImage (image, sampleRate, filterLength);

    if (reader == nullptr)
        return {};

    auto table = sampleGrid (*reader, filterLength, sampleRate);
    reader.reset();  // the reader's resampled copy of the whole set is not needed any more

    table->symmetrise();
    table->equaliseDiffuseField (sampleRate, frontalColumn, frontalRow);
    return table;
}

void SpatialEngine::SofaReaderCloser::operator() (MYSOFA_EASY* reader) const noexcept
{
    mysofa_close (reader);
}

SpatialEngine::SofaReader SpatialEngine::openSofaImage (const juce::MemoryBlock& image, double sampleRate,
                                                        int& filterLength)
{
    filterLength = 0;

    if (! isCompleteHdf5Image (image))
        return {};

    // The reader refuses rates below 8000 Hz, NaN and infinity by itself. Why it refused
    // does not matter here: any refusal means no table.
    int error = 0;
    SofaReader reader (mysofa_open_data (static_cast<const char*> (image.getData()), (long) image.getSize(),
                                         (float) sampleRate, &filterLength, &error));

    if (reader != nullptr && filterLength <= 0)
        reader.reset();

    if (reader == nullptr)
        filterLength = 0;

    return reader;
}

std::shared_ptr<SpatialEngine::Table> SpatialEngine::sampleGrid (MYSOFA_EASY& reader, int filterLength,
                                                                 double sampleRate)
{
    auto table = std::make_shared<Table>();
    table->numAzimuths = gridAzimuths;
    table->numElevations = gridElevations;
    table->irLength = std::min (juce::roundToInt (sampleRate * maxResponseSeconds), filterLength);

    const auto irLength = table->irLength;
    table->data.assign (HrirTableLayout::responseOffset (*table, HrirTableLayout::numResponses (*table)), 0.0f);

    std::vector<float> left ((size_t) filterLength, 0.0f), right ((size_t) filterLength, 0.0f);

    for (int row = 0; row < gridElevations; ++row)
    {
        const auto elevation = ((float) row * gridStepDegrees + lowestElevationDegrees) * degreesToRadians;
        const auto sinElevation = std::sin (elevation);
        const auto cosElevation = std::cos (elevation);

        for (int column = 0; column < gridAzimuths; ++column)
        {
            // SOFA counts azimuth positive to the listener's left, the grid to the right.
            const auto azimuth = -((float) column * gridStepDegrees + lowestAzimuthDegrees) * degreesToRadians;
            float delayLeft = 0.0f, delayRight = 0.0f;

            mysofa_getfilter_float (&reader,
                                    std::cos (azimuth) * cosElevation,
                                    std::sin (azimuth) * cosElevation,
                                    sinElevation,
                                    left.data(), right.data(), &delayLeft, &delayRight);

            const auto leftResponse = HrirTableLayout::responseIndex (*table, row, column, 0);
            placeResponse (left.data(), filterLength, delayLeft, sampleRate,
                           HrirTableLayout::response (*table, leftResponse), irLength);
            placeResponse (right.data(), filterLength, delayRight, sampleRate,
                           HrirTableLayout::response (*table, leftResponse + 1), irLength);
        }
    }

    return table;
}

/*  Copies one ear's response from the reader into its slot, behind the offset that the
    reader's delay (in seconds) gives, and fades the slot's tail. What does not fit in
    the slot is dropped; the slot was zero-filled, so the samples around the copy stay
    silent.
*/
void SpatialEngine::placeResponse (const float* response, int filterLength, float delaySeconds,
                                   double sampleRate, float* slot, int irLength) noexcept
{
    const auto offset = juce::jlimit (0, irLength - 1, juce::roundToInt ((float) sampleRate * delaySeconds));
    const auto count = std::min (filterLength, irLength - offset);

    std::copy (response, response + count, slot + offset);
    fadeOutTail (slot, irLength);
}
