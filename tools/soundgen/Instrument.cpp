// Synthesis recipes of the instruments.
#include "Instrument.h"

#include <algorithm>
#include <cmath>

#include "Filter.h"
#include "Noise.h"

namespace lf::soundgen {
namespace {

constexpr float kTwoPi = 6.28318531f;

// Band-limited step correction, so saws and squares do not alias into a hiss at high notes.
float PolyBlep(float t, float dt) {
    // Here t is the phase in 0..1 and dt its advance per sample. Just after the wrap the
    // correction climbs from -1 to 0, just before it from 0 to 1, so the jump is spread over two
    // samples. At phase 0 a saw gives -1 - (-1) = 0, the middle of its step.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

float WaveSample(Wave wave, float phase, float dt, float pulseWidth) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Triangle:
            // Starts at its peak: phase 0 gives 1, phase 0.5 gives -1.
            return 4 * std::fabs(phase - 0.5f) - 1;
        case Wave::Saw:
            return 2 * phase - 1 - PolyBlep(phase, dt);
        case Wave::Square: {
            float v = phase < pulseWidth ? 1.0f : -1.0f;
            v += PolyBlep(phase, dt);
            // Shifts the falling edge to phase 0 so that the same correction fits it: with width
            // 0.25, phase 0.25 gives 1, wrapped to 0. It is subtracted because this edge goes
            // down.
            float p2 = phase + 1 - pulseWidth;
            p2 -= std::floor(p2);
            v -= PolyBlep(p2, dt);
            return v;
        }
    }
    return 0;
}

// Any other name, an empty one included, falls back to low-pass.
FilterMode ModeOf(const std::string& name) {
    if (name == "highpass") return FilterMode::HighPass;
    if (name == "bandpass") return FilterMode::BandPass;
    return FilterMode::LowPass;
}

// The extra sample keeps the buffer from being empty when the duration is zero or negative; 0.5 s
// at 44100 Hz gives 22051.
size_t Samples(float seconds, float rate) {
    return static_cast<size_t>(std::max(0.0f, seconds) * rate) + 1;
}

}  // namespace

// Turns a letter in either case, any run of # and b, and a signed octave into a MIDI number, or
// -1000 when the text does not fit that form. "C4" gives 12 * 5 + 0 = 60 and "Bb3" gives 48 + 10 =
// 58. Accidentals are added without wrapping, so "Cb4" is 59, just below C4.
int ParseNoteName(const std::string& text) {
    if (text.size() < 2) return -1000;
    static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') return -1000;
    int pc = kBase[letter - 'A'];
    size_t i = 1;
    while (i < text.size() && (text[i] == '#' || text[i] == 'b')) pc += text[i++] == '#' ? 1 : -1;
    if (i >= text.size()) return -1000;
    int octave = 0;
    bool negative = false;
    if (text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= text.size()) return -1000;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1000;
        octave = octave * 10 + (text[i] - '0');
    }
    if (negative) octave = -octave;
    return 12 * (octave + 1) + pc;
}

