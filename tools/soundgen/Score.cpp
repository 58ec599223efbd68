// Reads score descriptions from JSON.
#include "Score.h"

#include <nlohmann/json.hpp>

namespace lf::soundgen {
namespace {

using nlohmann::json;

// Turns JSON text into checked Score objects. ParseScores splits the document into single scores,
// lays each over the shared defaults and hands it to ReadScore, which fills the structs through
// Get and the name lookups. Problems found on the way are thrown as Fail; the instrument and track
// readers catch it, put their name in front and throw it on, and ParseScores finally turns it into
// *error and false. References between tracks, sections, events and instruments are checked only
// once everything is read, so the order of keys in the JSON does not matter.
struct Fail {
    std::string what;
};

template <class T>
void Get(const json& j, const char* key, T& into) {
    // A missing key leaves into as it was, which is how the defaults in the structs survive. find
    // also returns end() when j is not an object.
    auto it = j.find(key);
    if (it == j.end()) return;
    try {
        // The library converts between number types without complaint, so 2.7 read into an int
        // becomes 2; text where a number belongs throws.
        into = it->get<T>();
    } catch (const json::exception&) {
        throw Fail{std::string("field \"") + key + "\" has the wrong type"};
    }
}

InstrumentKind KindOf(const std::string& s) {
    static const std::map<std::string, InstrumentKind> kinds = {
        {"osc", InstrumentKind::Osc},     {"fm", InstrumentKind::Fm},      {"pluck", InstrumentKind::Pluck},
        {"noise", InstrumentKind::Noise}, {"kick", InstrumentKind::Kick},  {"snare", InstrumentKind::Snare},
        {"hat", InstrumentKind::Hat},     {"clap", InstrumentKind::Clap},  {"shaker", InstrumentKind::Shaker},
        {"tom", InstrumentKind::Tom},     {"crash", InstrumentKind::Crash}};
    auto it = kinds.find(s);
    if (it == kinds.end()) throw Fail{"unknown instrument type \"" + s + "\""};
    return it->second;
}

Wave WaveOf(const std::string& s) {
    if (s == "sine") return Wave::Sine;
    if (s == "triangle") return Wave::Triangle;
    if (s == "saw") return Wave::Saw;
    if (s == "square") return Wave::Square;
    throw Fail{"unknown wave \"" + s + "\""};
}

PartStyle StyleOf(const std::string& s) {
    static const std::map<std::string, PartStyle> styles = {
        {"hold", PartStyle::Hold}, {"arp", PartStyle::Arp},     {"rhythm", PartStyle::Rhythm},
        {"bass", PartStyle::Bass}, {"notes", PartStyle::Notes}, {"drums", PartStyle::Drums}};
    auto it = styles.find(s);
    if (it == styles.end()) throw Fail{"unknown part style \"" + s + "\""};
    return it->second;
}

InstrumentSpec ReadInstrument(const json& j) {
    InstrumentSpec s;
    // These words match the defaults of InstrumentSpec. Both are looked up for each instrument, so
    // an unknown wave is refused even on a drum.
    std::string type = "osc", wave = "saw";
    Get(j, "type", type);
    Get(j, "wave", wave);
    s.kind = KindOf(type);
    s.wave = WaveOf(wave);
    Get(j, "attack", s.env.attack);
    Get(j, "decay", s.env.decay);
    Get(j, "sustain", s.env.sustain);
    Get(j, "release", s.env.release);
    Get(j, "gain", s.gainDb);
    Get(j, "voices", s.voices);
    Get(j, "detune", s.detune);
    Get(j, "sub", s.sub);
    Get(j, "pulseWidth", s.pulseWidth);
    Get(j, "cutoff", s.cutoff);
    Get(j, "resonance", s.resonance);
    Get(j, "filterEnv", s.filterEnv);
    Get(j, "filterDecay", s.filterDecay);
    Get(j, "cutoffEnd", s.cutoffEnd);
    Get(j, "filterMode", s.filterMode);
    Get(j, "pitchDrop", s.pitchDrop);
    Get(j, "pitchTime", s.pitchTime);
    Get(j, "vibrato", s.vibrato);
    Get(j, "vibratoRate", s.vibratoRate);
    Get(j, "vibratoDelay", s.vibratoDelay);
    Get(j, "ratio", s.ratio);
    Get(j, "index", s.index);
    Get(j, "indexSustain", s.indexSustain);
    Get(j, "indexDecay", s.indexDecay);
    Get(j, "brightness", s.brightness);
    Get(j, "ring", s.ring);
    Get(j, "length", s.length);
    Get(j, "tone", s.tone);
    // The mode stays text in the spec, so it is checked here rather than by a lookup.
    if (s.filterMode != "lowpass" && s.filterMode != "highpass" && s.filterMode != "bandpass")
        throw Fail{"unknown filterMode \"" + s.filterMode + "\""};
    return s;
}

PartSpec ReadPart(const json& j) {
    PartSpec p;
    std::string style = "hold";
    Get(j, "style", style);
    p.style = StyleOf(style);
    Get(j, "step", p.step);
    Get(j, "pattern", p.pattern);
    Get(j, "center", p.center);
    Get(j, "low", p.low);
    Get(j, "notes", p.notes);
    Get(j, "gate", p.gate);
    Get(j, "vel", p.vel);
    Get(j, "transpose", p.transpose);
    // In a drum part each key that is not an option names an instrument, and its text is that
    // drum's pattern.
    if (p.style == PartStyle::Drums) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // An option added for drum parts must be listed here too, or it would be taken for a
            // drum.
            static const char* known[] = {"style", "step", "vel", "gate"};
            bool isOption = false;
            for (const char* k : known) isOption |= it.key() == k;
            if (!isOption) {
                if (!it->is_string()) throw Fail{"drum pattern \"" + it.key() + "\" is not text"};
                p.drums[it.key()] = it->get<std::string>();
            }
        }
    }
    if (p.step <= 0) throw Fail{"a part's step must be above 0"};
    // ParseNoteName returns -1000 for text that is not a note; the limit of -100 catches that
    // without refusing slightly negative note numbers.
    if (ParseNoteName(p.center) < -100 || ParseNoteName(p.low) < -100) throw Fail{"bad center or low note"};
    return p;
}

