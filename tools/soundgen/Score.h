// The text description of one sound: a looping song (sections of bars over a chord progression, each
// track playing a named part in each section) or a short effect (notes placed in seconds). Scores are
// JSON files under data/audio/src/; data/audio/README.md describes the format.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Instrument.h"
#include "Reverb.h"
#include "StereoDelay.h"

namespace lf::soundgen {

enum class PartStyle { Hold, Arp, Rhythm, Bass, Notes, Drums };

// What one track plays in a section. Patterns are strings of one character per step; spaces are
// ignored. Velocity characters: 'X' accent, 'x' normal, 'o' soft; '.' rest, '-' holds the last note.
struct PartSpec {
    PartStyle style = PartStyle::Hold;
    float step = 0.5f;          // beats per pattern character
    std::string pattern;        // Arp: chord-tone digits; Bass: R 3 5 7 8; Rhythm/Drums: X x o
    std::string center = "C4";  // chords are voiced close around this note
    std::string low = "A1";     // bass notes lie in the octave from this note up
    std::string notes;          // Notes: "A4:1 C5:0.5@0.8 r:1" (pitch:beats@velocity)
    float gate = 0.9f;          // fraction of the step (or note) the key is held
    float vel = 1.0f;
    int transpose = 0;                         // semitones
    std::map<std::string, std::string> drums;  // Drums: instrument name → pattern
};

struct TrackSpec {
    std::string name;
    std::string instrument;  // for every style but Drums
    float gainDb = 0;
    float pan = 0;        // -1 left .. 1 right
    float reverb = 0.2f;  // send levels
    float delay = 0;
    float humanize = 0;  // seconds of timing jitter (velocity varies with it)
    std::map<std::string, PartSpec> parts;
};

struct SectionSpec {
    int bars = 4;
    std::string chords;                       // "Fmaj7 Am7 C/E:2 G:2" (a bar each unless :beats)
    std::map<std::string, std::string> play;  // track → part
};

// A note of an effect, or several in a row ("notes" with seconds as lengths).
struct EffectEvent {
    float t = 0;
    std::string instrument;
    std::string notes;  // "B5:0.07 E6:0.3"; or a single note / frequency with dur
    float freq = 0;
    float dur = 0.1f;
    float vel = 1;
    float pan = 0;
    float reverb = 0.1f;
    float delay = 0;
};

struct Score {
    std::string name;
    bool music = false;
    int sampleRate = 32000;
    int channels = 1;
    float quality = 0.3f;  // Vorbis quality 0..1
    float bpm = 120;
    int beatsPerBar = 4;
    float tail = 4;        // seconds rendered past the end
    float peakDb = -3;     // effects: normalised peak; music: limiter ceiling
    float loudnessDb = 0;  // music: RMS target before limiting (0: none)
    ReverbSettings reverb;
    DelaySettings delay;
    std::map<std::string, InstrumentSpec> instruments;
    std::vector<TrackSpec> tracks;
    std::vector<SectionSpec> sections;
    std::vector<EffectEvent> events;

    float BeatSeconds() const { return 60.0f / bpm; }
    // A song's loop length in seconds.
    float LoopSeconds() const;
};

// Parses a file's text: one score object, or {"scores": [...]}. False with *error (naming the score
// and field) when the description is unusable.
bool ParseScores(const std::string& text, std::vector<Score>& out, std::string* error);

}  // namespace lf::soundgen
