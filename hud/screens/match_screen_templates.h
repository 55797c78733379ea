#pragma once
// The "TimerView", "DeathLogView", "RespawnView" and "MatchEndView"
// templates, built in code over stand-in art.
namespace cv {

void RegisterMatchScreenTemplates();

}  // namespace cv
