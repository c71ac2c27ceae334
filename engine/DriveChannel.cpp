#include "engine/DriveChannel.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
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
    const auto pole = [rate] (double f) { return std::exp (-juce::MathConstants<double>::twoPi * f / rate); };
    const double leaky = 1.0 - juce::MathConstants<double>::twoPi * 5.0 / rate;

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

namespace
{
    Lanes both (const DriveChannel& l, const DriveChannel& r, double DriveChannel::* field) noexcept
    {
        return Lanes { l.*field, r.*field };
    }
}

DrivePair::Cell::Cell (const DriveChannel& l, const DriveChannel& r, double DriveChannel::* biasField,
                       double DriveChannel::* envField, double DriveChannel::* lpField, double DriveChannel::* dcField) noexcept
{
    // saturatorCell, with e = envCoeff, b = bias, L = lpCoeff, R = dcCoeff:
    //   env' = e env + (1 - e) s
    //   t    = tanh ((env' b + s) (b + 1)) / (b + 1)
    //   lp'  = lp + (b 0.02 env' + t - lp) L
    //   out  = R (dcY1 + lp' - dcX1)
    // With env' written out, tanh's argument is e b (b + 1) env + ((1 - e) b + 1) (b + 1) s;
    // lp' and out are each split into a part known before the tanh and the tanh's share.
    const Lanes bias = both (l, r, biasField);
    const Lanes lpCoeff = both (l, r, lpField);
    envCoeff = both (l, r, envField);
    envFromInput = 1.0 - envCoeff;                                        // 1 - e
    argumentFromEnv = 2.0 * envCoeff * bias * (bias + 1.0);               // e b (b + 1), doubled for tanhOfHalf
    argumentFromInput = 2.0 * (envFromInput * bias + 1.0) * (bias + 1.0); // ((1 - e) b + 1) (b + 1), doubled
    lpKeep = 1.0 - lpCoeff;                                               // lp' = (1 - L) lp
    lpFromEnv = lpCoeff * bias * 0.02;                                    //       + L b 0.02 env'
    lpFromTanh = lpCoeff / (bias + 1.0);                                  //       + L / (b + 1) tanh (...)
    dcCoeff = both (l, r, dcField);                                       // R
    outFromTanh = dcCoeff * lpFromTanh;                                   // out's share of the tanh: R L / (b + 1)
}

DrivePair::Shaper::Shaper (const DriveChannel& l, const DriveChannel& r, double DriveChannel::* asymField,
                           double DriveChannel::* cubicField, double DriveChannel::* squareField,
                           double DriveChannel::* dcField) noexcept
{
    // shaper (a, c, k, q) = tanh (a s) / s + 0.5 sign c q a^2 + 0.25 k a^3,
    // with s = 1 + c for a >= 0 and s = 1 - 0.5 c for a < 0.
    const Lanes c = both (l, r, asymField);
    twiceScalePositive = 2.0 * (1.0 + c);             // tanh (a s) as tanhOfHalf (2 s a), a >= 0
    twiceScaleNegative = 2.0 * (1.0 - 0.5 * c);       // the same, a < 0
    inverseScalePositive = 1.0 / (1.0 + c);           // the division by s, a >= 0
    inverseScaleNegative = 1.0 / (1.0 - 0.5 * c);     // the same, a < 0
    evenAmount = 0.5 * c * both (l, r, squareField);  // 0.5 c q of the a^2 term; process gives it the sign
    cubicAmount = 0.25 * both (l, r, cubicField);     // 0.25 k of the a^3 term
    dcCoeff = both (l, r, dcField);
}