Score ReadScore(const json& j) {
    Score s;
    if (!j.is_object()) throw Fail{"a score is not an object"};
    Get(j, "name", s.name);
    if (s.name.empty()) throw Fail{"a score has no name"};
    // The casts matter because islower and isdigit are undefined for negative char values.
    for (char c : s.name)
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
              c == '_'))
            throw Fail{"name may only hold a-z, 0-9 and _"};
    std::string kind = "effect";
    Get(j, "kind", kind);
    if (kind != "music" && kind != "effect") throw Fail{"kind is \"music\" or \"effect\""};
    // The kind is settled before the other settings because it picks their defaults: an effect
    // gets one channel, a -3 dB peak and a 1 s tail unless its own keys, read below, say
    // otherwise.
    s.music = kind == "music";
    s.channels = s.music ? 2 : 1;
    s.peakDb = s.music ? -1.5f : -3.0f;
    s.tail = s.music ? 6.0f : 1.0f;
    Get(j, "sampleRate", s.sampleRate);
    Get(j, "channels", s.channels);
    Get(j, "quality", s.quality);
    Get(j, "bpm", s.bpm);
    Get(j, "beatsPerBar", s.beatsPerBar);
    Get(j, "tail", s.tail);
    Get(j, "peak", s.peakDb);
    Get(j, "loudness", s.loudnessDb);
    if (s.sampleRate < 8000 || s.sampleRate > 96000) throw Fail{"sampleRate out of range"};
    if (s.channels != 1 && s.channels != 2) throw Fail{"channels is 1 or 2"};
    // Must come before the delay settings, which use BeatSeconds.
    if (s.bpm <= 0 || s.beatsPerBar <= 0) throw Fail{"bpm and beatsPerBar must be above 0"};
    if (auto r = j.find("reverb"); r != j.end()) {
        Get(*r, "room", s.reverb.room);
        Get(*r, "damp", s.reverb.damp);
        Get(*r, "predelay", s.reverb.predelay);
        Get(*r, "wet", s.reverb.wet);
    }
    if (auto d = j.find("delay"); d != j.end()) {
        float beats = 0;
        Get(*d, "beats", beats);
        // Echo time may be given in beats: 0.75 with half-second beats gives 0.375 s. "seconds" is
        // read afterwards, so it wins when both are present.
        if (beats > 0) s.delay.seconds = beats * s.BeatSeconds();
        Get(*d, "seconds", s.delay.seconds);
        Get(*d, "feedback", s.delay.feedback);
        Get(*d, "tone", s.delay.tone);
        Get(*d, "wet", s.delay.wet);
    }
    if (auto ins = j.find("instruments"); ins != j.end()) {
        for (auto it = ins->begin(); it != ins->end(); ++it) {
            try {
                s.instruments[it.key()] = ReadInstrument(*it);
            } catch (const Fail& f) {
                // Adds the instrument's name, so the final message leads from the score to the
                // instrument to the field.
                throw Fail{"instrument \"" + it.key() + "\": " + f.what};
            }
        }
    }
    if (auto tr = j.find("tracks"); tr != j.end()) {
        for (const json& t : *tr) {
            TrackSpec track;
            // Read outside the try block because the message built in the catch needs the name.
            Get(t, "name", track.name);
            try {
                Get(t, "instrument", track.instrument);
                Get(t, "gain", track.gainDb);
                Get(t, "pan", track.pan);
                Get(t, "reverb", track.reverb);
                Get(t, "delay", track.delay);
                Get(t, "humanize", track.humanize);
                if (auto parts = t.find("parts"); parts != t.end())
                    for (auto it = parts->begin(); it != parts->end(); ++it)
                        track.parts[it.key()] = ReadPart(*it);
            } catch (const Fail& f) {
                throw Fail{"track \"" + track.name + "\": " + f.what};
            }
            s.tracks.push_back(std::move(track));
        }
    }
    if (auto se = j.find("sections"); se != j.end()) {
        for (const json& sec : *se) {
            SectionSpec section;
            Get(sec, "bars", section.bars);
            Get(sec, "chords", section.chords);
            Get(sec, "play", section.play);
            // With bars and beatsPerBar both above 0, a song that has sections cannot have an
            // empty loop.
            if (section.bars <= 0) throw Fail{"a section needs bars above 0"};
            s.sections.push_back(std::move(section));
        }
    }
    if (auto ev = j.find("events"); ev != j.end()) {
        for (const json& e : *ev) {
            EffectEvent event;
            Get(e, "t", event.t);
            Get(e, "instrument", event.instrument);
            Get(e, "notes", event.notes);
            Get(e, "freq", event.freq);
            Get(e, "dur", event.dur);
            Get(e, "vel", event.vel);
            Get(e, "pan", event.pan);
            Get(e, "reverb", event.reverb);
            Get(e, "delay", event.delay);
            std::string note;
            Get(e, "note", note);
            // A single "note" is rewritten in the notes format and replaces any "notes" given:
            // "C4" with dur 0.5 becomes "C4:0.500000". dur must therefore be read first.
            if (!note.empty()) event.notes = note + ":" + std::to_string(event.dur);
            s.events.push_back(std::move(event));
        }
    }
    // Every instrument named must exist.
    auto need = [&](const std::string& name, const std::string& where) {
        if (!s.instruments.count(name)) throw Fail{where + " names the unknown instrument \"" + name + "\""};
    };
    for (const TrackSpec& t : s.tracks)
        for (const auto& [partName, part] : t.parts) {
            // A drum part needs an instrument for each drum it names, while the track's own
            // instrument is not checked; other styles need just the track's instrument.
            if (part.style == PartStyle::Drums)
                for (const auto& [drum, pattern] : part.drums) need(drum, "track \"" + t.name + "\"");
            else
                need(t.instrument, "track \"" + t.name + "\"");
        }
    for (const EffectEvent& e : s.events) need(e.instrument, "an event");
    for (const SectionSpec& sec : s.sections)
        for (const auto& [trackName, partName] : sec.play) {
            // The search runs to the end, so of two tracks with the same name the later one is
            // checked.
            const TrackSpec* track = nullptr;
            for (const TrackSpec& t : s.tracks)
                if (t.name == trackName) track = &t;
            if (!track) throw Fail{"a section plays the unknown track \"" + trackName + "\""};
            if (!track->parts.count(partName))
                throw Fail{"a section plays the unknown part \"" + partName + "\" of \"" + trackName + "\""};
        }
    if (s.music && s.sections.empty()) throw Fail{"a song needs sections"};
    // Mixer::Render adds the tail onto the start of the loop, so the tail has to fit inside it.
    if (s.music && s.tail > s.LoopSeconds()) throw Fail{"the tail is longer than the loop"};
    return s;
}

}  // namespace

