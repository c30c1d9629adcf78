#pragma once
// Where the subsystems meet the main window.
#include <memory>

class TFrm_Main;

// Creates each subsystem's controllers with the window's widgets, connects their handlers and
// fills the window's hook slots. One line per subsystem, in the order lists, jobs, player.
void WireSubsystems(TFrm_Main& f);

// The permanent windows in their order: the main window (built, wired, FormCreate run), then the
// delete dialog and the wait window through the window's creation hooks.
std::unique_ptr<TFrm_Main> CreatePermanentWindows();