// Note 69 is 440 Hz and 12 steps double it, so 81 gives 880; fractions of a semitone work too.
float MidiToHz(float midi) {
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

// Sums the pitch drop and the vibrato in semitones and converts to a frequency factor once. The
// renderers call it for every sample and add up the phase themselves, so a changing pitch causes
// no jump in the wave.
float Instrument::PitchAt(float freq, float t) const {
    float semis = 0;
    // After four time constants under 2% of the drop is left, so it is cut there. A pitchTime of 0
    // switches the drop off.
    if (spec_.pitchDrop != 0 && t < spec_.pitchTime * 4) {
        semis += spec_.pitchDrop * std::exp(-t / std::max(spec_.pitchTime, 1e-4f));
    }
    if (spec_.vibrato > 0 && t > spec_.vibratoDelay) {
        // The depth grows from 0 over 0.4 s after the delay, so the sine may be anywhere in its
        // cycle when vibrato starts. With vibrato 0.5, the depth is 0.25 semitones 0.2 s after the
        // delay.
        const float depth = std::min(1.0f, (t - spec_.vibratoDelay) / 0.4f) * spec_.vibrato;
        semis += depth * std::sin(kTwoPi * spec_.vibratoRate * t);
    }
    return semis == 0 ? freq : freq * std::pow(2.0f, semis / 12.0f);
}

// Picks the renderer by kind, then applies gain and velocity in one place, so the renderers need
// not know either. Kinds without a case here go to RenderDrum, which gets neither pitch nor gate.
std::vector<float> Instrument::Render(float freq, float gate, float velocity, uint32_t seed) const {
    std::vector<float> out;
    switch (spec_.kind) {
        case InstrumentKind::Osc:
            out = RenderOsc(freq, gate, seed);
            break;
        case InstrumentKind::Fm:
            out = RenderFm(freq, gate);
            break;
        case InstrumentKind::Pluck:
            out = RenderPluck(freq, gate, seed);
            break;
        case InstrumentKind::Noise:
            out = RenderNoise(gate, seed);
            break;
        default:
            out = RenderDrum(seed);
            break;
    }
    // Decibels of amplitude: -6 dB scales by about 0.5. A negative velocity gives silence, and
    // accents stop at 1.5.
    const float gain = std::pow(10.0f, spec_.gainDb / 20.0f) * std::clamp(velocity, 0.0f, 1.5f);
    for (float& s : out) s *= gain;
    return out;
}

// Each sample goes through the detuned voices, the sub-oscillator, the optional low-pass and last
// the envelope, which also sets the buffer length.
std::vector<float> Instrument::RenderOsc(float freq, float gate, uint32_t seed) const {
    const Envelope env(spec_.env);
    std::vector<float> out(Samples(env.Length(gate), rate_));
    const int voices = std::clamp(spec_.voices, 1, 8);
    Noise rnd(seed);
    std::vector<float> phase(static_cast<size_t>(voices));
    std::vector<float> ratio(static_cast<size_t>(voices));
    for (int v = 0; v < voices; ++v) {
        // Random start phases keep the voices from beginning in step and piling up into one peak;
        // a lone voice starts at 0.
        phase[static_cast<size_t>(v)] = voices > 1 ? rnd.Uniform(0, 1) : 0;
        // Runs from -0.5 to 0.5, so detune is the full width between the outer voices: three
        // voices with detune 0.2 sit at -0.1, 0 and +0.1 semitones.
        const float spread = voices > 1 ? (static_cast<float>(v) / static_cast<float>(voices - 1) - 0.5f) : 0;
        ratio[static_cast<size_t>(v)] = std::pow(2.0f, spread * spec_.detune / 12.0f);
    }
    float subPhase = 0;
    Filter filter(FilterMode::LowPass, rate_);
    const bool filtered = spec_.cutoff > 0;
    // Voices out of step add in power rather than amplitude, so four of them are scaled by 0.5 to
    // keep the loudness about even.
    const float norm = 1.0f / std::sqrt(static_cast<float>(voices));
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / rate_;
        const float f = PitchAt(freq, t);
        float s = 0;
        for (size_t v = 0; v < phase.size(); ++v) {
            // Capped at half a cycle per sample, which also keeps the two correction zones in
            // PolyBlep from overlapping.
            const float dt = std::min(0.5f, f * ratio[v] / rate_);
            s += WaveSample(spec_.wave, phase[v], dt, spec_.pulseWidth);
            phase[v] += dt;
            phase[v] -= std::floor(phase[v]);
        }
        s *= norm;
        if (spec_.sub > 0) {
            s += spec_.sub * std::sin(kTwoPi * subPhase);
            // Half the undetuned pitch, one octave down. It is added after the voice scaling, so
            // its level does not depend on the number of voices.
            subPhase += 0.5f * f / rate_;
            subPhase -= std::floor(subPhase);
        }
        if (filtered) {
            // Tangents and powers are costly, so the cutoff moves only every eighth sample. Sample
            // 0 is included, so the filter is set before its first use.
            if ((i & 7) == 0) {
                // filterEnv counts octaves above the cutoff at the start: 2 with a cutoff of 500
                // Hz begins at 2000 Hz and falls back towards 500.
                const float octaves = spec_.filterEnv * std::exp(-t / std::max(spec_.filterDecay, 1e-3f));
                filter.Set(spec_.cutoff * std::pow(2.0f, octaves), spec_.resonance);
            }
            s = filter.Process(s);
        }
        out[i] = s * env.Level(t, gate);
    }
    return out;
}

// A sine running at ratio times the pitch shifts the phase of the sine that is heard. There is no
// randomness, so the same pitch and gate give the same samples.
std::vector<float> Instrument::RenderFm(float freq, float gate) const {
    const Envelope env(spec_.env);
    std::vector<float> out(Samples(env.Length(gate), rate_));
    float pc = 0, pm = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / rate_;
        const float f = PitchAt(freq, t);
        // More index means stronger overtones, so the tone starts at index and settles at
        // indexSustain. Going from 5 to 1, it is about 2.5 after indexDecay seconds.
        const float index = spec_.indexSustain + (spec_.index - spec_.indexSustain) *
                                                     std::exp(-t / std::max(spec_.indexDecay, 1e-3f));
        const float mod = std::sin(kTwoPi * pm) * index;
        out[i] = std::sin(kTwoPi * pc + mod) * env.Level(t, gate);
        pc += f / rate_;
        // Keeping phases in 0..1 preserves float precision on long notes.
        pc -= std::floor(pc);
        pm += f * spec_.ratio / rate_;
        pm -= std::floor(pm);
    }
    return out;
}

