#include "spatial/SofaSetCheck.h"

#include "spatial/SofaFileCheck.h"

#include <mysofa.h>

#include <cmath>
#include <memory>

namespace
{
struct FreeHrtf
{
    void operator() (MYSOFA_HRTF* hrtf) const noexcept { mysofa_free (hrtf); }
};

juce::String attribute (MYSOFA_HRTF& hrtf, const char* name)
{
    const char* value = mysofa_getAttribute (hrtf.attributes, const_cast<char*> (name));
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

juce::String describeCheckFailure (int error)
{
    switch (error)
    {
        case MYSOFA_INVALID_ATTRIBUTES: return "not a SimpleFreeFieldHRIR set (its conventions or data type differ)";
        case MYSOFA_INVALID_DIMENSIONS:
        case MYSOFA_INVALID_DIMENSION_LIST: return "its dimensions do not fit the SimpleFreeFieldHRIR convention";
        case MYSOFA_ONLY_THE_SAME_SAMPLING_RATE_SUPPORTED: return "its measurements have different sample rates";
        default: return "its layout is not supported (libmysofa check " + juce::String (error) + ")";
    }
}
} // namespace

juce::String SofaSetCheck::problemWith (const void* data, std::size_t sizeInBytes)
{
    if (data == nullptr || ! SofaFileCheck::holdsWholeFile (data, sizeInBytes))
        return "not a whole SOFA file (cut short, or not HDF5 at all)";

    int error = 0;
    const std::unique_ptr<MYSOFA_HRTF, FreeHrtf> hrtf (
        mysofa_load_data (static_cast<const char*> (data), sizeInBytes, &error));
    if (hrtf == nullptr || error != MYSOFA_OK)
        return "not a readable SOFA file (libmysofa error " + juce::String (error) + ")";

    // Checked by name as well, as the library accepts some other conventions.
    if (attribute (*hrtf, "SOFAConventions") != "SimpleFreeFieldHRIR")
        return "not a SimpleFreeFieldHRIR set (its convention is \"" + attribute (*hrtf, "SOFAConventions") + "\")";

    if (const int check = mysofa_check (hrtf.get()); check != MYSOFA_OK)
        return describeCheckFailure (check);

    if (hrtf->R != 2)
        return "it has " + juce::String (hrtf->R) + " receivers, not two ears";
    if (hrtf->M == 0 || hrtf->M > maximumMeasurements)
        return "it has " + juce::String (hrtf->M) + " measurements";
    if (hrtf->N == 0 || hrtf->N > maximumResponseLength)
        return "its responses are " + juce::String (hrtf->N) + " samples long";
    if (hrtf->DataSamplingRate.elements < 1 || hrtf->DataSamplingRate.values == nullptr)
        return "it states no sample rate";
    const float rate = hrtf->DataSamplingRate.values[0];
    if (! std::isfinite (rate) || rate < 8000.0f || rate > 384000.0f)
        return "its sample rate is " + juce::String (rate) + " Hz";
    return {};
}
