// How a quilmar-font command joins the program: each command file adds its
// subcommand with its options to the app, and when the command line names
// it, leaves behind the work to run once parsing is done.
#pragma once

#include <functional>

#include <CLI/CLI.hpp>

namespace quilmar::font {

// Exit statuses shared by every command.
inline constexpr int EXIT_DONE = 0;    // success
inline constexpr int EXIT_PROBLEM = 1; // a problem found, or a failure
inline constexpr int EXIT_USAGE = 2;   // bad usage

// The chosen command's work; returns the exit status.
using CommandRun = std::function<int()>;

} // namespace quilmar::font