std::vector<float> Instrument::RenderPluck(float freq, float gate, uint32_t seed) const {
    // A delay line as long as one period, excited by filtered noise; the averaging in the loop makes the
    // high partials die first, as on a real string. Releasing the key damps the string over the release.
    const float period = rate_ / std::max(freq, 20.0f);
    const size_t n = static_cast<size_t>(period);
    const float frac = period - static_cast<float>(n);
    const float ring = std::max(spec_.ring, 0.05f);
    // A string held past its ring time has died away, so the note stops at 1.2 times ring: ring 2
    // s and gate 5 s give 2.4 s.
    const float length = std::min(gate + spec_.env.release, ring * 1.2f);
    std::vector<float> out(Samples(length, rate_));
    std::vector<float> line(n + 2, 0.0f);
    Noise rnd(seed);
    Filter exciter(FilterMode::LowPass, rate_);
    // Brightness also sets how sharp the pluck is: 0.5 gives 2650 Hz, 1 gives 9400 Hz.
    exciter.Set(400.0f + 9000.0f * spec_.brightness * spec_.brightness, 0.6f);
    for (float& s : line) s = exciter.Process(rnd.Next());
    // Loop gain per period for a -60 dB decay over `ring` seconds.
    const float loopGain = std::pow(0.001f, 1.0f / (ring * std::max(freq, 20.0f)));
    const float damp = 0.5f * spec_.brightness;  // 0: strongest low-pass in the loop
    size_t pos = 0;
    float last = 0;
    // With sustain at 1 the level stays at 1 after the 1 ms attack, so only the release shapes the
    // note; the fading while held comes from the loop.
    const Envelope env({0.001f, 1.0f, 1.0f, spec_.env.release});
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t next = (pos + 1) % line.size();
        const float a = line[pos], b = line[next];
        const float y = a + (b - a) * frac;
        // The weights add up to 1, so steady parts pass unchanged and loopGain sets their decay.
        // Brightness 0 weighs 0.5 and 0.5, brightness 1 weighs 1 and 0, with no softening.
        const float averaged = (0.5f + damp) * y + (0.5f - damp) * last;
        last = y;
        out[i] = y * env.Level(static_cast<float>(i) / rate_, gate);
        // The string gets the value without the envelope, which would otherwise be applied again
        // on every pass.
        line[pos] = averaged * loopGain;
        pos = next;
    }
    // Short fade-in: the excitation starts at full level.
    for (size_t i = 0; i < std::min<size_t>(out.size(), 16); ++i) out[i] *= static_cast<float>(i) / 16.0f;
    return out;
}

std::vector<float> Instrument::RenderNoise(float gate, uint32_t seed) const {
    const Envelope env(spec_.env);
    std::vector<float> out(Samples(env.Length(gate), rate_));
    Noise rnd(seed);
    Filter filter(ModeOf(spec_.filterMode), rate_);
    // Both ends of the sweep are made positive here, as the ratio and power below need; without
    // cutoffEnd the cutoff stands still.
    const float from = spec_.cutoff > 0 ? spec_.cutoff : 4000.0f;
    const float to = spec_.cutoffEnd > 0 ? spec_.cutoffEnd : from;
    const float total = std::max(env.Length(gate), 1e-3f);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / rate_;
        // Sweeps by equal ratios in equal times: from 4000 to 1000 Hz, the halfway point is 2000.
        if ((i & 7) == 0) filter.Set(from * std::pow(to / from, std::min(1.0f, t / total)), spec_.resonance);
        out[i] = filter.Process(rnd.Next()) * env.Level(t, gate);
    }
    return out;
}

