// A fault layer under the preference store's SQLite files, so tests can make the device "full" where
// they cannot mount a small file system. The store's own error path then runs exactly as on a real full
// disk: the failures come from SQLite's file layer, not from a flag in the store.
//
//   PreferenceStoreFaults::Install();        // before opening: stores opened from now on use the layer
//   PreferenceStore::Open(dir);
//   PreferenceStoreFaults::SetDiskFull(true);
//   PreferenceStore::SetInt("Coins", 5);      // fails on disk, held in memory, trouble reported
//   PreferenceStoreFaults::SetDiskFull(false);
//   PreferenceStore::Retry();                 // written now
//
// The game never installs it; until a fault is switched on the layer only passes calls through.
#pragma once

namespace lf {

class PreferenceStoreFaults {
public:
    // Registers the layer (once); every store opened after this goes through it.
    static void Install();
    static bool Installed();
    // While on, a write that would make a store file grow fails with SQLITE_FULL and a new shared-memory
    // index cannot be made, as on a device with no free space; writes in place still succeed.
    static void SetDiskFull(bool full);
    static bool DiskFull();
    // The layer's SQLite name once installed, else null (SQLite's default file layer).
    static const char* VfsName();
};

}  // namespace lf
