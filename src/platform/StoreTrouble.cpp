// The words of a store trouble: the player's sentence, its localization key and the log name.
#include "platform/StoreTrouble.h"

namespace lf {

// The checks run from the broadest cause to the narrowest: unread beats every kind, then come the
// two kinds that do not look at retrying, then retrying itself, and last the sentences that name
// what must change before saving works again. TextKey climbs the same ladder, so a branch added or
// moved here needs the same change there, or screens that show texts by key would tell another
// story.
std::string_view StoreTrouble::PlayerText() const {
    if (kind == StoreTroubleKind::None) return {};
    if (unread)
        return "Your saved progress could not be read. It is kept as it is, but this game starts from the "
               "beginning and will not be saved.";
    // Answered before retrying is looked at: a Damaged trouble with retrying = true still says
    // that nothing is saved in this session.
    switch (kind) {
        case StoreTroubleKind::Damaged:
            return "The save file is damaged: your progress will not be saved in this session.";
        case StoreTroubleKind::NoFolder:
            return "There is no folder to save in: your progress will not be saved in this session.";
        default:
            break;
    }
    // From here the cause stops mattering once the store has given up: DiskFull with retrying =
    // false gets this general sentence, not the one that promises saving after space is freed.
    if (!retrying) return "Your progress cannot be saved in this session.";
    switch (kind) {
        case StoreTroubleKind::DiskFull:
            return "The device is full: your progress will not be saved until there is free space again.";
        case StoreTroubleKind::ReadOnly:
            return "The save folder is read-only: your progress will not be saved until it can be written.";
        case StoreTroubleKind::Locked:
            return "Another program is using the save file: your progress will be saved when it is free.";
        case StoreTroubleKind::NoAccess:
            return "The game may not use its save folder: your progress will not be saved until it may.";
        case StoreTroubleKind::IoError:
            return "The save file cannot be written: your progress will not be saved for now.";
        default:
            break;
    }
    return {};
}

// Reads kind, unread and retrying, the same three fields SameAs compares, so two troubles that are
// the same there also give the same key. None wins over unread and gives an empty key.
std::string_view StoreTrouble::TextKey() const {
    if (kind == StoreTroubleKind::None) return {};
    if (unread) return "SAVE_TROUBLE_UNREAD";
    switch (kind) {
        case StoreTroubleKind::Damaged:
            return "SAVE_TROUBLE_DAMAGED";
        case StoreTroubleKind::NoFolder:
            return "SAVE_TROUBLE_NO_FOLDER";
        default:
            break;
    }
    if (!retrying) return "SAVE_TROUBLE_NOT_THIS_SESSION";
    switch (kind) {
        case StoreTroubleKind::DiskFull:
            return "SAVE_TROUBLE_DISK_FULL";
        case StoreTroubleKind::ReadOnly:
            return "SAVE_TROUBLE_READ_ONLY";
        case StoreTroubleKind::Locked:
            return "SAVE_TROUBLE_LOCKED";
        case StoreTroubleKind::NoAccess:
            return "SAVE_TROUBLE_NO_ACCESS";
        case StoreTroubleKind::IoError:
            return "SAVE_TROUBLE_IO_ERROR";
        default:
            break;
    }
    return {};
}

// The switch has no default, which lets a compiler warn when a new kind lacks a name. The "?"
// after it answers values outside the enumerators, so the result is never null.
const char* StoreTrouble::KindName(StoreTroubleKind kind) {
    switch (kind) {
        case StoreTroubleKind::None:
            return "no trouble";
        case StoreTroubleKind::DiskFull:
            return "disk full";
        case StoreTroubleKind::ReadOnly:
            return "read-only";
        case StoreTroubleKind::Locked:
            return "locked by another program";
        case StoreTroubleKind::NoAccess:
            return "permission refused";
        case StoreTroubleKind::IoError:
            return "input/output error";
        case StoreTroubleKind::Damaged:
            return "damaged";
        case StoreTroubleKind::NoFolder:
            return "no data folder";
    }
    return "?";
}

}  // namespace lf
