#pragma once
// `corvantis --legacy-practice [--headless [--screen] [--scripted-keys] |
// --screenshot FILE.png] [--seat N] [--seats N] [--eta S]`: an offline match
// under the host-based controller in "LegacyPracticeScene". Headless (or for
// a picture) the computer pilot flies the player's jet too. It prints "MATCH
// started", a KILL line per destruction and at the end "WINNER
// Attacker|Defender SCORE n", then exits 0.
//
// In a window (or headless with --screen or --scripted-keys) the match
// screen shows the HUD, countdown, kill feed, convoy bar and end screen over
// it, flown through the HUD's bindings (--scripted-keys presses them
// itself); the player's caches are a fresh device's with the default
// aircraft and five flares. The screen's lines are printed as the device
// match prints them ("SCREEN ..."); Continue on the end screen prints
// "HANGAR" and ends the program.

// Whether the command line asks for it.
bool IsLegacyPractice(int argc, char** argv);
int RunLegacyPractice(int argc, char** argv);
