#pragma once
// Who caused damage, and with what. The record travels in the match's own
// events too, so there is one definition, with the match messages.
#include "match/flow/damage_source.h"
