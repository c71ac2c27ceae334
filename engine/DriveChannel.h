#pragma once

#include "engine/Lanes.h"

// The always-on saturating drive stage of one channel. The fields keep the
// model's own order, in which the constants of each stage sit next to its
// states; every field is a double.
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

    // One sample through the whole stage, with the library's tanh. The engine
    // runs the same model on both channels at once through DrivePair.
    double processSample (double x) noexcept;
};

// The left and right drive channels run side by side, one channel per lane:
// the model of DriveChannel::processSample with the lane tanh, and with the
// arithmetic around each tanh regrouped so that the feedback loop (shapers,
// middle stage, clipper, output stage, back to the shapers) waits only on
// the tanh calls themselves. Constant factors are combined once per block
// and divisions by constants become multiplications by their reciprocals;
// where the constructors combine them, each says which formula of
// DriveChannel::processSample (and its saturatorCell and shaper) it folds.
// The states are the same quantities as DriveChannel's; every value agrees
// with the one-channel code to within rounding.
struct DrivePair
{
    DrivePair (const DriveChannel& left, const DriveChannel& right) noexcept;

    // Writes the running states back; constants are never changed here.
    void storeStates (DriveChannel& left, DriveChannel& right) const noexcept;

    Lanes processSample (Lanes x) noexcept
    {
        const Lanes yA = in.process (0.25 * x, inEnv, inLp, inDcX1, inDcY1);

        const Lanes u = yA - feedbackAmount * feedbackState;
        const Lanes P = pos.process (posGain * u, posDcX1, posDcY1);
        const Lanes N = neg.process (negGain * -u, negDcX1, negDcY1);

        // (1 - evenCut) times the even part (P + N) / 2 plus the odd part (P - N) / 2.
        const Lanes m = fromP * P + fromN * N;

        const Lanes yC = mid.process (m, midEnv, midLp, midDcX1, midDcY1);

        const Lanes v = yC * clipGain;
        const Lanes square = 0.04 * v * lanes::abs (v);
        const Lanes clipped = lanes::tanhOfHalf (yC * clipArgument);
        const Lanes w = square + clipped * clipOutput;
        // dcLeaky (w) = clipDcCoeff y1 + (w - x1), with w's tanh term added last.
        const Lanes yD = (clipDcCoeff * clipDcY1 - clipDcX1 + square) + clipped * clipOutput;
        clipDcX1 = w;
        clipDcY1 = yD;

        const Lanes o = out.process (yD, outEnv, outLp, outDcX1, outDcY1);
        feedbackState = o;

        const Lanes mainOut = outputScale * 4.0 * o;

        const Lanes h = x * x * harmonicAmount + x * x * x * (0.3 * harmonicAmount);
        const Lanes yH = harmDcCoeff * harmDcY1 + (h - harmDcX1);
        harmDcX1 = h;
        harmDcY1 = yH;

        return yH + mainOut;
    }

    // A saturator cell (envelope-biased tanh, smoothing low-pass, scaled DC
    // blocker) with its constants combined.
    struct Cell
    {
        Cell (const DriveChannel& l, const DriveChannel& r, double DriveChannel::* bias, double DriveChannel::* envCoeff,
              double DriveChannel::* lpCoeff, double DriveChannel::* dcCoeff) noexcept;

        Lanes process (Lanes s, Lanes& env, Lanes& lp, Lanes& dcX1, Lanes& dcY1) const noexcept
        {
            // Twice (env * bias + s) * (bias + 1), with the new env written out.
            const Lanes argument = argumentFromEnv * env + argumentFromInput * s;
            env = envCoeff * env + envFromInput * s;
            const Lanes lpWithoutTanh = lpKeep * lp + lpFromEnv * env;
            const Lanes outWithoutTanh = dcCoeff * ((dcY1 - dcX1) + lpWithoutTanh);

            const Lanes t = lanes::tanhOfHalf (argument);
            lp = lpWithoutTanh + lpFromTanh * t;
            const Lanes result = outWithoutTanh + outFromTanh * t;
            dcX1 = lp;
            dcY1 = result;
            return result;
        }

        Lanes envCoeff, envFromInput, argumentFromEnv, argumentFromInput;
        Lanes lpKeep, lpFromEnv, lpFromTanh, dcCoeff, outFromTanh;
    };

    // One of the balanced pair's asymmetric shapers and its leaky DC blocker.
    struct Shaper
    {
        Shaper (const DriveChannel& l, const DriveChannel& r, double DriveChannel::* asym, double DriveChannel::* cubic,
                double DriveChannel::* square, double DriveChannel::* dcCoeff) noexcept;

        Lanes process (Lanes a, Lanes& dcX1, Lanes& dcY1) const noexcept
        {
            const LaneMask positive = a >= 0.0;
            const Lanes t = lanes::tanhOfHalf (lanes::select (positive, a * twiceScalePositive, a * twiceScaleNegative));
            const Lanes inverseScale = lanes::select (positive, inverseScalePositive, inverseScaleNegative);
            const Lanes even = lanes::select (positive, evenAmount, -evenAmount);
            const Lanes polynomial = even * a * a + cubicAmount * a * a * a;

            const Lanes p = t * inverseScale + polynomial;
            // dcLeaky (p) = dcCoeff y1 + (p - x1), with p's tanh term added last.
            const Lanes result = (dcCoeff * dcY1 - dcX1 + polynomial) + t * inverseScale;
            dcX1 = p;
            dcY1 = result;
            return result;
        }

        Lanes twiceScalePositive, twiceScaleNegative, inverseScalePositive, inverseScaleNegative;
        Lanes evenAmount, cubicAmount, dcCoeff;
    };

    Cell in, mid, out;
    Shaper pos, neg;
    Lanes feedbackAmount, posGain, negGain, fromP, fromN;
    Lanes clipGain, clipArgument, clipOutput, clipDcCoeff;
    Lanes outputScale, harmonicAmount, harmDcCoeff;

    // States, per lane.
    Lanes inDcX1, inDcY1, inLp, inEnv;
    Lanes posDcX1, posDcY1, negDcX1, negDcY1;
    Lanes midDcX1, midDcY1, midLp, midEnv;
    Lanes clipDcX1, clipDcY1;
    Lanes outDcX1, outDcY1, outLp, outEnv;
    Lanes feedbackState;
    Lanes harmDcX1, harmDcY1;
};
