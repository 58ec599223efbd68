// Mixing and mastering.
#include "Mixer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Instrument.h"
#include "Limiter.h"
#include "Reverb.h"
#include "StereoDelay.h"

namespace lf::soundgen {
namespace {

// Turns a sequenced score into finished sample buffers. Render gets the note list from the
// Sequencer, renders each note once, and mixes it into four buffers of equal length: left, right
// and two mono sends. Reverb and delay then work on left and right, so mastering sees the complete
// mix. From there songs and effects part ways, and the song branch measures its level with RmsDb
// before setting the gain.
float DbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// Turns a closed loop so it starts where both channels are closest to zero within the first 100 ms:
// the file then begins and ends on quiet samples, and the loop itself is unchanged.
void RotateToQuietStart(Rendered& r) {
    const size_t n = r.Frames();
    const size_t search = std::min(n, static_cast<size_t>(r.sampleRate / 10));
    size_t best = 0;
    float bestLevel = 1e9f;
    for (size_t i = 0; i < search; ++i) {
        // The frame before i becomes the last frame after the turn, so both sides of the seam are
        // judged; for i = 0 it wraps to n - 1.
        const size_t prev = (i + n - 1) % n;
        float level = 0;
        for (const auto& c : r.channels) level += std::fabs(c[i]) + std::fabs(c[prev]);
        if (level < bestLevel) {
            bestLevel = level;
            best = i;
        }
    }
    // All channels turn by the same amount, which keeps them aligned.
    for (auto& c : r.channels) std::rotate(c.begin(), c.begin() + static_cast<long>(best), c.end());
}

}  // namespace

bool Mixer::Render(const Score& score, Rendered& out, std::string* error) {
    std::vector<NoteEvent> notes;
    if (!Sequencer::Sequence(score, notes, error)) return false;
    const float rate = static_cast<float>(score.sampleRate);

    // emplace is needed because Instrument has no default constructor.
    std::map<std::string, Instrument> instruments;
    for (const auto& [name, spec] : score.instruments) instruments.emplace(name, Instrument(spec, rate));

    // Render every note once to know the length of an effect.
    struct Voiced {
        size_t at;
        std::vector<float> samples;
        // Points into notes, which must not grow or shrink while voiced is in use.
        const NoteEvent* note;
    };
    std::vector<Voiced> voiced;
    voiced.reserve(notes.size());
    size_t end = 0;
    for (const NoteEvent& n : notes) {
        const Instrument& ins = instruments.at(n.instrument);
        Voiced v{static_cast<size_t>(std::max(0.0f, n.start) * rate),
                 ins.Render(n.freq, n.gate, n.vel, n.seed), &n};
        end = std::max(end, v.at + v.samples.size());
        voiced.push_back(std::move(v));
    }
    const size_t loop = score.music ? static_cast<size_t>(std::llround(score.LoopSeconds() * rate)) : 0;
    const size_t tail = static_cast<size_t>(score.tail * rate);
    // A song's length is fixed in advance, so notes ringing beyond loop + tail are cut; an effect
    // grows to its longest note.
    const size_t total = score.music ? loop + tail : end + tail;

    std::vector<float> left(total, 0.0f), right(total, 0.0f), reverbSend(total, 0.0f), delaySend(total, 0.0f);
    for (const Voiced& v : voiced) {
        const NoteEvent& n = *v.note;
        // Equal-power pan.
        const float angle = (std::clamp(n.pan, -1.0f, 1.0f) + 1) * 0.25f * 3.14159265f;
        // The factor √2 makes a centred note pass at gain 1 on both sides (0.7071 * 1.4142), while
        // hard left gives 1.414 and 0.
        const float gl = std::cos(angle) * n.gain * 1.41421356f, gr = std::sin(angle) * n.gain * 1.41421356f;
        // The comparison comes first because total - v.at would wrap around for a note starting
        // past the end.
        const size_t count = std::min(v.samples.size(), total > v.at ? total - v.at : 0);
        for (size_t i = 0; i < count; ++i) {
            const float s = v.samples[i];
            left[v.at + i] += s * gl;
            right[v.at + i] += s * gr;
            // Sends are taken before panning but after the note's gain.
            reverbSend[v.at + i] += s * n.gain * n.reverb;
            delaySend[v.at + i] += s * n.gain * n.delay;
        }
    }
    Reverb(score.reverb, rate).Process(reverbSend, left, right);
    StereoDelay(score.delay, rate).Process(delaySend, left, right);

    out.sampleRate = score.sampleRate;
    out.channels.clear();
    if (score.channels == 2) {
        out.channels = {std::move(left), std::move(right)};
    } else {
        std::vector<float> mono(total);
        // Halving the sum keeps a centred note at its own level.
        for (size_t i = 0; i < total; ++i) mono[i] = 0.5f * (left[i] + right[i]);
        out.channels = {std::move(mono)};
    }

    if (score.music) {
        // Close the loop: whatever rings past the end continues at the start.
        for (auto& c : out.channels) {
            // Relies on tail being no longer than loop, which ReadScore checks for songs.
            for (size_t i = 0; i < tail; ++i) c[i] += c[loop + i];
            c.resize(loop);
        }
        // Levelling follows the fold, which changes the loudness, and precedes the limiter, which
        // catches peaks the gain raises. A target of 0 or above skips it.
        if (score.loudnessDb < 0) {
            const float now = RmsDb(out);
            const float gain = DbToGain(score.loudnessDb - now);
            for (auto& c : out.channels)
                for (float& s : c) s *= gain;
        }
        Limiter(DbToGain(score.peakDb), rate).Process(out.channels, true);
        RotateToQuietStart(out);
        return true;
    }

    // An effect: cut the silence at the end, fade the last 8 ms, set the peak.
    float peak = 0;
    for (const auto& c : out.channels)
        for (float s : c) peak = std::max(peak, std::fabs(s));
    // Also keeps the division by peak below from dividing by zero.
    if (peak <= 0) {
        if (error) *error = "score \"" + score.name + "\" is silent";
        return false;
    }
    size_t last = 0;
    const float floor = peak * DbToGain(-60.0f);
    for (const auto& c : out.channels)
        for (size_t i = 0; i < c.size(); ++i)
            if (std::fabs(c[i]) > floor) last = std::max(last, i);
    const size_t fade = static_cast<size_t>(0.008f * rate);
    // The fade lies after the last audible sample: at 44100 Hz fade is 352, so last = 10000 gives
    // 10353 frames and frame 10000 keeps full gain, unless total cuts it shorter.
    const size_t length = std::min(total, last + fade + 1);
    const float gain = DbToGain(score.peakDb) / peak;
    for (auto& c : out.channels) {
        c.resize(length);
        for (size_t i = 0; i < length; ++i) {
            const size_t fromEnd = length - 1 - i;
            const float f = fromEnd < fade ? static_cast<float>(fromEnd) / static_cast<float>(fade) : 1.0f;
            c[i] *= gain * f;
        }
    }
    return true;
}

float Mixer::PeakDb(const Rendered& r) {
    // The tiny start value keeps log10 finite: silence reads -180 dB.
    float peak = 1e-9f;
    for (const auto& c : r.channels)
        for (float s : c) peak = std::max(peak, std::fabs(s));
    return 20.0f * std::log10(peak);
}

float Mixer::RmsDb(const Rendered& r) {
    double sum = 0;
    size_t n = 0;
    for (const auto& c : r.channels) {
        for (float s : c) sum += static_cast<double>(s) * s;
        // Counts the samples of all channels, so the result is their joint average; a constant 0.1
        // gives -20 dB.
        n += c.size();
    }
    if (n == 0 || sum <= 0) return -200.0f;
    return static_cast<float>(10.0 * std::log10(sum / static_cast<double>(n)));
}

}  // namespace lf::soundgen
