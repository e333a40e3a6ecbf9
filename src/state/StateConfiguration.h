#pragma once

// The four configuration integers stored beside the parameters in a session state.
// Defaults are those a state without the values restores to.
struct StateConfiguration
{
    int algorithm = 1;
    int hrtfProfile = 0;
    int outputFormat = 0;
    int inputFormat = 1;
};