DrivePair::DrivePair (const DriveChannel& l, const DriveChannel& r) noexcept
    : in (l, r, &DriveChannel::inBias, &DriveChannel::inEnvCoeff, &DriveChannel::inLpCoeff, &DriveChannel::inDcCoeff),
      mid (l, r, &DriveChannel::midBias, &DriveChannel::midEnvCoeff, &DriveChannel::midLpCoeff, &DriveChannel::midDcCoeff),
      out (l, r, &DriveChannel::outBias, &DriveChannel::outEnvCoeff, &DriveChannel::outLpCoeff, &DriveChannel::outDcCoeff),
      pos (l, r, &DriveChannel::posAsym, &DriveChannel::posCubic, &DriveChannel::posSquare, &DriveChannel::posDcCoeff),
      neg (l, r, &DriveChannel::negAsym, &DriveChannel::negCubic, &DriveChannel::negSquare, &DriveChannel::negDcCoeff),
      feedbackAmount (both (l, r, &DriveChannel::feedbackAmount)),
      posGain (both (l, r, &DriveChannel::posGain)),
      negGain (both (l, r, &DriveChannel::negGain)),
      // m = (1 - evenCut) (P + N) / 2 + (P - N) / 2 = (1 - evenCut / 2) P - (evenCut / 2) N
      fromP (1.0 - 0.5 * both (l, r, &DriveChannel::evenCut)),
      fromN (-0.5 * both (l, r, &DriveChannel::evenCut)),
      clipGain (both (l, r, &DriveChannel::clipGain)),
      // tanh (clipSoftness v) with v = yC clipGain, as tanhOfHalf (2 clipGain clipSoftness yC)
      clipArgument (2.0 * clipGain * both (l, r, &DriveChannel::clipSoftness)),
      // that tanh divided by clipSoftness
      clipOutput (1.0 / both (l, r, &DriveChannel::clipSoftness)),
      clipDcCoeff (both (l, r, &DriveChannel::clipDcCoeff)),
      outputScale (both (l, r, &DriveChannel::outputScale)),
      harmonicAmount (both (l, r, &DriveChannel::harmonicAmount)),
      harmDcCoeff (both (l, r, &DriveChannel::harmDcCoeff)),
      inDcX1 (both (l, r, &DriveChannel::inDcX1)), inDcY1 (both (l, r, &DriveChannel::inDcY1)),
      inLp (both (l, r, &DriveChannel::inLp)), inEnv (both (l, r, &DriveChannel::inEnv)),
      posDcX1 (both (l, r, &DriveChannel::posDcX1)), posDcY1 (both (l, r, &DriveChannel::posDcY1)),
      negDcX1 (both (l, r, &DriveChannel::negDcX1)), negDcY1 (both (l, r, &DriveChannel::negDcY1)),
      midDcX1 (both (l, r, &DriveChannel::midDcX1)), midDcY1 (both (l, r, &DriveChannel::midDcY1)),
      midLp (both (l, r, &DriveChannel::midLp)), midEnv (both (l, r, &DriveChannel::midEnv)),
      clipDcX1 (both (l, r, &DriveChannel::clipDcX1)), clipDcY1 (both (l, r, &DriveChannel::clipDcY1)),
      outDcX1 (both (l, r, &DriveChannel::outDcX1)), outDcY1 (both (l, r, &DriveChannel::outDcY1)),
      outLp (both (l, r, &DriveChannel::outLp)), outEnv (both (l, r, &DriveChannel::outEnv)),
      feedbackState (both (l, r, &DriveChannel::feedbackState)),
      harmDcX1 (both (l, r, &DriveChannel::harmDcX1)), harmDcY1 (both (l, r, &DriveChannel::harmDcY1))
{
}

void DrivePair::storeStates (DriveChannel& l, DriveChannel& r) const noexcept
{
    const auto put = [&l, &r] (double DriveChannel::* field, Lanes v)
    {
        l.*field = v[0];
        r.*field = v[1];
    };

    put (&DriveChannel::inDcX1, inDcX1);
    put (&DriveChannel::inDcY1, inDcY1);
    put (&DriveChannel::inLp, inLp);
    put (&DriveChannel::inEnv, inEnv);
    put (&DriveChannel::posDcX1, posDcX1);
    put (&DriveChannel::posDcY1, posDcY1);
    put (&DriveChannel::negDcX1, negDcX1);
    put (&DriveChannel::negDcY1, negDcY1);
    put (&DriveChannel::midDcX1, midDcX1);
    put (&DriveChannel::midDcY1, midDcY1);
    put (&DriveChannel::midLp, midLp);
    put (&DriveChannel::midEnv, midEnv);
    put (&DriveChannel::clipDcX1, clipDcX1);
    put (&DriveChannel::clipDcY1, clipDcY1);
    put (&DriveChannel::outDcX1, outDcX1);
    put (&DriveChannel::outDcY1, outDcY1);
    put (&DriveChannel::outLp, outLp);
    put (&DriveChannel::outEnv, outEnv);
    put (&DriveChannel::feedbackState, feedbackState);
    put (&DriveChannel::harmDcX1, harmDcX1);
    put (&DriveChannel::harmDcY1, harmDcY1);
}
