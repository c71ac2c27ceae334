// zev4-host: loads a VST3 bundle like a DAW, reports what it sees and runs
// audio through it.
#include "EditorWindow.h"
#include "HostSession.h"
#include "XConnection.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <iostream>

namespace
{
    // Returning 0 makes Xlib ignore each X protocol error, so a failed request does not end the
    // process through Xlib's default handler, which prints the error and exits.
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    // Called for a missing bundle argument, for --help and after an unknown option; the exit code
    // is chosen by the caller.
    void usage()
    {
        std::cout <<
            "usage: zev4-host BUNDLE [options]\n"
            "  --rate HZ              host sample rate (default 48000)\n"
            "  --block N              block size (default 512)\n"
            "  --set ID=VALUE         set a parameter (plain value or its text; repeatable)\n"
            "  --in FILE.wav          audio to process (default: a generated demo signal)\n"
            "  --seconds S            length of the demo signal (default 4)\n"
            "  --out FILE.wav         write the processed audio\n"
            "  --load-state FILE      restore a saved state before processing\n"
            "  --save-state FILE      save the state after processing\n"
            "  --show-editor S        open the plug-in's window for S seconds after processing\n"
            "  --screenshot FILE.png  open the plug-in's window and save what it shows (it must fit on the screen)\n"
            "  --editor-size WxH      ask the plug-in's window for this size first\n"
            "  --quiet                print nothing but errors\n";
    }

