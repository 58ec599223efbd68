// The rich-text parser moved to the engine layer (the UI toolkit measures text with it); the renderer's
// world labels keep including it from here.
#pragma once

#include "platform/ui/RichText.h"
