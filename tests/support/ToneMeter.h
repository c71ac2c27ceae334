#pragma once

#include <cmath>

// Amplitude of one frequency in a stretch of samples (float or double),
// by correlation with a sine and a cosine. The stretch should hold whole
// periods, so that the other frequencies in it (harmonics, a DC offset)
// drop out.
namespace zev4test
{
    template <typename Sample>
    double toneAmplitude (const Sample* samples, int numSamples, double frequency, double sampleRate)
    {
        const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
        double s = 0.0, c = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            s += (double) samples[i] * std::sin (w * i);
            c += (double) samples[i] * std::cos (w * i);
        }
        return 2.0 * std::hypot (s, c) / numSamples;
    }

    inline double toDb (double gain) { return 20.0 * std::log10 (gain); }
}
