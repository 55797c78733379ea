#pragma once
// The client's match mode: a device that joins one match without the
// metagame (a given server and roster, a practice match, or the one the
// backend's matchmaking pushes after a headless login), the headless login
// alone, and the scripted backend's files (match_device.cpp lists the
// options).
#include <functional>
#include <string>

namespace cv {
class MatchControllerClient;
struct MatchData;
}  // namespace cv

// One line on standard output, flushed at once: the scripts read each line as
// it comes.
void PrintLine(const std::string& line);
// Whether the command line asks for the match mode rather than the game.
bool IsMatchDeviceMode(int argc, char** argv);
// Runs it; the program's exit code.
int RunMatchDevice(int argc, char** argv);
// The simulated network of --latency MS and --loss PERCENT, for every match
// this process joins.
void ApplyNetworkOptions(int argc, char** argv);
// --max-fps N: the frame-rate cap (0 without it), a device whose frames are slow.
int FrameRateCapOption(int argc, char** argv);
// --connect-retries N (-1 without it).
int ConnectRetriesOption(int argc, char** argv);
// Prints what a device sees of its match: the handshake's steps (online),
// "MATCH started", and at the end the winner, every jet's score line, the
// own result, then `ended`; and any lootbox awarded.
void ReportMatch(cv::MatchControllerClient& controller, const cv::MatchData& matchData, const std::string& playerId,
                 std::function<void()> ended = {});