// The sound is shaped by decays scaled from length or fixed per drum, not by the note envelope.
// The buffer runs to 1.5 times length to leave room for the tail.
std::vector<float> Instrument::RenderDrum(uint32_t seed) const {
    const float len = std::max(spec_.length, 0.01f);
    std::vector<float> out(Samples(len * 1.5f, rate_));
    Noise rnd(seed);
    // tau is the time to fall to about 37%.
    const auto decay = [&](float t, float tau) { return std::exp(-t / std::max(tau, 1e-4f)); };
    switch (spec_.kind) {
        case InstrumentKind::Kick:
        case InstrumentKind::Tom: {
            // A sine falling fast from a high pitch to its body, with a short click on top.
            const bool kick = spec_.kind == InstrumentKind::Kick;
            const float body = spec_.tone > 0 ? spec_.tone : (kick ? 52.0f : 110.0f);
            const float start = body * (kick ? 3.5f : 2.0f);
            float phase = 0;
            Filter click(FilterMode::HighPass, rate_);
            click.Set(1500, 0.7f);
            for (size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / rate_;
                // A default kick starts at 182 Hz and is near 100 Hz after 35 ms, on its way to
                // 52.
                const float f = body + (start - body) * decay(t, kick ? 0.035f : 0.05f);
                phase += f / rate_;
                phase -= std::floor(phase);
                float s = std::sin(kTwoPi * phase) * decay(t, len * 0.45f);
                // Soft clipping adds overtones to the loud start; the division brings a full-scale
                // peak back to 1.
                s = std::tanh(1.6f * s) / std::tanh(1.6f);
                s += 0.25f * click.Process(rnd.Next()) * decay(t, 0.004f);
                // A ramp of 0.5 ms from zero avoids a step at the first sample.
                out[i] = s * std::min(1.0f, t * 2000.0f);
            }
            break;
        }
        case InstrumentKind::Snare: {
            const float shell = spec_.tone > 0 ? spec_.tone : 185.0f;
            Filter band(FilterMode::BandPass, rate_);
            band.Set(spec_.cutoff > 0 ? spec_.cutoff : 3500.0f, 0.8f);
            float phase = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / rate_;
                // The shell starts half as high again, 277.5 Hz for 185, and settles within a few
                // hundredths of a second.
                phase += shell * (1 + 0.5f * decay(t, 0.01f)) / rate_;
                phase -= std::floor(phase);
                const float tone = std::sin(kTwoPi * phase) * decay(t, 0.04f) * 0.6f;
                // Only the noise follows length; the tone above always fades with the same 40 ms
                // constant.
                const float noise = band.Process(rnd.Next()) * decay(t, len * 0.35f) * 1.4f;
                out[i] = (tone + noise) * std::min(1.0f, t * 3000.0f);
            }
            break;
        }
        case InstrumentKind::Hat:
        case InstrumentKind::Shaker:
        case InstrumentKind::Crash: {
            Filter high(FilterMode::HighPass, rate_);
            const bool shaker = spec_.kind == InstrumentKind::Shaker;
            const float cut = spec_.cutoff > 0 ? spec_.cutoff : (shaker ? 5000.0f : 7500.0f);
            high.Set(cut, shaker ? 1.2f : 0.7f);
            Filter soften(FilterMode::LowPass, rate_);
            soften.Set(spec_.kind == InstrumentKind::Crash ? 11000.0f : 13000.0f, 0.7f);
            // A few detuned square partials give hats and cymbals their metallic ring.
            const float partials[4] = {2.43f, 3.07f, 4.11f, 5.53f};
            // Different start phases keep the partials from all switching at the same moment at
            // the start.
            float ph[4] = {0, 0.3f, 0.6f, 0.1f};
            const float base = spec_.tone > 0 ? spec_.tone : 1800.0f;
            // A shaker swells over 12 ms, while hats and crashes strike within 0.5 ms.
            const float attack = shaker ? 0.012f : 0.0005f;
            for (size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / rate_;
                float metal = 0;
                if (!shaker) {
                    for (int p = 0; p < 4; ++p) {
                        ph[p] += base * partials[p] / rate_;
                        ph[p] -= std::floor(ph[p]);
                        // Four squares of 0.25 keep the sum within -1..1.
                        metal += ph[p] < 0.5f ? 0.25f : -0.25f;
                    }
                }
                const float s = high.Process(rnd.Next() * 0.8f + metal * 0.35f);
                out[i] = soften.Process(s) * decay(t, len * 0.3f) * std::min(1.0f, t / attack);
            }
            break;
        }
        case InstrumentKind::Clap: {
            // Three quick bursts and a short tail, through a band around 1.2 kHz.
            Filter band(FilterMode::BandPass, rate_);
            band.Set(spec_.cutoff > 0 ? spec_.cutoff : 1200.0f, 1.1f);
            for (size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / rate_;
                float env = 0;
                for (int b = 0; b < 3; ++b) {
                    // Bursts start at 0, 11 and 22 ms. Taking the maximum instead of the sum lets
                    // each peak at 1, and by the next burst the last one is down to about 0.16.
                    const float tb = t - 0.011f * static_cast<float>(b);
                    if (tb >= 0) env = std::max(env, decay(tb, 0.006f));
                }
                // The tail starts with the third burst and fades at a rate set by length.
                const float tail = t >= 0.022f ? decay(t - 0.022f, len * 0.3f) : 0;
                out[i] = band.Process(rnd.Next()) * std::max(env, tail) * 2.0f;
            }
            break;
        }
        // A kind without a recipe returns the buffer as it was made, all zeros.
        default:
            break;
    }
    return out;
}

}  // namespace lf::soundgen
