#pragma once

#include <cmath>

// The always-on saturating drive stage of one channel. Field order follows the
// model's own table: rate constants, drive constants, fixed constants and states.
struct DriveChannel
{
    double inDcCoeff = 0.0, inDcX1 = 0.0, inDcY1 = 0.0, inLpCoeff = 0.0, inLp = 0.0;
    double inBias = 0.1, inEnv = 0.0, inEnvCoeff = 0.0;
    double posGain = 1.0, posAsym = 0.26, posCubic = 0.05, posSquare = 1.6;
    double posDcX1 = 0.0, posDcY1 = 0.0, posDcCoeff = 0.0;
    double negGain = 1.0, negAsym = 0.26, negCubic = 0.05, negSquare = 1.6;
    double negDcX1 = 0.0, negDcY1 = 0.0, negDcCoeff = 0.0;
    double evenCut = 0.78;
    double midDcCoeff = 0.0, midDcX1 = 0.0, midDcY1 = 0.0, midLpCoeff = 0.0, midLp = 0.0;
    double midBias = 0.07, midEnv = 0.0, midEnvCoeff = 0.0;
    double clipGain = 1.0, clipSoftness = 0.7, clipDcX1 = 0.0, clipDcY1 = 0.0, clipDcCoeff = 0.0;
    double outDcCoeff = 0.0, outDcX1 = 0.0, outDcY1 = 0.0, outLpCoeff = 0.0, outLp = 0.0;
    double outBias = 0.12, outEnv = 0.0, outEnvCoeff = 0.0;
    double feedbackAmount = 0.18, feedbackState = 0.0;
    double outputScale = 1.175;
    double harmonicAmount = 0.045, harmDcX1 = 0.0, harmDcY1 = 0.0, harmDcCoeff = 0.0;

    void setSampleRate (double rate) noexcept;
    void setDrive (double d) noexcept;
    void clearState() noexcept;
    double processSample (double x) noexcept;
};