// Sections of 4 and 8 bars with 4 beats of half a second last 48 * 0.5 = 24 s. Without sections
// the result is 0.
float Score::LoopSeconds() const {
    int bars = 0;
    for (const SectionSpec& s : sections) bars += s.bars;
    return static_cast<float>(bars * beatsPerBar) * BeatSeconds();
}

// Scores are appended to out, which is not cleared first. When one fails, those read before it
// stay in out and the rest are not read.
bool ParseScores(const std::string& text, std::vector<Score>& out, std::string* error) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        if (error) *error = std::string("not JSON: ") + e.what();
        return false;
    }
    // A file of several scores may give "defaults": fields every score starts from (instruments are
    // merged by name, the score's own winning).
    std::vector<json> items;
    // Any document without a "scores" array is read as one score.
    if (doc.is_object() && doc.contains("scores") && doc["scores"].is_array()) {
        const json defaults = doc.value("defaults", json::object());
        for (const json& j : doc["scores"]) {
            // An entry that is not an object is passed on as it is, so that ReadScore reports it.
            if (!j.is_object() || !defaults.is_object()) {
                items.push_back(j);
                continue;
            }
            json merged = defaults;
            json instruments = defaults.value("instruments", json::object());
            if (j.contains("instruments") && j["instruments"].is_object() && instruments.is_object())
                instruments.update(j["instruments"]);
            // update replaces whole top-level values: a score with its own "reverb" takes nothing
            // from the default one. It would replace "instruments" the same way, so the merged set
            // is put back afterwards. With kick and pad in the defaults and pad in the score, the
            // result is the default kick and the score's pad.
            merged.update(j);
            if (!instruments.empty()) merged["instruments"] = instruments;
            items.push_back(std::move(merged));
        }
    } else {
        items.push_back(doc);
    }
    for (const json& j : items) {
        // Looked up ahead of ReadScore so that an error can name the score even if reading fails
        // early.
        std::string name = "?";
        if (j.is_object() && j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
        try {
            out.push_back(ReadScore(j));
        } catch (const Fail& f) {
            if (error) *error = "score \"" + name + "\": " + f.what;
            // Catches library errors raised outside Get, such as asking for the key of an element
            // when "instruments" is an array.
            return false;
        } catch (const json::exception& e) {
            if (error) *error = "score \"" + name + "\": " + e.what();
            return false;
        }
    }
    return true;
}

}  // namespace lf::soundgen
