// Why the preference store cannot save right now (a full disk, a read-only folder, a lock, a refused
// permission, a damaged file): what the store reports to the log once and to the screens through
// PreferenceStore::Trouble() and PreferenceStore::OnTroubleChanged().
#pragma once

#include <string>
#include <string_view>

namespace lf {

enum class StoreTroubleKind {
    None = 0,
    DiskFull,  // no room left on the device
    ReadOnly,  // the folder or the file may be read but not written
    Locked,    // another program holds the file
    NoAccess,  // the folder or the file may not be used at all
    IoError,   // the device refused for another reason
    Damaged,   // the file turned out to be damaged while the game ran
    NoFolder,  // there is no folder to save in (no home folder, no data folder given)
};

struct StoreTrouble {
    StoreTroubleKind kind = StoreTroubleKind::None;
    // The saved file is there but could not be read: the run started from defaults and the file is kept
    // as it is (never written over this run), for the next start to read.
    bool unread = false;
    // False when nothing set this run will reach the disk whatever happens; true when the store keeps
    // trying (on the next write and on PreferenceStore::Retry) and writes everything once it can.
    bool retrying = true;
    int code = 0;        // SQLite's extended result code, or the system error number; 0 when neither
    std::string detail;  // what failed, in words for the log ("database or disk is full (code 13)")

    bool Any() const { return kind != StoreTroubleKind::None; }
    explicit operator bool() const { return Any(); }

    // One sentence for the player (English), saying what is wrong and what happens to their progress.
    std::string_view PlayerText() const;
    // The localization key of that sentence ("SAVE_TROUBLE_DISK_FULL", …), for screens that show texts
    // by key; empty when there is no trouble.
    std::string_view TextKey() const;
    // Short name of the kind for log lines ("disk full", "read-only", …).
    static const char* KindName(StoreTroubleKind kind);

    // Two reports are the same trouble when they would tell the player the same thing.
    bool SameAs(const StoreTrouble& other) const {
        return kind == other.kind && unread == other.unread && retrying == other.retrying;
    }
};

}  // namespace lf
