#pragma once
// velvo_host's commands that play through the plug-in: notes, pattern files and MIDI files into
// WAV files, and the render benchmark.
#include <string>
#include <vector>

#include "companions/host/player.h"

extern const char kPlayOptionsUsage[];
extern const char kPlayCommandsUsage[];

// Runs args[i] on plug when it is one of these commands (handled), moving i past it and its
// arguments; false with a one-line reason in error.
bool RunPlayCommand(TVelvoHostProgram& program, TVelvoPlug* plug, const std::vector<std::string>& args, size_t& i,
                    const TPlaySettings& settings, bool& handled, std::string& error);
