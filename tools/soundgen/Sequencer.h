// Turns a score into the notes it plays: chords voiced close around a centre note, arpeggios, bass
// lines and drum patterns stepped through each section, melodies read note by note, effect events
// placed in seconds. Timing jitter ("humanize") comes from a fixed seed, so the result never varies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Score.h"

namespace lf::soundgen {

struct NoteEvent {
    std::string instrument;
    float start = 0;  // seconds
    float gate = 0;   // seconds held
    float freq = 0;   // Hz
    float vel = 1;
    float gain = 1;  // linear, from the track
    float pan = 0;
    float reverb = 0;
    float delay = 0;
    uint32_t seed = 1;
};

// A chord symbol: root pitch class, intervals above the root, and the bass pitch class (slash chords).
struct Chord {
    int root = 0;
    std::vector<int> intervals;
    int bass = 0;
};
// "F#m7", "Bbmaj7", "C/E", "Dsus4"; false for an unknown symbol.
bool ParseChord(const std::string& symbol, Chord& out);

class Sequencer {
public:
    // False with *error when a chord, note or pattern cannot be read.
    static bool Sequence(const Score& score, std::vector<NoteEvent>& out, std::string* error);
    // The chord tones as MIDI notes, each in the octave around center (sorted, no repeats).
    static std::vector<int> Voice(const Chord& chord, int center);
};

}  // namespace lf::soundgen
