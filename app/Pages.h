#pragma once

#include "ui/Master.h"

// The pages of the window, assembled for the frame: each kind of item with
// its page, the bottom bar and the search pane. The frame knows none of them.
PageBuilders page_builders();
