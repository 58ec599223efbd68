// The font a label uses for one language (the localization table's font per language group). The type
// is the UI toolkit's: family is handed to fontconfig as it is (e.g. "Noto Sans CJK JP:lang=ja"; the
// :lang= part makes fontconfig pick the Japanese, Korean or Chinese face of the same collection),
// language is the text's BCP 47 tag for the shaper, faceIndex the face expected inside a collection.
#pragma once

#include "platform/ui/FontSpec.h"
