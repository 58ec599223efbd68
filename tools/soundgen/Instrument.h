// One instrument of a score: how a note of a given pitch, length and velocity sounds. The kinds are
// small synthesis recipes: subtractive oscillators (pads, leads, basses), two-operator FM (electric
// piano, bells), a plucked string (Karplus-Strong), filtered noise (whooshes, rumbles) and drum voices.
// Every parameter has a default, so a score names only what it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Envelope.h"

namespace lf::soundgen {

enum class InstrumentKind { Osc, Fm, Pluck, Noise, Kick, Snare, Hat, Clap, Shaker, Tom, Crash };
enum class Wave { Sine, Triangle, Saw, Square };

struct InstrumentSpec {
    InstrumentKind kind = InstrumentKind::Osc;
    Wave wave = Wave::Saw;
    EnvelopeShape env;
    float gainDb = 0;
    // Oscillators: several detuned copies (a chorus), a sine an octave down, pulse width.
    int voices = 1;
    float detune = 0.1f;  // semitones between the outermost copies
    float sub = 0;        // level of the sub-octave sine
    float pulseWidth = 0.5f;
    // Low-pass (or, for noise, the chosen mode) cutoff in Hz; 0 leaves the sound unfiltered. The cutoff
    // starts filterEnv octaves higher and falls back over filterDecay seconds; for noise it glides to
    // cutoffEnd (when above 0) over the note.
    float cutoff = 0;
    float resonance = 0.7f;
    float filterEnv = 0;
    float filterDecay = 0.3f;
    float cutoffEnd = 0;
    std::string filterMode = "lowpass";
    // Pitch: starts pitchDrop semitones away and glides to the note over pitchTime; vibrato after a delay.
    float pitchDrop = 0;
    float pitchTime = 0.05f;
    float vibrato = 0;  // semitones
    float vibratoRate = 5;
    float vibratoDelay = 0.3f;
    // FM: modulator at ratio times the note, index falling from index to indexSustain over indexDecay.
    float ratio = 1;
    float index = 0;
    float indexSustain = 0;
    float indexDecay = 0.5f;
    // Plucked string: how bright the pluck is (0..1) and how long the string rings (seconds to -60 dB).
    float brightness = 0.5f;
    float ring = 1.5f;
    // Drums: the length of the decay (seconds) and a tone in Hz (kick/tom body, snare shell).
    float length = 0.3f;
    float tone = 0;
};

class Instrument {
public:
    Instrument(const InstrumentSpec& spec, float sampleRate) : spec_(spec), rate_(sampleRate) {}
    // Mono samples of one note: frequency in Hz, held for gate seconds, velocity 0..1. The result runs
    // until the note is silent (release or natural decay included). seed varies noise between notes.
    std::vector<float> Render(float freq, float gate, float velocity, uint32_t seed) const;
    const InstrumentSpec& spec() const { return spec_; }

private:
    std::vector<float> RenderOsc(float freq, float gate, uint32_t seed) const;
    std::vector<float> RenderFm(float freq, float gate) const;
    std::vector<float> RenderPluck(float freq, float gate, uint32_t seed) const;
    std::vector<float> RenderNoise(float gate, uint32_t seed) const;
    std::vector<float> RenderDrum(uint32_t seed) const;  // tuned by `tone`, not by the note
    float PitchAt(float freq, float t) const;

    InstrumentSpec spec_;
    float rate_;
};

// "C4", "F#5", "Bb3" → MIDI note number; -1000 when the text is not a note.
int ParseNoteName(const std::string& text);
float MidiToHz(float midi);

}  // namespace lf::soundgen