    // A short programme-like signal: a bass line, a chord, a hi-hat-like
    // noise burst pattern, with a slow fade in and out.
    juce::AudioBuffer<float> demoSignal (double rate, double seconds)
    {
        // The length is truncated to whole samples: 48000 Hz for 4 s gives 192000 frames, always
        // two channels.
        const int n = (int) (rate * seconds);
        juce::AudioBuffer<float> b (2, n);
        // The fixed seed makes the noise the same on every run, so outputs of separate runs can be
        // compared sample for sample.
        juce::Random random (42);
        const double twoPi = juce::MathConstants<double>::twoPi;

        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            // beat is the position inside each half-second cycle; the bass plays 55 Hz in its
            // first quarter second and 82.41 Hz in the second.
            const double beat = std::fmod (t, 0.5);
            const double bass = 0.30 * std::sin (twoPi * (beat < 0.25 ? 55.0 : 82.41) * t);
            const double chord = 0.08 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.18 * t)
                                         + std::sin (twoPi * 329.63 * t));
            // The noise is scaled by a decay that restarts every 0.125 s: exp(0) = 1 at each
            // restart, exp(-3) ≈ 0.05 after 50 ms.
            const double hat = 0.12 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-std::fmod (t, 0.125) * 60.0);
            // Ramps in over the first quarter second and out over the last, capped at 1 between:
            // at t = 0.1 s the gain is 0.4.
            const double fade = juce::jmin (1.0, t * 4.0, (seconds - t) * 4.0);
            b.setSample (0, i, (float) (fade * (bass + chord + hat)));
            // The right channel gets a quieter chord and inverted noise, so the channels differ.
            // The left peak cannot exceed 0.30 + 0.24 + 0.12 = 0.66, which stays below full scale.
            b.setSample (1, i, (float) (fade * (bass + 0.9 * chord - hat)));
        }
        return b;
    }

    bool readWav (const juce::File& file, juce::AudioBuffer<float>& out, double& rate)
    {
        juce::WavAudioFormat wav;
        // The reader takes ownership of the stream; the true flag lets it delete the stream when
        // the file is not a readable WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return false;
        // The file's rate replaces the --rate value, so the plug-in is loaded and the output
        // written at the input file's rate.
        rate = reader->sampleRate;
        // The buffer is always two channels; the last two flags ask the reader for both its left
        // and right channels.
        out.setSize (2, (int) reader->lengthInSamples);
        reader->read (&out, 0, (int) reader->lengthInSamples, 0, true, true);
        return true;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
    {
        // A JUCE file output stream appends to an existing file, so the old file is removed first
        // to avoid leaving stale data after the new audio.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // Writes 24-bit stereo with no metadata; the writer owns the stream once created.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(),
                                                                             rate, 2, 24, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    int run (const juce::StringArray& args)
    {
        // No arguments is an error (exit 2); --help alone is a normal exit (0).
        if (args.isEmpty() || args[0] == "--help")
        {
            usage();
            return args.isEmpty() ? 2 : 0;
        }

        // Relative paths resolve against the working directory; absolute paths are kept as they
        // are.
        const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
        double rate = 48000.0, seconds = 4.0;
        int block = 512;
        bool quiet = false;
        juce::StringArray sets;
        juce::File inFile, outFile, loadState, saveState, screenshot;
        double showEditorSeconds = 0.0;
        int editorWidth = 0, editorHeight = 0;

        for (int i = 1; i < args.size(); ++i)
        {
            const auto& a = args[i];
            // Consumes the following argument by advancing i. A flag given last gets an empty
            // string, which parses as 0, so a trailing --rate fails the positivity check below.
            const auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };
            const auto path = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (next()); };

            if (a == "--rate") rate = next().getDoubleValue();
            else if (a == "--block") block = next().getIntValue();
            else if (a == "--seconds") seconds = next().getDoubleValue();
            else if (a == "--set") sets.add (next());
            else if (a == "--in") inFile = path();
            else if (a == "--out") outFile = path();
            else if (a == "--load-state") loadState = path();
            else if (a == "--save-state") saveState = path();
            else if (a == "--show-editor") showEditorSeconds = next().getDoubleValue();
            else if (a == "--screenshot") screenshot = path();
            else if (a == "--editor-size")
            {
                const auto size = next();
                // With ignoreCase set, "640x480" and "640X480" both give 640 and 480. Without a
                // separator the height part is empty, parses as 0 and is rejected.
                editorWidth = size.upToFirstOccurrenceOf ("x", false, true).getIntValue();
                editorHeight = size.fromFirstOccurrenceOf ("x", false, true).getIntValue();
                if (editorWidth <= 0 || editorHeight <= 0)
                {
                    std::cerr << "--editor-size wants WIDTHxHEIGHT\n";
                    return 2;
                }
            }
            else if (a == "--quiet") quiet = true;
            else { std::cerr << "unknown option " << a << "\n"; usage(); return 2; }
        }

        if (rate <= 0.0 || block <= 0)
        {
            std::cerr << "rate and block size must be positive\n";
            return 2;
        }

        juce::AudioBuffer<float> audio;
        // A default File is empty, so comparing against it tells whether the option was given.
        if (inFile != juce::File())
        {
            if (! readWav (inFile, audio, rate))
            {
                std::cerr << "cannot read " << inFile.getFullPathName() << "\n";
                return 1;
            }
        }
        else
        {
            audio = demoSignal (rate, seconds);
        }

        // Loaded with the final rate, which may come from the input file, and the block size; on
        // failure the reason is in loaded.error.
        auto loaded = zev4host::loadBundle (bundle, rate, block);
        if (loaded.instance == nullptr)
        {
            std::cerr << "cannot load " << bundle.getFullPathName() << ": " << loaded.error << "\n";
            return 1;
        }
        auto& plugin = *loaded.instance;

        if (loadState != juce::File())
        {
            juce::MemoryBlock state;
            if (! loadState.loadFileAsData (state))
            {
                std::cerr << "cannot read " << loadState.getFullPathName() << "\n";
                return 1;
            }
            // State is restored before the --set values are applied, so explicit settings override
            // the saved state.
            plugin.setStateInformation (state.getData(), (int) state.getSize());
        }

        for (const auto& s : sets)
        {
            // "gain=-6 dB" splits into id "gain" and value "-6 dB"; without "=" the whole text
            // becomes the id and the value is empty.
            const auto id = s.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto value = s.fromFirstOccurrenceOf ("=", false, false).trim();
            if (! zev4host::setParameterFromText (plugin, id, value))
            {
                std::cerr << "no parameter " << id << "\n";
                return 1;
            }
        }

        zev4host::pumpMessages (100); // latency changes arrive asynchronously

        if (! quiet)
            std::cout << zev4host::describe (plugin, loaded.description);

        // The same buffer is then measured and written as the processed audio.
        zev4host::processInBlocks (plugin, audio, block);

        // The peak covers every channel; silence maps to JUCE's default floor of -100 dB.
        if (! quiet)
            std::cout << "Processed: " << audio.getNumSamples() << " samples at " << rate << " Hz in blocks of "
                      << block << ", peak " << juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples()))
                      << " dBFS\n";

        if (outFile != juce::File())
        {
            if (! writeWav (outFile, audio, rate))
            {
                std::cerr << "cannot write " << outFile.getFullPathName() << "\n";
                return 1;
            }
            if (! quiet)
                std::cout << "Wrote:     " << outFile.getFullPathName() << "\n";
        }

        // The editor opens only after processing and writing, so a failure here still leaves the
        // output file written.
        if (showEditorSeconds > 0.0 || screenshot != juce::File())
        {
            zev4host::EditorWindow window (plugin);
            if (! window.isOpen())
            {
                std::cerr << "the plug-in has no editor\n";
                return 1;
            }

            // The parser rejects non-positive sizes, so a positive width implies a positive
            // height.
            if (editorWidth > 0)
                window.resize (editorWidth, editorHeight);

            if (screenshot != juce::File())
            {
                // X hands back only what is on the screen: a window reaching
                // past its edge would be written cropped.
                const auto bounds = window.getScreenBounds();
                // Empty when no X connection can be made; the window bounds are checked against
                // this area.
                const auto screen = zev4host::screenArea();
                const auto noConnection = []
                {
                    std::cerr << "cannot grab the window: " << zev4host::XConnection::failureMessage() << "\n";
                    return 1;
                };

                if (! screen)
                    return noConnection();

                if (! screen->contains (bounds))
                {
                    std::cerr << "cannot grab the window: at " << bounds.getWidth() << " x " << bounds.getHeight()
                              << " (from " << bounds.getX() << ", " << bounds.getY() << ") it does not fit on the "
                              << screen->getWidth() << " x " << screen->getHeight() << " screen of DISPLAY "
                              << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {})
                              << "; use a larger screen (for example xvfb-run -s \"-screen 0 1920x1080x24\")\n";
                    return 1;
                }

                const auto shot = window.grab();

                if (! shot)
                    return noConnection();

                // Runs only when the window lies wholly on screen and a grab was returned.
                if (! zev4host::writePng (*shot, screenshot))
                {
                    std::cerr << "cannot grab the window into " << screenshot.getFullPathName()
                              << " (is it on the screen, and the folder writable?)\n";
                    return 1;
                }
            }

            if (! quiet)
            {
                // Read again here because resize may have changed the window's size.
                const auto bounds = window.getScreenBounds();
                std::cout << "Editor:    " << bounds.getWidth() << " x " << bounds.getHeight() << "\n";
                if (screenshot != juce::File())
                    std::cout << "Grabbed:   " << screenshot.getFullPathName() << "\n";
            }

            // Keeps the window responsive for the requested time; the value is in milliseconds, as
            // the 1000 factor shows. The window closes when this block ends, before the state is
            // saved.
            if (showEditorSeconds > 0.0)
                zev4host::pumpMessages ((int) (showEditorSeconds * 1000.0));
        }

        // Saved after the editor has closed, so changes made in its window during --show-editor
        // are included.
        if (saveState != juce::File())
        {
            juce::MemoryBlock state;
            plugin.getStateInformation (state);
            if (! saveState.replaceWithData (state.getData(), state.getSize()))
            {
                std::cerr << "cannot write " << saveState.getFullPathName() << "\n";
                return 1;
            }
        }

        // Reached only on success; the earlier error returns skip this call.
        plugin.releaseResources();
        return 0;
    }
}

int main (int argc, char** argv)
{
    // Installed before the JUCE initialiser, so it is already in place while JUCE sets up its own
    // X connection.
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const int result = run (args);
    // Runs while the JUCE initialiser is still alive, so shutdown-owned singletons are destroyed
    // before JUCE itself is torn down.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
