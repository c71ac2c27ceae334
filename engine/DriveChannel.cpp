#include "engine/DriveChannel.h"

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    // DC blocker that scales the whole difference equation (stages A, C, E).
    inline double dcScaled (double v, double& x1, double& y1, double r) noexcept
    {
        const double out = r * (y1 + v - x1);
        x1 = v;
        y1 = out;
        return out;
    }

    // Leaky DC blocker (shaper pair, clipper, harmonic path).
    inline double dcLeaky (double v, double& x1, double& y1, double r) noexcept
    {
        const double out = r * y1 + (v - x1);
        x1 = v;
        y1 = out;
        return out;
    }

    inline double saturatorCell (double s, double bias, double envCoeff, double lpCoeff, double dcCoeff,
                                 double& env, double& lp, double& dcX1, double& dcY1) noexcept
    {
        env = envCoeff * env + (1.0 - envCoeff) * s;
        const double t = std::tanh ((env * bias + s) * (bias + 1.0)) / (bias + 1.0);
        lp = lp + (bias * 0.02 * env + t - lp) * lpCoeff;
        return dcScaled (lp, dcX1, dcY1, dcCoeff);
    }

    inline double shaper (double a, double c, double k, double q) noexcept
    {
        const double s = a >= 0.0 ? 1.0 + c : 1.0 - 0.5 * c;
        const double sign = a >= 0.0 ? 1.0 : -1.0;
        return std::tanh (a * s) / s + 0.5 * sign * c * q * a * a + 0.25 * k * a * a * a;
    }
}

void DriveChannel::setSampleRate (double rate) noexcept
{
    const auto pole = [rate] (double f) { return std::exp (-twoPi * f / rate); };
    const double leaky = 1.0 - twoPi * 5.0 / rate;

    inDcCoeff = pole (18.0);
    inLpCoeff = 1.0 - pole (30000.0);
    inEnvCoeff = pole (30.0);
    posDcCoeff = leaky;
    negDcCoeff = leaky;
    midDcCoeff = pole (22.0);
    midLpCoeff = 1.0 - pole (28000.0);
    midEnvCoeff = pole (30.0);
    clipDcCoeff = leaky;
    outDcCoeff = pole (16.0);
    outLpCoeff = 1.0 - pole (26000.0);
    outEnvCoeff = pole (30.0);
    harmDcCoeff = leaky;
}

void DriveChannel::setDrive (double d) noexcept
{
    inBias = 0.25 * d + 0.1;
    posGain = 1.2 * d + 1.0;
    negGain = 1.2 * d + 1.0;
    evenCut = 0.78 - 0.1 * d;
    midBias = 0.2 * d + 0.07;
    clipGain = 0.5 * d + 1.0;
    outBias = 0.3 * d + 0.12;
    harmonicAmount = 0.22 * d + 0.045;
    outputScale = 1.175;
}

void DriveChannel::clearState() noexcept
{
    inDcX1 = inDcY1 = inLp = inEnv = 0.0;
    posDcX1 = posDcY1 = negDcX1 = negDcY1 = 0.0;
    midDcX1 = midDcY1 = midLp = midEnv = 0.0;
    clipDcX1 = clipDcY1 = 0.0;
    outDcX1 = outDcY1 = outLp = outEnv = 0.0;
    feedbackState = 0.0;
    harmDcX1 = harmDcY1 = 0.0;
}

double DriveChannel::processSample (double x) noexcept
{
    const double yA = saturatorCell (0.25 * x, inBias, inEnvCoeff, inLpCoeff, inDcCoeff,
                                     inEnv, inLp, inDcX1, inDcY1);

    const double u = yA - feedbackAmount * feedbackState;

    const double P = dcLeaky (shaper (posGain * u, posAsym, posCubic, posSquare), posDcX1, posDcY1, posDcCoeff);
    const double N = dcLeaky (shaper (negGain * -u, negAsym, negCubic, negSquare), negDcX1, negDcY1, negDcCoeff);

    const double diff = (P - N) * 0.5;
    const double sum = (P + N) * 0.5;
    const double m = (1.0 - evenCut) * sum + diff;

    const double yC = saturatorCell (m, midBias, midEnvCoeff, midLpCoeff, midDcCoeff,
                                     midEnv, midLp, midDcX1, midDcY1);

    const double v = yC * clipGain;
    const double w = 0.04 * v * std::abs (v) + std::tanh (clipSoftness * v) / clipSoftness;
    const double yD = dcLeaky (w, clipDcX1, clipDcY1, clipDcCoeff);

    const double o = saturatorCell (yD, outBias, outEnvCoeff, outLpCoeff, outDcCoeff,
                                    outEnv, outLp, outDcX1, outDcY1);
    feedbackState = o;

    const double mainOut = outputScale * 4.0 * o;

    const double h = x * x * harmonicAmount + x * x * x * (0.3 * harmonicAmount);
    const double yH = dcLeaky (h, harmDcX1, harmDcY1, harmDcCoeff);

    return yH + mainOut;
}
