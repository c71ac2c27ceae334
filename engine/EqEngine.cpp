#include "engine/EqEngine.h"

void EqEngine::process (float* const channels[2], int numSamples) noexcept
{
    float* const left = channels[0];
    float* const right = channels[1];

    for (int i = 0; i < numSamples; ++i)
    {
        double l = (double) left[i];
        double r = (double) right[i];

        if (xavOn)
        {
            l = xavL.processSample (l);
            r = xavR.processSample (r);
        }

        if (vuxOn)
        {
            l = vuxL.processSample (l);
            r = vuxR.processSample (r);
        }

        l = driveL.processSample (l);
        r = driveR.processSample (r);

        left[i] = (float) (l * outputGain);
        right[i] = (float) (r * outputGain);
    }
}

void EqEngine::clearState() noexcept
{
    xavL.clearState();
    xavR.clearState();
    vuxL.clearState();
    vuxR.clearState();
    driveL.clearState();
    driveR.clearState();
}
