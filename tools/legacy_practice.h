#pragma once
// `corvantis --legacy-practice [--headless | --screenshot FILE.png] [--seat N]
// [--seats N] [--eta S]`: an offline match under the host-based controller
// in "LegacyPracticeScene". Headless (or for a picture) the computer pilot
// flies the player's jet too. It prints "MATCH started", a KILL line per
// destruction and at the end "WINNER Attacker|Defender SCORE n", then exits 0.

// Whether the command line asks for it.
bool IsLegacyPractice(int argc, char** argv);
int RunLegacyPractice(int argc, char** argv);
